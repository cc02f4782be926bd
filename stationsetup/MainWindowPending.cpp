#include "MainWindow.h"

// Slots whose work later steps of the configurator bring; declared now so the window's
// interface is whole from the start.

void MainWindow::Event_Conf_Load_Shablon() {}

void MainWindow::Event_Conf_Save_Shablon() {}

void MainWindow::Delete_Selected_Shablon() {}

void MainWindow::Event_Exp_Shablon() {}

void MainWindow::Event_Imp_Shablon() {}
