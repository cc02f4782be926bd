#pragma once

#include "ConfigImage.h"
#include "ConsoleLogSettings.h"
#include "CrcTables.h"

#include <QMainWindow>
#include <QPalette>
#include <QString>
#include <memory>

class EventLogger;
class QSerialPort;
class QTimer;
class QUdpSocket;

namespace Ui {
class MainWindow;
}

// consolesetup's one window: the console's configuration image on seven pages, read and written
// over RS-232, the network or files.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void Set_Start_IP(const QString &address) { start_ip = address; }
    void Set_User_Name(const QString &name) { user_name = name; }

    void Read_Log_Settings();
    void New_Config();
    void Set_Busy_Mode();
    void Set_Idle_Mode();
    void Open_COM_Port(int n);
    void Image_To_Ui(int page);
    // The resend timer's step (connected in code: the timer is no child of the window).
    void on_Timer2();

    // What the window holds, for its tests and the exchange code.
    ConfigImage &image() { return config_image; }
    const ConsoleLogSettings &logSettings() const { return log_settings; }
    // The user written into the event log; empty while no log is written.
    const QString &logUser() const { return log_user; }
    EventLogger *eventLogger() const { return event_logger.get(); }
    int comPort() const { return com_port; }
    QSerialPort *serialPort() const { return serial_port; }
    const QString &configTitle() const { return config_title; }
    const QPalette &validPalette() const { return palette_valid; }
    const QPalette &invalidPalette() const { return palette_invalid; }
    const QPalette &greyPalette() const { return palette_grey; }

public slots:
    void Event_Need_Read_Data();

private slots:
    void on_ExitButton_clicked();
    void on_BreakButton_clicked();
    void on_tabWidget_2_currentChanged(int index);
    void on_FileNewButton_clicked();
    void on_COMradioButton_1_clicked();
    void on_COMradioButton_2_clicked();
    void on_COMradioButton_3_clicked();
    void on_COMradioButton_4_clicked();

private:
    void setUpTables();

    Ui::MainWindow *ui = nullptr;

    QString start_ip;
    QString user_name = QStringLiteral("-");
    ConsoleLogSettings log_settings;
    QString log_user;
    std::unique_ptr<EventLogger> event_logger;

    QString config_title;
    ConfigImage config_image;
    bool ui_writeback = false;

    QPalette palette_valid;
    QPalette palette_invalid;
    QPalette palette_grey;

    CrcTables crc_tables;
    QTimer *Timer2 = nullptr;

    // The link (its exchanges come with the link code).
    quint8 link_state = 0;
    int receive_count = 0;
    quint8 escape_pending = 0;
    quint8 packet_count = 0;
    int com_port = 0;
    QSerialPort *serial_port = nullptr;
    QUdpSocket *udp_socket = nullptr;
};
