#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "EventCatalogue.h"

#include "widgets/ColumnWidening.h"

#include <QDateTime>
#include <QHeaderView>
#include <QTableWidget>

namespace {
constexpr int kMaxEventRows = 1000;
constexpr int kEventColumns = 5;
} // namespace

// The newest event goes on top. The rows keep their items: texts and colours move down by one
// row, so a table scrolled down keeps its place, and the current cell moves along with the event
// it marks.
void MainWindow::Add_Event(quint32 type_obj, const QString &id_obj, quint32 num_event,
                           quint64 value_event, const QString &deskribe)
{
    Q_UNUSED(type_obj)
    QTableWidget *table = ui->tableEvent;

    if (table->rowCount() > kMaxEventRows - 1)
        table->removeRow(kMaxEventRows - 1);

    const int added = table->rowCount();
    table->insertRow(added);
    for (int column = 0; column < kEventColumns; ++column) {
        auto *item = new QTableWidgetItem;
        QFont font = item->font();
        font.setWeight(8);
        item->setFont(font);
        table->setItem(added, column, item);
        if (column == 0)
            item->setSelected(true);
    }

    for (int row = added; row >= 1; --row) {
        for (int column = 0; column < kEventColumns; ++column) {
            const QTableWidgetItem *above = table->item(row - 1, column);
            QTableWidgetItem *item = table->item(row, column);
            item->setText(above->text());
            item->setData(Qt::ForegroundRole, above->data(Qt::ForegroundRole));
        }
    }

    const EventCatalogue::Texts texts =
        EventCatalogue::describe(id_obj, num_event, value_event, m_prototypes);
    const QString cells[kEventColumns] = {
        texts.object, texts.event,
        texts.value,  QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")),
        deskribe,
    };
    for (int column = 0; column < kEventColumns; ++column) {
        QTableWidgetItem *item = table->item(0, column);
        item->setText(cells[column]);
        item->setData(Qt::ForegroundRole, texts.colour);
    }

    fitEventColumns(0);

    const int current = table->currentRow();
    if (current >= 1 && current <= kMaxEventRows - 2) {
        table->setCurrentCell(current + 1, table->currentColumn());
        table->clearSelection();
    }
}

// Four fixed columns; the comment takes what is left of a wide table. A header wider than its
// column widens it.
void MainWindow::layOutEventTable()
{
    QTableWidget *table = ui->tableEvent;
    for (int column = 0; column < 4; ++column)
        table->setColumnWidth(column, 200);
    table->setColumnWidth(4, table->width() > 799 ? table->width() - 820 : 200);
    QHeaderView *header = table->horizontalHeader();
    for (int column = 0; column < kEventColumns; ++column)
        table->setColumnWidth(column,
                              qMax(table->columnWidth(column), header->sectionSizeHint(column)));
}

// A long event (a station's list of failed parameters, a long comment) is shown whole: its
// column grows to it and the table scrolls sideways, while the window keeps its size. Only the
// new row is measured, so an event costs the same in a full table; columns never shrink, so the
// rows moving down stay whole too.
void MainWindow::fitEventColumns(int row)
{
    ColumnWidening::widenToRows(ui->tableEvent, row, row);
}
