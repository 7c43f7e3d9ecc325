#pragma once

// The language table: one row per text key, in the vocabulary's order, with its group rubric
// (on the group's first row only), description (with its colon), text and tooltip. It is also
// the model the Language tab's list shows: column 0 the key ("ID", hidden), then rubric
// (bold), description and text; tooltips on the description and text cells.

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>

namespace qm::app {

struct LangRow {
    QString key;
    QString rubric;
    QString description; // as shown, with ":" appended
    QString text;
    QString tooltip;
};

class LanguageTable : public QAbstractTableModel {
public:
    enum Column { IdColumn = 0, RubricColumn = 1, DescriptionColumn = 2, TextColumn = 3, ColumnCount = 4 };
    // Column widths in twips, in column order.
    static constexpr int ColumnWidthTwips[ColumnCount] = {0, 1000, 1400, 9000};
    // The role under which data() gives a row's key.
    static constexpr int KeyRole = Qt::UserRole + 1;

    explicit LanguageTable(QObject* parent = nullptr);

    // No rows; the column titles back to "ID", "", "", "Text (Translation)".
    void clear();
    void setColumnTitles(const QString& rubricTitle, const QString& descriptionTitle);
    QString columnTitle(int column) const;

    // Appends a row; the description gets ":" appended. The rubric is emptied after use, so a
    // caller passing one variable for a whole group shows it on the group's first row only.
    void AddLangRow(QString& rubric, const QString& key, const QString& description, const QString& text,
                    const QString& tooltip);

    int count() const { return int(rows_.size()); }
    const QList<LangRow>& rows() const { return rows_; }
    const LangRow& row(int index) const { return rows_.at(index); } // 0-based
    // The 0-based row of the key, -1 when none; keys compare exactly.
    int indexOf(const QString& key) const { return index_.value(key, -1); }
    bool contains(const QString& key) const { return index_.contains(key); }
    // The text of the key's row; "" when there is none.
    QString text(const QString& key) const;
    // Changes the text of a row (0-based); false for a row that does not exist.
    bool setText(int index, const QString& text);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<LangRow> rows_;
    QHash<QString, int> index_;
    QString titles_[ColumnCount];
};

} // namespace qm::app
