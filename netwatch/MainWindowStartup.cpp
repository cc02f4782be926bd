#include "MainWindow.h"
#include "ui_MainWindow.h"

#include <QTimer>

void MainWindow::InitMyData()
{
    // Events table: four fixed columns, the comment takes what is left of a wide table.
    QTableWidget *table = ui->tableEvent;
    for (int column = 0; column < 4; ++column)
        table->setColumnWidth(column, 200);
    table->setColumnWidth(4, table->width() > 799 ? table->width() - 820 : 200);

    // The view is shown by map opening.
    ui->gvMAPViewer->hide();

    setUpMapView();

    m_sizeTimer = new QTimer(this);
    connect(m_sizeTimer, &QTimer::timeout, this, &MainWindow::p_ControlSizeTimer_Event);
    m_sizeTimer->start(500);

    buildToolBar();
}

void MainWindow::Check_DB_Connection() {}

void MainWindow::on_action_3_triggered() {}

void MainWindow::NeedUpdatePO() {}

void MainWindow::ExecAutoUpdater() {}

void MainWindow::Start_Timer_Autoudate() {}
