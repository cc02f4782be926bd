#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "EventCatalogue.h"

#include <QDateTime>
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

    const int current = table->currentRow();
    if (current >= 1 && current <= kMaxEventRows - 2) {
        table->setCurrentCell(current + 1, table->currentColumn());
        table->clearSelection();
    }
}
