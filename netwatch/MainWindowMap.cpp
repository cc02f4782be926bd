#include "MainWindow.h"
#include "ui_MainWindow.h"

void MainWindow::on_MAP_Open_triggered() {}

void MainWindow::on_MAP_Close_triggered() {}

void MainWindow::on_chkBackground_clicked(bool checked)
{
    Q_UNUSED(checked)
}
