#pragma once

#include "LevelVariant.h"
#include "proto/StationPrototype.h"
#include "widgets/OneBox.h"

#include <QHostAddress>
#include <QMainWindow>
#include <QMap>
#include <QVector>

#include <optional>

class HeldSpin;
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

protected:
    // A closed window polls no more: its timer stops with it.
    void closeEvent(QCloseEvent *event) override;

private:
    friend class MainWindowTestAccess;

    // Handles one datagram from `sender`, `port`.
    void handleDatagram(const QByteArray &datagram, const QHostAddress &sender, quint16 port);
    void setPollPeriod(int ms);
    QString parameterName(const QString &oid) const;
    void showPacketFault(const QString &text);
    void thresholdClicked(int slot);
    void showThreshold(int slot, const QString &text);
    // The parameter (LevelIndex) that holds the slot's threshold for its type; -1 for none.
    int thresholdParameter(int slot) const;
    // What the station reported for a threshold parameter; empty until a reply held it.
    std::optional<qint64> stationThreshold(int parameter) const;
    // Each slot's editor that the operator has not changed since the last write shows the
    // station's threshold, so that «Установить» untouched writes what the station holds. An
    // editor that cannot show it (a threshold beyond 0..255), or has nothing yet, sends nothing.
    void syncEditors();
    // The write of this parameter is over (set or not): the slot's editor follows the station
    // again.
    void releaseEditor(int parameter);
    // The pending write set nothing (refused or lost): the field shows the station's threshold
    // again instead of the value clicked.
    void dropPendingWrite();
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
    // Which of the threshold parameters (LevelIndex::Threshold1539 onwards) a reply has held.
    bool m_thresholdRead[LevelIndex::Count - LevelIndex::Threshold1539] = {};
    // Whose value each slot's threshold editor holds: none that may be written (nothing read
    // yet, or a threshold it cannot show), the station's (followed while the operator leaves it
    // alone), or the operator's (kept until the write of the slot is over).
    HeldSpin *m_editor[4] = {};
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
    // The first poll sent while the write is pending: answered without the write, it tells that
    // the write was lost.
    quint16 write_poll_id = 0;
    Ui_MainWindow *ui = nullptr;

    QString m_community;
    QStringList m_oids;
    OneBox m_packetBox;
    quint64 m_datagramsRead = 0;
    quint16 m_lastReplyId = 0;
};
