#include "MainWindow.h"
#include "ui_MainWindow.h"

// Maps in the database and in files: filled by the opening, saving and file work.

void MainWindow::on_MAP_New_triggered() {}

void MainWindow::on_MAP_Open_triggered() {}

void MainWindow::on_MAP_Save_triggered() {}

void MainWindow::on_MAP_Delete_triggered() {}

void MainWindow::on_MAP_LoadFile_triggered() {}

void MainWindow::on_MAP_SaveFile_triggered() {}
