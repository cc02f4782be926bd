#pragma once

#include "ConfigImage.h"
#include "ConsoleLogSettings.h"
#include "CrcTables.h"
#include "PsFrame.h"

#include <QMainWindow>
#include <QHostAddress>
#include <QPalette>
#include <QSerialPort>
#include <QString>
#include <QMessageBox>
#include <functional>
#include <memory>

class EventLogger;
class QComboBox;
class QLineEdit;
class QTableWidget;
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

    // The range log keeps this many of its latest lines: a window open all day, reading one
    // damaged image after another, does not grow without end.
    static constexpr int kRangeLogLines = 500;

    void Set_Start_IP(const QString &address) { start_ip = address; }
    void Set_User_Name(const QString &name) { user_name = name; }

    void Read_Log_Settings();
    void New_Config();
    void Set_Busy_Mode();
    void Set_Idle_Mode();
    void Open_COM_Port(int n);
    void Image_To_Ui(int page);
    void Ui_To_Image(int page);
    void Check_Image_Ranges();
    void Combo_From_Image(int offset, QComboBox *box);
    // Writes a payload to the serial port as one frame, framed or raw as the link is now.
    void Make_PS_Frame(const quint8 *payload, int length);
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

    void on_tabWidget_1_tabBarClicked(int index);
    void on_tabWidget_1_currentChanged(int index);
    void on_comboBox_20_currentIndexChanged(int index);
    void on_comboBox_72_currentIndexChanged(int index);
    void on_comboBox_73_currentIndexChanged(int index);
    void on_comboBox_74_currentIndexChanged(int index);
    void on_comboBox_75_currentIndexChanged(int index);
    void on_comboBox_76_currentIndexChanged(int index);
    void on_comboBox_77_currentIndexChanged(int index);
    void on_comboBox_78_currentIndexChanged(int index);
    void on_comboBox_79_currentIndexChanged(int index);
    void on_comboBox_129_currentIndexChanged(int index);
    void on_checkBox_128_stateChanged(int state);
    void on_IP_IPEdit_textEdited(const QString &text);
    void on_Gate_IPEdit_textEdited(const QString &text);
    void on_Admin1_IPEdit_textEdited(const QString &text);
    void on_Admin2_IPEdit_textEdited(const QString &text);
    void on_Admin3_IPEdit_textEdited(const QString &text);
    void on_ServMon_IPEdit_textEdited(const QString &text);
    void on_ServMo2_IPEdit_textEdited(const QString &text);
    void on_ServMo3_IPEdit_textEdited(const QString &text);
    void on_NTPServ_IPEdit_textEdited(const QString &text);
    void on_PBXIPEdit_textEdited(const QString &text);
    void on_ABIPEdit_textEdited(const QString &text);
    void on_PSIPEdit_textEdited(const QString &text);
    void on_RemoteIPEdit_textEdited(const QString &text);

    void on_FileWriteButton_clicked();
    void on_FileReadButton_clicked();
    void on_ABStoreButton_clicked();
    void on_DMRStoreButton_clicked();
    void on_PSStoreButton_clicked();
    void on_AB_tableWidget_itemSelectionChanged();
    void on_DMR_tableWidget_itemSelectionChanged();
    void on_PS_tableWidget_itemSelectionChanged();
    void on_DMRSortNum_clicked();
    void on_DMRSortName_clicked();
    void on_ABExportButton_clicked();
    void on_DMRExportButton_clicked();
    void on_PSExportButton_clicked();
    void on_ABImportButton_clicked();
    void on_DMRImportButton_clicked();
    void on_PSImportButton_clicked();

    void on_NetReadButton_clicked();
    void on_ComReadButton_clicked();
    void on_NetWriteButton_clicked();
    void on_ComWriteButton_clicked();
    void COM_ReadData();
    void COM_Error(QSerialPort::SerialPortError error);
    void readPendingDatagrams();
    void on_PBXPassButton_clicked();

private:
    void setUpTables();
    // The widget of each address field of page 0, with its image offset.
    QList<QPair<QLineEdit *, int>> networkAddressEdits() const;
    void bookToUi(QTableWidget *table, int at, int rows, bool dmr);
    void storeOption(int offset, QComboBox *box, int index);
    void colourAddress(QLineEdit *edit, const QString &text);
    // The address and number fields named in refusals and judged on every path that stores them.
    void attachTypedFields();
    bool keepsTyped(const QLineEdit *edit, int page) const;
    // The fields the image takes from the pages; a refusal names each one in a box under `title`.
    bool imageFieldsAccepted(const QString &title);

    // The three address tables: which image entries, which edit fields.
    struct Book
    {
        QTableWidget *table;
        int at;
        int rows;
        bool dmr;
        QLineEdit *first;   // address, or DMR ID
        QLineEdit *name;
    };
    Book radioBook() const;
    Book dmrBook() const;
    Book consoleBook() const;
    void storeEntry(const Book &book);
    void selectEntry(const Book &book);
    void exportBook(const Book &book);
    void importBook(const Book &book);
    void sortDmr(int (*compare)(const quint8 *, const quint8 *));
    void failBox(const QString &text);
    // Writes the whole file or nothing (an earlier file stays), with a box on failure.
    bool writeWhole(const QString &path, const QByteArray &bytes, bool privateFile);

    // The exchanges.
    void storePacket(int index, const QByteArray &bytes);
    void sendStored(int index);
    bool setUpUdp(const QByteArray &payload);
    void releaseUdp();
    void handlePayload(const quint8 *payload, int length, bool serial);
    void readBlock(const quint8 *payload, int length, bool serial);
    void writeAcknowledged(quint8 status, bool serial);
    QString readResultText() const;
    // A read or a list that failed its check: idle, "ОШИБКА!" and the damaged-data box.
    void damagedData();
    void logWrite(quint64 value, const QString &text);
    // The administrator login: the list answer, the choice and password, the signed blocks.
    void adminListAnswer(const QByteArray &datagram);
    void signWrite(const QStringList &names);
    void sendNetworkWrite(const QByteArray &buffer, quint8 user);
    // A box opened after the signal handler that asks for it has returned.
    void boxLater(QMessageBox::Icon icon, const QString &title, const QString &text,
                  std::function<void()> after = {});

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

    // The link: state (high nibble transport, low nibble step), the packets of the step kept
    // for resending, the serial receive side and the console's address.
    quint8 link_state = 0;
    int receive_count = 0;
    quint8 escape_pending = 0;
    quint8 packet_count = 0;
    quint8 raw_framing = 0;
    static constexpr int kPackets = 9;
    static constexpr int kPacketSize = 1536;
    quint8 packets[kPackets][kPacketSize] = {};
    quint16 packet_length[kPackets] = {};
    PsDeframer deframer{crc_tables, 1288, 4};
    static constexpr int kReadBuffer = 32 + ConfigImage::kSize;
    static constexpr int kBlock = 1280;
    quint8 read_buffer[kReadBuffer] = {};
    int com_port = 0;
    QSerialPort *serial_port = nullptr;
    QUdpSocket *udp_socket = nullptr;
    QHostAddress console_address;
    // Kept from the last accepted administrator list.
    quint8 challenge[32] = {};
    quint8 salts[12][16] = {};
};
