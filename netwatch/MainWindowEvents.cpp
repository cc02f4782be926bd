#include "MainWindow.h"
#include "ui_MainWindow.h"

void MainWindow::Add_Event(quint32 type_obj, const QString &id_obj, quint32 num_event,
                           quint64 value_event, const QString &deskribe)
{
    Q_UNUSED(type_obj)
    Q_UNUSED(id_obj)
    Q_UNUSED(num_event)
    Q_UNUSED(value_event)
    Q_UNUSED(deskribe)
}
