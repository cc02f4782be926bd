#include "MainWindow.h"

// Slots whose work later steps of the configurator bring; declared now so the window's
// interface is whole from the start.

void MainWindow::Apply_Response_Values(ProSNMP *) {}

void MainWindow::PushBtnControl_clicked() {}
