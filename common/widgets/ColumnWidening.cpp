#include "widgets/ColumnWidening.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTimer>

void ColumnWidening::widenToRows(QTableView *view, int first, int last)
{
    const QAbstractItemModel *model = view->model();
    if (!model)
        return;
    first = qMax(first, 0);
    last = qMin(last, model->rowCount() - 1);
    const QHeaderView *header = view->horizontalHeader();
    QAbstractItemDelegate *delegate = view->itemDelegate();
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.font = view->font();
    const int grid = view->showGrid() ? 1 : 0;
    for (int column = 0; column < model->columnCount(); ++column) {
        int wanted = header->sectionSizeHint(column);
        for (int row = first; row <= last; ++row)
            wanted =
                qMax(wanted, delegate->sizeHint(option, model->index(row, column)).width() + grid);
        if (wanted > view->columnWidth(column))
            view->setColumnWidth(column, wanted);
    }
}

ColumnFitter::ColumnFitter(QTableView *view) : QObject(view), m_view(view)
{
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &ColumnFitter::schedule);
    if (QAbstractItemModel *model = view->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, &ColumnFitter::schedule);
        connect(model, &QAbstractItemModel::rowsInserted, this, &ColumnFitter::schedule);
    }
}

void ColumnFitter::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    // Once the view has laid out the rows it shows.
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        fit();
    });
}

void ColumnFitter::fit()
{
    QAbstractItemModel *model = m_view->model();
    if (!model)
        return;
    const int rows = model->rowCount();
    int first = m_view->rowAt(0);
    int last = m_view->rowAt(m_view->viewport()->height() - 1);
    if (first < 0)
        first = 0;
    // A view not laid out yet (or taller than its rows) shows from the first row on.
    if (last < 0)
        last = qMin(rows, first + qMax(1, m_view->viewport()->height() /
                                                  qMax(1, m_view->verticalHeader()->defaultSectionSize()))) -
               1;
    ColumnWidening::widenToRows(m_view, first, last);
}
