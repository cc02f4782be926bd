#include "MainWindow.h"
#include "ui_MainWindow.h"

void MainWindow::Change_State_Monitoring(bool on)
{
    Q_UNUSED(on)
}

void MainWindow::Timer_State_Event() {}

void MainWindow::slotDataOnStdout() {}

void MainWindow::slotProcFinished() {}

void MainWindow::RVS_TAC_timeout() {}

qint64 MainWindow::Start_TAC_Timer()
{
    return 0;
}

void MainWindow::Start_Ping_Check(const QStringList &addresses, bool wait)
{
    Q_UNUSED(addresses)
    Q_UNUSED(wait)
}

void MainWindow::SNMPSocketReadyRead() {}

void MainWindow::p_SNMP_Timer_Event() {}

void MainWindow::SNMPSocketError(QAbstractSocket::SocketError error)
{
    Q_UNUSED(error)
}

void MainWindow::Play_Alarm_Sound() {}
