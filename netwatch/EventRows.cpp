#include "EventRows.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>

namespace {
const char *const Headers[EventRows::Columns] = {"Объект", "Событие", "Значение события",
                                                 "Дата Время", "Комментарий"};
} // namespace

EventRows::EventRows(QObject *parent) : QAbstractTableModel(parent)
{
    // The cells are lighter than extra-light; the rest is the table's font.
    m_font.setWeight(8);
}

int EventRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int EventRows::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QVariant EventRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()) || index.column() >= Columns)
        return QVariant();
    const Row &r = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return r.texts[size_t(index.column())];
    case Qt::ForegroundRole:
        return r.colour;
    case Qt::FontRole:
        return m_font;
    default:
        return QVariant();
    }
}

QVariant EventRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= Columns)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(Headers[section]);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return QVariant();
}

EventRowNumbers::EventRowNumbers(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
{
    // As a table's own row numbers are, but not bold beside the mark each new event's first cell
    // gets, which is no selection of the operator's (EventCellDelegate).
    setSectionsClickable(true);
    setHighlightSections(false);
}

QSize EventRowNumbers::sizeHint() const
{
    // The widest label a full table has, measured as the header measures its sections.
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.section = EventRows::Limit - 1;
    option.text = QString::number(EventRows::Limit);
    option.fontMetrics = fontMetrics();
    const QSize widest =
        style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
    return QSize(widest.width(), qMax(widest.height(), defaultSectionSize()));
}

void EventRows::addOnTop(Row row)
{
    if (m_rows.size() >= size_t(Limit)) {
        const int last = int(m_rows.size()) - 1;
        beginRemoveRows(QModelIndex(), Limit - 1, last);
        while (m_rows.size() > size_t(Limit - 1))
            m_rows.pop_back();
        endRemoveRows();
    }
    beginInsertRows(QModelIndex(), 0, 0);
    m_rows.push_front(std::move(row));
    endInsertRows();
}

void EventCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const QItemSelectionModel *selection = view ? view->selectionModel() : nullptr;
    if (!(option.state & QStyle::State_Selected) ||
        (selection && selection->isRowSelected(index.row(), index.parent()))) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The view has drawn the cell's panel as selected before it asked for the cell.
    painter->fillRect(option.rect, option.palette.base());
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_Selected;
    QStyledItemDelegate::paint(painter, plain, index);
}
