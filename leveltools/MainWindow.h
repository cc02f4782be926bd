#pragma once

#include "LevelVariant.h"
#include "proto/StationPrototype.h"
#include "widgets/OneBox.h"

#include <QHostAddress>
#include <QMainWindow>
#include <QMap>
#include <QVector>

class QCPGraph;
class QTimer;
class QUdpSocket;
class Ui_MainWindow;

// The window of a level tool: polls one station's four transceiver slots once a second and
// plots each slot's last 101 levels with its type and, where the tool has them, its threshold.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int HistorySize = 101;
    static constexpr quint16 AgentPort = 161;

    // `arguments` as the process got them: the program, the station's address, its name.
    MainWindow(const LevelVariant &variant, const QStringList &arguments,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    void Update_Slot_Views();

    // For tests and the benchmark: the state the window shows at its next refresh.
    const QVector<quint16> &history(int slot) const { return m_history[slot]; }
    quint8 typeSlot(int slot) const { return type_slot[slot]; }
    quint16 getRequestId() const { return get_request_id; }
    quint16 setRequestId() const { return set_request_id; }
    // The pending threshold write: its parameter, empty when none is pending.
    QString pendingOid() const { return set_oid; }
    quint32 threshold1539() const { return limit_1539; }
    qint32 threshold(int slot) const { return limit_slot[slot]; }
    // As after that many requests: the next one takes the following free id.
    void presetRequestCounter(quint16 count) { request_counter = count; }
    // As if a poll with this id had gone out, the earlier one no longer current.
    void presetGetRequestId(quint16 id) { get_request_id = id; }
    quint16 localPort() const;
    // Datagrams taken from the socket so far, whatever became of them.
    quint64 datagramsRead() const { return m_datagramsRead; }
    // For tests that poll by hand: the window's own period (one second) moved out of their way,
    // so no poll of its own goes out between theirs on a slow machine.
    void setPollPeriod(int ms);
    // The request id the last reply from the station carried, taken or not.
    quint16 lastReplyId() const { return m_lastReplyId; }
    const OneBox &packetBox() const { return m_packetBox; }
    // Handles one datagram as if it had come from `sender`, `port` (the benchmark's way in).
    void handleDatagram(const QByteArray &datagram, const QHostAddress &sender, quint16 port);

public slots:
    void on_pushButton_clicked();
    void MainTimerEvent();
    void SNMPSocketReadyRead();
    void Set_Limit_PSh(QString oid, uchar val);
    void Change_Limit_PSh(uchar num_slot);
    void on_btnLimPSH1_clicked() { thresholdClicked(0); }
    void on_btnLimPSH2_clicked() { thresholdClicked(1); }
    void on_btnLimPSH3_clicked() { thresholdClicked(2); }
    void on_btnLimPSH4_clicked() { thresholdClicked(3); }

private:
    QString parameterName(const QString &oid) const;
    void showPacketFault(const QString &text);
    void thresholdClicked(int slot);
    void showThreshold(int slot, const QString &text);
    quint16 nextRequestId();

    LevelVariant m_variant;
    QCPGraph *graph_limit[4] = {};
    QCPGraph *graph_level[4] = {};
    QHostAddress ip_station;
    QString name_station;
    StationPrototype prototype;
    QMap<QString, uchar> oid_index;
    QVector<quint16> m_history[4];
    quint8 type_slot[4] = {};
    // As the station reports them: slot 1's type-1 threshold is UInteger32, the others INTEGER.
    quint32 limit_1539 = 0;
    quint8 limit_1539_changed = 0;
    qint32 limit_slot[4] = {};
    quint8 limit_slot_changed[4] = {};
    QTimer *main_timer = nullptr;
    int m_pollPeriodMs = 0;
    QUdpSocket *snmp_socket = nullptr;
    // Polls and writes draw their ids from one counter, so the current poll and the pending
    // write never share one; 0 is never used and stands for "none".
    quint16 request_counter = 0;
    quint16 get_request_id = 0; // the current poll's
    quint16 set_request_id = 0; // the pending write's, while `set_oid` names one
    QString set_oid;
    quint8 set_value = 0;
    Ui_MainWindow *ui = nullptr;

    QString m_community;
    QStringList m_oids;
    OneBox m_packetBox;
    quint64 m_datagramsRead = 0;
    quint16 m_lastReplyId = 0;
};
