#include "MainWindow.h"

// Slots whose work later steps of the configurator bring; declared now so the window's
// interface is whole from the start.

void MainWindow::InitMyData() {}

void MainWindow::on_btnOpen_clicked() {}

void MainWindow::myslotReadyRead() {}

void MainWindow::Event_Conf_Load_Shablon() {}

void MainWindow::Event_Conf_Save_Shablon() {}

void MainWindow::Event_Conf_Update() {}

void MainWindow::ChangeConfigData() {}

void MainWindow::ConfTimerEvent() {}

void MainWindow::Delete_Selected_Shablon() {}

void MainWindow::Event_Exp_Shablon() {}

void MainWindow::Event_Imp_Shablon() {}

void MainWindow::pConfList_Change_Select() {}

void MainWindow::on_action_3_triggered() {}

void MainWindow::NeedUpdatePO() {}

void MainWindow::ExecAutoUpdater() {}

void MainWindow::Start_Timer_Autoudate() {}

void MainWindow::pConfList_Change_Check(QListWidgetItem *item)
{
    Q_UNUSED(item)
}

void MainWindow::PushBtnControl_clicked() {}

void MainWindow::LineEditCorrector(const QString &text)
{
    Q_UNUSED(text)
}
