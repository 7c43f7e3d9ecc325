#pragma once

// The main window's controls that Qt does not have as they are needed: a list view with row keys,
// header tags and sorting by a chosen column's text; a month calendar with a selected range; the
// narrow button with an upright caption; a clickable label.

#include <QCalendarWidget>
#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace qm::app {

// Twips (1440 to the inch) to pixels at the widget's logical resolution.
int twipsToPixels(int twips, const QWidget* w);

// A row of a list view: a row key and sorting by the text of the list's sort column.
class ListRow : public QTreeWidgetItem {
public:
    explicit ListRow(const QString& key);
    QString key() const;
    void setKey(const QString& key);
    bool operator<(const QTreeWidgetItem& other) const override;
};

class RowSelectionModel;

// A report-style list view. Column 0 holds the row's own text, column k its sub-item k. Every
// header may carry a Tag; Sorted, SortKey and SortOrder stay until they are set again.
class ListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit ListView(QWidget* parent = nullptr);

    // Removes every header.
    void clearColumns();
    // Appends a header; width in twips, 0 hides the column.
    void addColumn(const QString& title, int widthTwips, const QString& tag = QString());
    QString columnTag(int column) const;
    int columnWidthTwips(int column) const;

    // Adds a row at the end, or in its sorted place while the list is sorted.
    void addRow(ListRow* row);
    ListRow* row(int index) const; // 0-based display position
    int rowCount() const { return topLevelItemCount(); }
    // The row that has the key, or nullptr.
    ListRow* findKey(const QString& key) const;

    bool Sorted = false;
    int SortKey = 0;
    int SortOrder = 0; // 0 ascending, 1 descending
    // Orders the rows by the text of sub-item SortKey, as Sorted and SortOrder say.
    void applySort();
    // Header images: image 1 (descending) or 2 (ascending) on one header, none elsewhere.
    void setHeaderImage(int column, int image);
    int headerImage(int column) const;

    // Wide enough for its visible columns.
    QSize sizeHint() const override;
    // Rows selected one by one between these are selected at the end in one step, which keeps
    // adding thousands of selected rows fast.
    void beginRowBatch();
    void endRowBatch();

signals:
    void keyPressed(int key);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    friend class RowSelectionModel;
    QList<int> widthsTwips_;
    RowSelectionModel* rowSelection_ = nullptr;
};

// A month calendar with a selected range: a click selects one day, a click with Shift held extends
// the range from the day clicked before.
class MonthView : public QCalendarWidget {
    Q_OBJECT
public:
    explicit MonthView(QWidget* parent = nullptr);

    QDate SelStart() const { return selStart_; }
    QDate SelEnd() const { return selEnd_; }
    void setRange(const QDate& start, const QDate& end);
    // Sets SelStart and SelEnd as given; refuses (false) a range that ends before it starts or
    // spans more than MaxSelCount days.
    bool trySetRange(const QDate& start, const QDate& end);
    static constexpr int MaxSelCount = 3660;
    void setValue(const QDate& day); // one day selected and shown
    QString Tag;

signals:
    void mouseUp();

protected:
    void paintCell(QPainter* painter, const QRect& rect, const QDate& date) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onClicked(const QDate& date);
    QDate selStart_;
    QDate selEnd_;
    QDate anchor_;
};

// A narrow button whose caption stands upright: the caption holds a carriage return between each
// two characters and is drawn one character per line.
class UprightButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
};

// A button whose caption wraps onto further lines beyond about 16 characters, so that a long
// caption (a language text) does not make a whole column of buttons wide.
class WrapButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QRect captionRect(int width) const;
};

// A label that reports clicks and the pointer moving over it.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(QWidget* parent = nullptr);
    // 0x00BBGGRR, as the colour values of the window are given.
    void setTextColor(unsigned bgr);
    unsigned textColor() const { return color_; }

signals:
    void clicked();
    void mouseMoved();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    unsigned color_ = 0;
};

} // namespace qm::app
