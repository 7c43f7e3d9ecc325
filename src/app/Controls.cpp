/*
 * Adapts Qt widgets to the main window: a list view, a month calendar, two buttons and a label.
 * The list keeps row keys, header tags and header images as item data, and sorts only through
 * addRow and applySort, which share one text comparison and the public Sorted, SortKey and
 * SortOrder. Its own selection model can collect single-row selections and apply them together.
 * The calendar keeps its range beside Qt's single selected date, and clicks and setters meet in
 * setRange. The buttons let the style draw the frame and then paint the caption themselves.
 */
#include "app/Controls.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSet>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTableView>

namespace qm::app {

namespace {
// KeyRole is set on a row's column 0, the other two on the header item per column.
constexpr int KeyRole = Qt::UserRole;
constexpr int TagRole = Qt::UserRole + 1;
constexpr int ImageRole = Qt::UserRole + 2;

// Both ListRow::operator< and the search in addRow must use this comparison, or new rows would
// land out of order.
int compareText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive); }
} // namespace

// At 96 dpi, 1440 twips give 96 pixels with a 5-pixel average character and 134 with a 7-pixel one
// (scale 1.4). A narrower font never shrinks the result, and a null widget means 96 dpi and scale
// 1.
int twipsToPixels(int twips, const QWidget* w)
{
    const int dpi = w ? w->logicalDpiX() : 96;
    // The widths were laid out for a small dialog font of about five pixels a character at 96 dpi;
    // a wider font widens the window's scale with it, so the columns still show their texts.
    const double fontScale = w ? std::max(1.0, w->fontMetrics().averageCharWidth() * 96.0 / (5.0 * dpi)) : 1.0;
    return int(twips * dpi * fontScale / 1440.0 + 0.5);
}

ListRow::ListRow(const QString& key) { setData(0, KeyRole, key); }

QString ListRow::key() const { return data(0, KeyRole).toString(); }

void ListRow::setKey(const QString& key) { setData(0, KeyRole, key); }

// Qt calls this while sorting. Numbers compare as text, so "10" comes before "9"; a row outside a
// ListView compares by column 0.
bool ListRow::operator<(const QTreeWidgetItem& other) const
{
    int column = 0;
    if (auto* lv = qobject_cast<ListView*>(treeWidget()))
        column = lv->SortKey;
    return compareText(text(column), other.text(column)) < 0;
}

// Selecting rows one at a time costs time in proportion to the rows already selected; in a batch
// the rows are only noted and selected together at its end.
class RowSelectionModel : public QItemSelectionModel {
public:
    explicit RowSelectionModel(ListView* view) : QItemSelectionModel(view->model(), view), view_(view) {}
    using QItemSelectionModel::select;
    void select(const QItemSelection& selection, SelectionFlags command) override
    {
        // Only a plain selection of one whole row is held back; deselecting, clearing and larger
        // ranges take effect at once, even in a batch.
        if (batching && command == (Select | Rows) && selection.size() == 1 &&
            selection.first().top() == selection.first().bottom()) {
            pending.insert(view_->itemFromIndex(selection.first().topLeft()));
            return;
        }
        QItemSelectionModel::select(selection, command);
    }
    // Turns the noted rows into as few ranges as possible: rows 2, 3, 4 and 7 become 2-4 and 7.
    // Rows are looked up by pointer, so those that insertions have shifted since are found at
    // their present positions.
    void flush()
    {
        batching = false;
        QItemSelection all;
        const int n = view_->topLevelItemCount();
        const int last = std::max(0, view_->columnCount() - 1);
        for (int r = 0; r < n;) {
            if (!pending.contains(view_->topLevelItem(r))) {
                ++r;
                continue;
            }
            int e = r;
            while (e + 1 < n && pending.contains(view_->topLevelItem(e + 1)))
                ++e;
            all.append(QItemSelectionRange(model()->index(r, 0), model()->index(e, last)));
            r = e + 1;
        }
        pending.clear();
        if (!all.isEmpty())
            QItemSelectionModel::select(all, Select | Rows);
    }
    bool batching = false;
    QSet<QTreeWidgetItem*> pending; // compared only, never followed: a row may be gone meanwhile

private:
    ListView* view_;
};

// Until endRowBatch the noted rows do not yet count as selected. Batches do not nest: the first
// end closes the batch.
void ListView::beginRowBatch() { rowSelection_->batching = true; }

void ListView::endRowBatch() { rowSelection_->flush(); }

ListView::ListView(QWidget* parent) : QTreeWidget(parent)
{
    QItemSelectionModel* plain = selectionModel();
    rowSelection_ = new RowSelectionModel(this);
    setSelectionModel(rowSelection_);
    // setSelectionModel does not delete the model it replaces, so this must happen here, after the
    // switch.
    delete plain;
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    // With Qt's sorting on, rows would be reordered on insertion, against the place addRow chose.
    setSortingEnabled(false);
    header()->setSectionsMovable(false);
    // Sorting is ours (by a header's tag), but the headers still report clicks.
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    // A tree widget starts with one column; from zero, the first addColumn makes column 0.
    setColumnCount(0);
}

