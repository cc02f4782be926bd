#pragma once

#include "widgets/OneBox.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

class HeldSpin;
class QAbstractButton;
class QCheckBox;
class QHostAddress;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;
class QUdpSocket;

namespace Ui {
class MainWindow;
}

// powertrim's only window: the transmitter power coefficients of a station's four transceiver
// slots, read, tried live (regulation) and written over the station's own datagrams on UDP
// 3001 to 3004. Everything runs on the GUI thread; the 200 ms pause after each datagram and the
// modal boxes handle events, so handlers nest and each one completes its state before it sends.
class MainWindow : public QMainWindow
{
    Q_OBJECT
    friend class MainWindowTestAccess;

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The command line's address, written into the address field by InitData.
    void setDeviceAddress(const QString &address) { m_deviceAddress = address; }

    // The coefficients of a page by their row name, in wire order: analog minimum, nominal,
    // maximum, digital minimum, nominal, maximum, reduced 1, reduced 2.
    enum Coefficient { A1, A2, A3, D1, D2, D3, D4, D5, CoefficientCount };
    static const Coefficient WireOrder[CoefficientCount];

    static QByteArray Make_Regulation_Packet(quint8 value);

public slots:
    void InitData();
    void bSetP1A1_click();
    void bSetP1A2_click();
    void bSetP1A3_click();
    void bSetP1D1_click();
    void bSetP1D2_click();
    void bSetP1D3_click();
    void bSetP1D4_click();
    void bSetP1D5_click();
    void sliderP1R_valueChanged(int value);
    void spinP1R_valueChanged(int value);
    void bSetDefaultP1_clicked(bool checked);
    void bUpdateP1(bool checked);
    void bWriteP1_clicked(bool checked);
    void bSetP2A1_click();
    void bSetP2A2_click();
    void bSetP2A3_click();
    void bSetP2D1_click();
    void bSetP2D2_click();
    void bSetP2D3_click();
    void bSetP2D4_click();
    void bSetP2D5_click();
    void sliderP2R_valueChanged(int value);
    void spinP2R_valueChanged(int value);
    void bSetDefaultP2_clicked(bool checked);
    void bUpdateP2(bool checked);
    void bWriteP2_clicked(bool checked);
    void bSetP3A1_click();
    void bSetP3A2_click();
    void bSetP3A3_click();
    void bSetP3D1_click();
    void bSetP3D2_click();
    void bSetP3D3_click();
    void bSetP3D4_click();
    void bSetP3D5_click();
    void sliderP3R_valueChanged(int value);
    void spinP3R_valueChanged(int value);
    void bSetDefaultP3_clicked(bool checked);
    void bUpdateP3(bool checked);
    void bWriteP3_clicked(bool checked);
    void bSetP4A1_click();
    void bSetP4A2_click();
    void bSetP4A3_click();
    void bSetP4D1_click();
    void bSetP4D2_click();
    void bSetP4D3_click();
    void bSetP4D4_click();
    void bSetP4D5_click();
    void sliderP4R_valueChanged(int value);
    void spinP4R_valueChanged(int value);
    void bSetDefaultP4_clicked(bool checked);
    void bUpdateP4(bool checked);
    void bWriteP4_clicked(bool checked);
    void bConnect_clicked(bool checked);
    void timeOutEvent();
    void socketReadyRead();
    void socketError(QAbstractSocket::SocketError error);
    void on_chkR1_toggled(bool on);
    void on_chkR2_toggled(bool on);
    void on_chkR3_toggled(bool on);
    void on_chkR4_toggled(bool on);
    void timeOutSetValues();
    void on_tabWidget_currentChanged(int index);

private:
    // The widgets of one slot page, found once by their object names.
    struct Page
    {
        QWidget *tab = nullptr;
        QSpinBox *coefficient[CoefficientCount] = {};
        // Whose value each coefficient's field holds: the slot's as read, the operator's, or
        // none (a stored value outside the field's range).
        HeldSpin *held[CoefficientCount] = {};
        QPushButton *set[CoefficientCount] = {};
        QCheckBox *regulation = nullptr;
        QSlider *slider = nullptr;
        QSpinBox *value = nullptr;
        QPushButton *factory = nullptr;
        QPushButton *read = nullptr;
        QPushButton *write = nullptr;
    };

    void Open_Socket();
    void Close_Socket();
    void releaseRetiredSockets();
    void Busy_Wait(int milliseconds);
    void Send_Datagram(const QByteArray &bytes, const QHostAddress &address, quint16 port);
    void Request_Coefficients(quint16 port, bool tracked);
    void Enable_Slot_Buttons(bool enabled, QAbstractButton *keep);
    void Update_Set_Buttons(int slot, int value);

    QHostAddress deviceAddress() const;
    Page &page(int slot) { return m_pages[slot - 1]; }
    quint8 stored(int slot, int set, Coefficient c) const;
    void store(int slot, int set, Coefficient c, quint8 value);
    QByteArray writeRequest(int slot, quint8 mode) const;
    void makePending(const QByteArray &datagram, quint16 port);
    void cancelPending();
    void classify(const QByteArray &datagram, const QHostAddress &sender, quint16 senderPort);
    void readAnswer(int slot, const QByteArray &datagram);
    void writeEcho(int slot, const QByteArray &datagram);
    QString validationFailure(int slot) const;
    // The fields of a page the slot's stored value cannot be shown in, one line each; the
    // page's note names them.
    QStringList unshownLines(int slot) const;
    void showUnshown(int slot);
    // Shows a set the slot holds (wire order) on its page, every field the slot's again.
    void showSlotSet(int slot, const QByteArray &wireSet);

    void takeRegulationValue(int slot, Coefficient c);
    void regulationMoved(int slot, int value);
    void regulationToggled(int slot, bool on);
    void factoryReset(int slot, bool checked);
    void readSlot(int slot, bool checked);
    void writeSlot(int slot, bool checked);

    // Field order and initial values as the link and the window need them.
    QString m_deviceAddress;
    bool m_guard = false;
    bool m_writePending[4] = {false, false, false, false};
    quint8 m_regulationValue[4] = {127, 127, 127, 127};
    // [slot][current = 0, factory = 1][maximum, nominal, minimum]
    quint8 m_analog[4][2][3];
    // [slot][current = 0, factory = 1][maximum, nominal, minimum, reduced 1, reduced 2]
    quint8 m_digital[4][2][5];
    QUdpSocket *m_socket = nullptr;
    bool m_bound = false;
    quint8 m_lastRegulationValue = 0;
    quint8 m_unansweredTicks = 0;
    QTimer *m_tickTimer = nullptr;
    QTimer *m_pendingTimer = nullptr;
    quint8 m_attempts = 0;
    QByteArray m_pendingDatagram;
    quint16 m_pendingPort = 0;
    quint16 m_regulationTicks = 0;
    Ui::MainWindow *ui = nullptr;

    // Receptions on the stack, and the sockets closed under them: a socket is released only once
    // no reception of it is running (its own signal's frames are still below a nested box).
    int m_receiving = 0;
    QList<QPointer<QUdpSocket>> m_retired;

    Page m_pages[4];
    // The socket error box does not wait for the operator, and shows once at a time.
    OneBox m_socketErrorBox;
};
