#include "MainWindow.h"
#include "ui_MainWindow.h"

void MainWindow::Scene_Selection_Changed() {}

void MainWindow::on_SHKrugList_toggled(bool checked)
{
    Q_UNUSED(checked)
}

void MainWindow::on_SHRVSList_toggled(bool checked)
{
    Q_UNUSED(checked)
}

void MainWindow::on_SHRVSProp_toggled(bool checked)
{
    Q_UNUSED(checked)
}

void MainWindow::on_lstRVS_clicked(const QModelIndex &index)
{
    Q_UNUSED(index)
}

void MainWindow::on_spnScaleMAP_valueChanged(int value)
{
    Q_UNUSED(value)
}

void MainWindow::on_dockRVSProp_visibilityChanged(bool visible)
{
    Q_UNUSED(visible)
}

void MainWindow::on_comboVisMode_currentIndexChanged(const QString &text)
{
    Q_UNUSED(text)
}

void MainWindow::on_lstKrugs_clicked() {}

void MainWindow::on_comboKRUG_currentIndexChanged(const QString &text)
{
    Q_UNUSED(text)
}

void MainWindow::on_action_toggled(bool checked)
{
    Q_UNUSED(checked)
}
