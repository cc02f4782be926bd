#pragma once

#include "ConsoleLogSettings.h"
#include "CrcTables.h"
#include "PsFrame.h"

#include <QMainWindow>
#include <QHostAddress>
#include <QMessageBox>
#include <QPalette>
#include <QSerialPort>
#include <QString>
#include <memory>

class EventLogger;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QUdpSocket;

namespace Ui {
class MainWindow;
}

// keykeeper's one window: the console's eleven administrators (name, password, delete), the
// password block's files, and the console's address and serial port.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void Set_Start_IP(const QString &address) { start_ip = address; }
    void Set_User_Name(const QString &name) { user_name = name; }

    void Read_Log_Settings();
    void Ui_To_Block();
    void Block_To_Ui();
    void Change_Record_Password(int n);
    // Writes the block as a .kkp file; false, with its box, when the file cannot be written.
    bool Save_Block_File(const QString &path);
    // Loads a .kkp file into the block; false, with its box, when it is refused.
    bool Load_Block_File(const QString &path);
    void Open_COM_Port(int n);
    void Set_Busy_Mode();
    void Set_Idle_Mode();
    void Make_PS_Frame(const quint8 *payload, int length);
    void on_Timer2();

    // What the window holds, for its tests.
    const ConsoleLogSettings &logSettings() const { return log_settings; }
    const QString &logUser() const { return log_user; }
    EventLogger *eventLogger() const { return event_logger.get(); }
    int comPort() const { return com_port; }
    QSerialPort *serialPort() const { return serial_port; }
    const QPalette &validPalette() const { return palette_valid; }
    const QPalette &invalidPalette() const { return palette_invalid; }
    const QPalette &editingPalette() const { return palette_editing; }

public slots:
    void Event_Need_Read_Data();

private slots:
    void on_ExitButton_clicked();
    void on_FileWriteButton_clicked();
    void on_FileReadButton_clicked();
    void on_tabWidget_currentChanged(int index);
    void on_COMradioButton_1_clicked();
    void on_COMradioButton_2_clicked();
    void on_COMradioButton_3_clicked();
    void on_COMradioButton_4_clicked();
    void on_Timer1();
    void on_RemoteIPEdit_textEdited(const QString &text);
    void on_StopButton_clicked();
    void on_ComReadButton_clicked();
    void on_ComWriteButton_clicked();
    void on_NetReadButton_clicked();
    void on_NetWriteButton_clicked();
    void COM_ReadData();
    void COM_Error(QSerialPort::SerialPortError error);
    void readPendingDatagrams();

private:
    QLineEdit *nameEdit(int n) const;
    QPushButton *passButton(int n) const;
    QPushButton *deleteButton(int n) const;
    void nameEdited(int n);
    void deleteRecord(int n);

    // The transfers.
    void store(const QByteArray &bytes);
    void serialPayload(const quint8 *payload, int length);
    void serialBlock(const quint8 *payload);
    void writeAnswered(bool written, QLabel *status, const QString &refusal);
    bool startNetwork(bool write);
    void adminList(const QByteArray &datagram);
    void login(bool write, const QStringList &names);
    void networkBlock(const QByteArray &datagram);
    void releaseUdp();
    void failBox(QLabel *status, const QString &text);
    void logPasswordWrite(quint64 value, const QString &text);
    void box(QMessageBox::Icon icon, const QString &title, const QString &text);

    QString user_name = QStringLiteral("-");
    QString start_ip;
    std::unique_ptr<EventLogger> event_logger;
    ConsoleLogSettings log_settings;
    QString log_user;
    Ui::MainWindow *ui = nullptr;

    int com_port = 0;
    QTimer *Timer1 = nullptr;
    QTimer *Timer2 = nullptr;
    CrcTables crc_tables;
    QPalette palette_valid;
    QPalette palette_invalid;
    QPalette palette_editing;

    QSerialPort *serial_port = nullptr;
    QUdpSocket *udp_socket = nullptr;
    QHostAddress console_address;
    quint8 link_state = 0;
    quint8 raw_framing = 0;
    quint8 send_buffer[1536] = {};
    quint16 send_length = 0;
    PsDeframer deframer{crc_tables, 1535, 2};
    // From the last accepted administrator list, and the derived key while a read waits.
    quint8 challenge[32] = {};
    quint8 nonce2[32] = {};
    quint8 salts[12][16] = {};
    quint8 password[48] = {};
};
