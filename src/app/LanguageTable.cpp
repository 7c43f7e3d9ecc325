/*
 * Keeps the rows in a list, with a hash from key to row number beside it, and serves them to a Qt
 * view as a flat table that the view cannot edit. Rows are only appended, so the numbers in the
 * hash stay right until clear() empties both together. Reading by key goes through the hash, while
 * changes go by row number through setText. Changes are announced with Qt's model signals, which
 * is how an attached list keeps up with them.
 */
#include "app/LanguageTable.h"

#include <QFont>

namespace qm::app {

LanguageTable::LanguageTable(QObject* parent) : QAbstractTableModel(parent)
{
    clear();
}

void LanguageTable::clear()
{
    // Rows and hash must be emptied inside the reset bracket. Views drop their indexes and
    // selection on a reset, so a caller that wants a row selected afterwards has to select it
    // again.
    beginResetModel();
    rows_.clear();
    index_.clear();
    titles_[IdColumn] = QStringLiteral("ID");
    titles_[RubricColumn].clear();
    titles_[DescriptionColumn].clear();
    titles_[TextColumn] = QStringLiteral("Text (Translation)");
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void LanguageTable::setColumnTitles(const QString& rubricTitle, const QString& descriptionTitle)
{
    titles_[RubricColumn] = rubricTitle;
    titles_[DescriptionColumn] = descriptionTitle;
    emit headerDataChanged(Qt::Horizontal, RubricColumn, DescriptionColumn);
}

QString LanguageTable::columnTitle(int column) const
{
    return column >= 0 && column < ColumnCount ? titles_[column] : QString();
}

void LanguageTable::AddLangRow(QString& rubric, const QString& key, const QString& description, const QString& text,
                               const QString& tooltip)
{
    const int at = int(rows_.size());
    // Qt needs the new row's number before the list grows; in an empty table that is 0.
    beginInsertRows(QModelIndex(), at, at);
    rows_.append(LangRow{key, rubric, description + QLatin1Char(':'), text, tooltip});
    // The first row of a key wins: a duplicate is still shown in the list, but lookups by key keep
    // reaching the earlier row.
    if (!index_.contains(key))
        index_.insert(key, at);
    endInsertRows();
    rubric.clear();
}

QString LanguageTable::text(const QString& key) const
{
    int i = indexOf(key);
    return i < 0 ? QString() : rows_.at(i).text;
}

bool LanguageTable::setText(int index, const QString& text)
{
    if (index < 0 || index >= rows_.size())
        return false;
    rows_[index].text = text;
    // Only the text cell is announced, and the hash needs no update because the key does not
    // change.
    emit dataChanged(this->index(index, TextColumn), this->index(index, TextColumn));
    return true;
}

int LanguageTable::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children in a flat table; a row count here would
    // make it look like a tree.
    return parent.isValid() ? 0 : int(rows_.size());
}

int LanguageTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LanguageTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const LangRow& r = rows_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case IdColumn:
            return r.key;
        case RubricColumn:
            return r.rubric;
        case DescriptionColumn:
            return r.description;
        case TextColumn:
            return r.text;
        default:
            return {};
        }
    case Qt::FontRole:
        if (index.column() == RubricColumn) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::ToolTipRole:
        // An empty tooltip falls through to the invalid value, so the view shows none.
        if ((index.column() == DescriptionColumn || index.column() == TextColumn) && !r.tooltip.isEmpty())
            return r.tooltip;
        return {};
    case KeyRole:
        return r.key;
    default:
        return {};
    }
}

QVariant LanguageTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return titles_[section];
    // Everything else is left to Qt, including the vertical header with its row numbers counted
    // from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace qm::app
