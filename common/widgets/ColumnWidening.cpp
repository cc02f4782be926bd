#include "widgets/ColumnWidening.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QTableView>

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