void ListView::clearColumns()
{
    setColumnCount(0);
    // Indexed by column number, so it must be emptied along with the columns.
    widthsTwips_.clear();
    auto* h = headerItem();
    for (int c = 0; c < h->columnCount(); ++c) {
        h->setText(c, QString());
        h->setData(c, TagRole, QVariant());
        h->setData(c, ImageRole, QVariant());
        h->setIcon(c, QIcon());
    }
}

void ListView::addColumn(const QString& title, int widthTwips, const QString& tag)
{
    const int c = columnCount();
    setColumnCount(c + 1);
    auto* h = headerItem();
    h->setText(c, title);
    h->setIcon(c, QIcon());
    h->setData(c, ImageRole, 0);
    // A null tag is stored as no value, while an empty but non-null one is kept as a string.
    if (tag.isNull())
        h->setData(c, TagRole, QVariant());
    else
        h->setData(c, TagRole, tag);
    widthsTwips_.append(widthTwips);
    setColumnHidden(c, widthTwips <= 0);
    if (widthTwips > 0)
        setColumnWidth(c, twipsToPixels(widthTwips, this));
    updateGeometry();
}

QString ListView::columnTag(int column) const
{
    if (column < 0 || column >= columnCount())
        return {};
    return headerItem()->data(column, TagRole).toString();
}

// Gives the width passed to addColumn, also for a hidden column; resizing a header does not change
// it.
int ListView::columnWidthTwips(int column) const
{
    return column >= 0 && column < widthsTwips_.size() ? widthsTwips_[column] : 0;
}

// While Sorted is set, the rows present must already be in order, so call applySort after changing
// the sort fields and before adding more.
void ListView::addRow(ListRow* row)
{
    if (!Sorted) {
        addTopLevelItem(row);
        return;
    }
    // Binary search for the place the row takes in the current order.
    int lo = 0, hi = topLevelItemCount();
    const QString text = row->text(SortKey);
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const int c = compareText(topLevelItem(mid)->text(SortKey), text);
        // Equal texts count as before, so a new row goes after its equals: adding "B" to a, b, b,
        // c in ascending order puts it at index 3.
        const bool before = SortOrder == 0 ? c <= 0 : c >= 0;
        if (before)
            lo = mid + 1;
        else
            hi = mid;
    }
    insertTopLevelItem(lo, row);
}

// The cast is unchecked, so every top-level item must be a ListRow. An index out of range gives
// nullptr.
ListRow* ListView::row(int index) const { return static_cast<ListRow*>(topLevelItem(index)); }

// Scans from the top and returns the first exact match; nothing here keeps keys unique.
ListRow* ListView::findKey(const QString& key) const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (row(i)->key() == key)
            return row(i);
    return nullptr;
}

