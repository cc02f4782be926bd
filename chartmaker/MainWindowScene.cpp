#include "MainWindow.h"
#include "ui_MainWindow.h"

// The map scene and the view controls: filled by the scene's own work; until a map can be shown
// they have nothing to act on.

void MainWindow::on_spnScaleMAP_valueChanged(int) {}

void MainWindow::on_spnWidth_valueChanged(int) {}

void MainWindow::on_spnHeight_valueChanged(int) {}

void MainWindow::on_chkBackground_clicked(bool) {}

void MainWindow::on_toolButton_clicked() {}

void MainWindow::on_comboBox_currentIndexChanged(const QString &) {}

void MainWindow::on_lstKrugs_clicked(const QModelIndex &) {}

void MainWindow::on_lstRVS_clicked(const QModelIndex &) {}

void MainWindow::on_lstRVS_itemSelectionChanged() {}

void MainWindow::p_ControlSizeTimer_Event() {}

void MainWindow::Scene_Selection_Changed() {}

void MainWindow::MovePixMap() {}
