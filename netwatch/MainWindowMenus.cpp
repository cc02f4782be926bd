#include "MainWindow.h"
#include "ui_MainWindow.h"

void MainWindow::Pixmap_Clicked(QGraphicsSceneMouseEvent *event)
{
    Q_UNUSED(event)
}

void MainWindow::Exec_Configurator() {}

void MainWindow::on_lstRVS_customContextMenuRequested(const QPoint &pos)
{
    Q_UNUSED(pos)
}

void MainWindow::En_Din_Monitoring_Stantion(QStantion *station, bool include)
{
    Q_UNUSED(station)
    Q_UNUSED(include)
}

void MainWindow::on_gvMAPViewer_customContextMenuRequested(const QPoint &pos)
{
    Q_UNUSED(pos)
}