void ListView::applySort()
{
    if (!Sorted)
        return;
    // The comparison reads SortKey from the list itself, so the column passed here must be the
    // same.
    sortItems(SortKey, SortOrder == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Qt's own arrow stays hidden because setHeaderImage shows the order as an icon.
    header()->setSortIndicatorShown(false);
}

// Changes this header only; a caller moving the arrow must set the others to 0.
void ListView::setHeaderImage(int column, int image)
{
    auto* h = headerItem();
    h->setData(column, ImageRole, image);
    const QStyle* s = style();
    if (image == 1)
        h->setIcon(column, s->standardIcon(QStyle::SP_ArrowDown));
    else if (image == 2)
        h->setIcon(column, s->standardIcon(QStyle::SP_ArrowUp));
    else
        h->setIcon(column, QIcon());
}

int ListView::headerImage(int column) const { return headerItem()->data(column, ImageRole).toInt(); }

void ListView::keyPressEvent(QKeyEvent* e)
{
    // Emitted before the base class acts, so handlers see the selection as it was before the key.
    emit keyPressed(e->key());
    QTreeWidget::keyPressEvent(e);
    // The list's own handler has seen the key; it does not reach the window a second time.
    e->accept();
}

MonthView::MonthView(QWidget* parent) : QCalendarWidget(parent)
{
    setGridVisible(false);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    connect(this, &QCalendarWidget::clicked, this, &MonthView::onClicked);
    // The mouse events go to the viewport of the calendar's inner table, not to the calendar,
    // hence the filter.
    if (auto* view = findChild<QTableView*>())
        view->viewport()->installEventFilter(this);
    setValue(QDate::currentDate());
}

// The dates may come in either order: from the 10th to the 5th, the range is 5-10, the anchor is
// the 10th and Qt's selected date the 5th.
void MonthView::setRange(const QDate& start, const QDate& end)
{
    selStart_ = std::min(start, end);
    selEnd_ = std::max(start, end);
    anchor_ = start;
    setSelectedDate(end);
    // Qt knows nothing of the range, so all cells must be repainted for it to show.
    updateCells();
}

bool MonthView::trySetRange(const QDate& start, const QDate& end)
{
    // Both ends count, so a single day spans 1. A refusal leaves the present range untouched.
    if (!start.isValid() || !end.isValid() || end < start || start.daysTo(end) + 1 > MaxSelCount)
        return false;
    setRange(start, end);
    return true;
}

void MonthView::setValue(const QDate& day) { setRange(day, day); }

void MonthView::onClicked(const QDate& date)
{
    if ((QApplication::keyboardModifiers() & Qt::ShiftModifier) && anchor_.isValid()) {
        // The anchor survives Shift clicks: after a click on the 10th, Shift on the 15th gives
        // 10-15, then Shift on the 5th gives 5-10.
        const QDate a = anchor_;
        setRange(a, date);
        anchor_ = a;
    } else {
        setRange(date, date);
    }
}

bool MonthView::eventFilter(QObject* watched, QEvent* event)
{
    // Any button's release is reported, and the event still goes on to the calendar.
    if (event->type() == QEvent::MouseButtonRelease)
        emit mouseUp();
    return QCalendarWidget::eventFilter(watched, event);
}

void MonthView::paintCell(QPainter* painter, const QRect& rect, const QDate& date) const
{
    // The selected date is left to Qt, which marks it itself; the rest of the range gets a paler
    // highlight.
    if (date >= selStart_ && date <= selEnd_ && date != selectedDate()) {
        painter->save();
        painter->fillRect(rect, palette().color(QPalette::Highlight).lighter(160));
        painter->setPen(palette().color(QPalette::Text));
        painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
        painter->restore();
        return;
    }
    QCalendarWidget::paintCell(painter, rect, date);
}

QSize UprightButton::sizeHint() const
{
    // An empty caption still splits into one line, so the height never falls below one line plus
    // the margin.
    const QStringList lines = text().split(QChar(13));
    const QFontMetrics fm(font());
    int w = 0;
    for (const QString& l : lines)
        w = std::max(w, fm.horizontalAdvance(l));
    return QSize(w + 12, fm.height() * int(lines.size()) + 12);
}

void UprightButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // Without its text the style draws only the button itself; the lines are painted below,
    // centred as one block.
    opt.text.clear();
    p.drawControl(QStyle::CE_PushButton, opt);
    const QStringList lines = text().split(QChar(13));
    const QFontMetrics fm(font());
    const int total = fm.height() * int(lines.size());
    int y = (height() - total) / 2;
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    for (const QString& l : lines) {
        p.drawText(QRect(0, y, width(), fm.height()), Qt::AlignHCenter | Qt::AlignVCenter, l);
        y += fm.height();
    }
}

namespace {
constexpr int WrapChars = 16;
// Measuring and painting share these flags, so the wrapped height matches what is drawn.
constexpr int captionFlags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
} // namespace

QRect WrapButton::captionRect(int width) const
{
    // The great height leaves only the width to limit the text.
    return fontMetrics().boundingRect(QRect(0, 0, width, 10000), captionFlags, text());
}

QSize WrapButton::sizeHint() const
{
    const QSize plain = QPushButton::sizeHint();
    const QFontMetrics fm = fontMetrics();
    // The ampersand marks the shortcut letter and is not drawn, so it must not count as width.
    const int textWidth = fm.horizontalAdvance(QString(text()).remove(QLatin1Char('&')));
    const int limit = fm.averageCharWidth() * WrapChars;
    if (textWidth <= limit)
        return plain;
    const QRect r = captionRect(limit);
    const int padding = plain.width() - textWidth;
    // The plain hint already holds one line, so only the extra height is added: a 32-pixel caption
    // in a 16-pixel font adds 16.
    return QSize(r.width() + padding, plain.height() + r.height() - fm.height());
}

void WrapButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QString caption = opt.text;
    opt.text.clear();
    p.drawControl(QStyle::CE_PushButton, opt);
    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    p.drawItemText(area, captionFlags, palette(), isEnabled(), caption, QPalette::ButtonText);
}

QSize ListView::sizeHint() const
{
    const QSize base = QTreeWidget::sizeHint();
    int columns = 0;
    for (int c = 0; c < columnCount(); ++c)
        if (!isColumnHidden(c))
            columns += header()->sectionSize(c);
    // Room for the vertical scroll bar is always included, so its appearance does not cover the
    // last column.
    const int chrome = 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return QSize(std::max(base.width(), columns + chrome), base.height());
}

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent)
{
    // Without tracking, move events arrive only while a button is held, and mouseMoved would miss
    // plain hovering.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

// Red is the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255. textColor returns the value
// exactly as passed.
void ClickLabel::setTextColor(unsigned bgr)
{
    color_ = bgr;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)));
    setPalette(pal);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* e)
{
    // Dragging off the label before letting go cancels the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->pos()))
        emit clicked();
    QLabel::mouseReleaseEvent(e);
}

void ClickLabel::mouseMoveEvent(QMouseEvent* e)
{
    emit mouseMoved();
    QLabel::mouseMoveEvent(e);
}

} // namespace qm::app
