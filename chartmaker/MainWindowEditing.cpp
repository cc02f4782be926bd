#include "MainWindow.h"
#include "ui_MainWindow.h"

// Circles, elements, links and the context menus: filled by the editing work; they are reached
// only while a map is open.

void MainWindow::CreateRound() {}

void MainWindow::EditRound() {}

void MainWindow::RemoveRound() {}

void MainWindow::CreateRVS() {}

void MainWindow::EditRVS() {}

void MainWindow::RemoveRVS() {}

void MainWindow::Config_Link() {}

void MainWindow::Load_map_KLUB() {}

void MainWindow::on_lstKrugs_customContextMenuRequested(const QPoint &) {}

void MainWindow::on_lstRVS_customContextMenuRequested(const QPoint &) {}

void MainWindow::on_gvMAPViewer_customContextMenuRequested(const QPoint &) {}
