#pragma once

#include "RepeaterAddresses.h"
#include "RepiterConfig.h"

#include <QByteArray>
#include <QMainWindow>
#include <QString>

#include <memory>

namespace TemplateDialogs {
struct Store;
}

class EventLogger;
class WorkConnection;
class QComboBox;
class QDialog;
class QTableWidget;
class QCommandLinkButton;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTimer;
class QUdpSocket;

namespace Ui {
class MainWindow;
}

// relaysetup's only window: one repeater's configuration, edited field by field into the
// record, read from and written to the repeater, files and templates.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void Set_Login(const QString &login) { m_login = login; }
    void Set_Password(const QString &password) { m_password = password; }
    void Set_Repiter_IP(const QString &address) { m_repeaterIp = address; }

    // What the window holds, for those who look at it from outside (tests, benchmarks).
    const RepiterConfig &config() const { return m_config; }
    quint16 packetId() const { return m_packetId; }
    QByteArray outgoingPacket() const { return m_outPacket; }
    QString changeSummary() const { return m_changeSummary; }

    // The suite group's settings; ends the process when the program belongs to no installation.
    void Read_Group_Settings();

    // The group rule of this program: a folder named exactly "Zelkon" or "Zelkon-2", else the
    // registered group, the operator choosing when both are.
    static QString chooseGroup(QWidget *parent, const QString &workingDirectory);

    QString group() const { return m_group; }
    QString databaseHost() const { return m_dbHost; }
    QString databaseName() const { return m_dbName; }
    quint32 prototypeId() const { return m_prototypeId; }

public slots:
    void InitMyData();
    void on_bClose_clicked();
    void Repiter_Connect();
    void Repiter_Disconnect();
    void myslotReadyRead();
    void StartSendPacket();
    void StopSendPacket();
    void ConfTimerEvent();
    bool Decoding_Packet(QByteArray *packet);
    void Encoding_Packet(QByteArray *packet);
    void on_b_Read_clicked();
    void on_b_Write_clicked();
    void on_b_Save_To_File_clicked();
    void on_b_Load_From_File_clicked();
    void on_b_Save_Shablon_clicked();
    void on_b_Load_Shablon_clicked();
    void Delete_Selected_Shablon();
    void on_e_IP_textChanged(const QString &text);
    void on_e_Mask_textChanged(const QString &text);
    void on_e_Shluz_textChanged(const QString &text);
    void on_c_EthSpeed_currentIndexChanged(int index);
    void on_e_IP_Pult_textChanged(const QString &text);
    void on_c_Frec_In_currentTextChanged(const QString &text);
    void on_c_Frec_Out_currentTextChanged(const QString &text);
    void on_c_Power_currentIndexChanged(int index);
    void on_s_PSh_valueChanged(int value);
    void on_c_Attenuator_currentIndexChanged(int index);
    void on_bExit_clicked();
    void on_clb_i_0_clicked(bool checked);
    void on_clb_i_1_clicked(bool checked);
    void on_clb_i_2_clicked(bool checked);
    void on_clb_i_3_clicked(bool checked);
    void on_clb_i_4_clicked(bool checked);
    void on_horizontalSlider_valueChanged(int value);
    void on_c_Frec_In_currentIndexChanged(int index);
    void on_c_Frec_Out_currentIndexChanged(int index);
    void on_c_Frec_In_2_currentIndexChanged(int index);
    void on_c_Frec_Out_2_currentIndexChanged(int index);
    void on_c_Power_2_currentIndexChanged(int index);
    void on_c_Frec_In_2_currentTextChanged(const QString &text);
    void on_c_Frec_Out_2_currentTextChanged(const QString &text);
    void on_c_Timeout_Sleep_currentIndexChanged(int index);
    void on_s_Lat_Grad_valueChanged(int value);
    void on_s_Lat_Minute_valueChanged(int value);
    void on_s_Lat_Secunde_valueChanged(int value);
    void on_s_Lon_Grad_valueChanged(int value);
    void on_s_Lon_Minute_valueChanged(int value);
    void on_s_Lon_Secunde_valueChanged(int value);
    void on_s_Color_Code_valueChanged(int value);
    void on_c_Timer_Answer_currentIndexChanged(int index);
    void on_e_Multicast_textChanged(const QString &text);
    void on_c_OneFrec_currentIndexChanged(int index);

public:
    // A frequency list entry ("136.0125 МГц") in Hz; 0 for a text that is no number.
    static quint32 frequencyFromText(QString text);

private:
    friend class MainWindowTestAccess;

    void closeSocket();
    bool writeAgreed();
    QString writtenSummary() const;
    // The one check of every path (write, template and file, saved or loaded): the
    // configuration's impossible addresses, told one a line in a box titled `title` under
    // `refusal`; false when there are some (nothing is then changed). For the window's own
    // configuration the cursor goes back into the first field named.
    bool addressesHold(const RepiterConfig &config, const QString &title, const QString &refusal);
    bool packetAddressesHold(const QByteArray &packet, const QString &title,
                             const QString &refusal);
    // Marks each address field the check finds fault with, naming the fault in its tip.
    void markAddressFields();
    QLineEdit *addressField(RepeaterAddresses::Field field) const;
    TemplateDialogs::Store templateStore();
    void showLater(const QString &title, const QString &text);
    void connectForm();
    void fillLists();
    void showConfig();
    // Names on each page the values of the record that its fields cannot show (they stay in
    // the record, and so in every write and save, until the operator changes the field).
    void showUnshown();
    void selectPage(int page, bool checked);
    QCommandLinkButton *pageButton(int page) const;

    Ui::MainWindow *ui;
    WorkConnection *m_work = nullptr; // "MyConn" and the query kept on it
    quint32 m_prototypeId = 0;
    QByteArray m_outPacket;
    int m_replyTimeout = 5000;
    quint8 m_attempts = 3;
    QString m_login;
    QString m_password;
    QString m_repeaterIp;
    QString m_dbHost;
    QString m_dbName;
    QString m_group;
    std::unique_ptr<EventLogger> m_log;
    QUdpSocket *m_socket = nullptr;
    bool m_linkOpen = false;
    quint16 m_port = 4000;
    QTimer *m_replyTimer = nullptr;
    quint8 m_attemptCounter = 0;
    RepiterConfig m_config;
    quint16 m_packetId = 1;
    bool m_reading = false;
    bool m_writing = false;
    QLabel *m_status = nullptr;
    QString m_changeSummary;
    // The template list dialog and its table, while the dialog is open.
    QDialog *pShablonDialog = nullptr;
    QTableWidget *pShablonTable = nullptr;
};
