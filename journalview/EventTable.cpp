#include "EventTable.h"

namespace {
const char *const Headers[EventTableModel::Columns] = {
    "ПО", "Пользователь", "Объект", "Событие", "Значение события", "Дата Время", "Комментарии"};
} // namespace

EventTableModel::EventTableModel(QObject *parent) : QAbstractTableModel(parent)
{
    // Only the weight is the cells' own; the rest is the table's font.
    m_font.setWeight(8);
}

int EventTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int EventTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QVariant EventTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= Columns)
        return QVariant();
    const Row &r = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return r.texts[size_t(index.column())];
    case Qt::FontRole:
        return m_font;
    case Qt::ForegroundRole:
        return index.column() < 5 && r.colour.isValid() ? QVariant(r.colour) : QVariant();
    default:
        return QVariant();
    }
}

QVariant EventTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= Columns)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(Headers[section]);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return QVariant();
}

QString EventTableModel::text(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= Columns)
        return QString();
    return m_rows.at(row).texts[size_t(column)];
}

void EventTableModel::clear()
{
    beginResetModel();
    m_rows = QVector<Row>();
    m_pending = QVector<Row>();
    endResetModel();
}

void EventTableModel::append(Row row)
{
    if (m_filling) {
        m_pending.append(std::move(row));
        return;
    }
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size());
    m_rows.append(std::move(row));
    endInsertRows();
}

void EventTableModel::beginFill()
{
    m_filling = true;
    m_pending = QVector<Row>();
}

void EventTableModel::endFill()
{
    m_filling = false;
    beginResetModel();
    m_rows += m_pending;
    m_pending = QVector<Row>();
    m_rows.squeeze();
    endResetModel();
}
