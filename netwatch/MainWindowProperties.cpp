#include "MainWindow.h"
#include "ui_MainWindow.h"

void MainWindow::on_lstRVS_itemSelectionChanged() {}

void MainWindow::on_comboRVS_currentIndexChanged(const QString &name)
{
    Q_UNUSED(name)
}

void MainWindow::Change_Comments() {}

void MainWindow::Update_Comment_Event() {}
