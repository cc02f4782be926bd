#pragma once

#include "MainWindow.h"

#include <QUdpSocket>

#include <memory>

// What the level tools' tests and benchmark read and set inside the window: the state it shows
// at its next refresh, its request ids, and a way in for datagrams without the socket.
class MainWindowTestAccess
{
public:
    explicit MainWindowTestAccess(MainWindow &w) : m_w(w) {}

    const QVector<quint16> &history(int slot) const { return m_w.m_history[slot]; }
    quint8 typeSlot(int slot) const { return m_w.type_slot[slot]; }
    quint16 getRequestId() const { return m_w.get_request_id; }
    quint16 setRequestId() const { return m_w.set_request_id; }
    // The pending threshold write: its parameter, empty when none is pending.
    QString pendingOid() const { return m_w.set_oid; }
    quint32 threshold1539() const { return m_w.limit_1539; }
    qint32 threshold(int slot) const { return m_w.limit_slot[slot]; }
    // As after that many requests: the next one takes the following free id.
    void presetRequestCounter(quint16 count) { m_w.request_counter = count; }
    // As if a poll with this id had gone out, the earlier one no longer current.
    void presetGetRequestId(quint16 id) { m_w.get_request_id = id; }
    quint16 localPort() const { return m_w.snmp_socket->localPort(); }
    // Datagrams taken from the socket so far, whatever became of them.
    quint64 datagramsRead() const { return m_w.m_datagramsRead; }
    // For tests that poll by hand: the window's own period (one second) moved out of their way,
    // so no poll of its own goes out between theirs on a slow machine.
    void setPollPeriod(int ms) { m_w.setPollPeriod(ms); }
    // The request id the last reply from the station carried, taken or not.
    quint16 lastReplyId() const { return m_w.m_lastReplyId; }
    const OneBox &packetBox() const { return m_w.m_packetBox; }
    // Handles one datagram as if it had come from `sender`, `port`.
    void handleDatagram(const QByteArray &datagram, const QHostAddress &sender, quint16 port)
    {
        m_w.handleDatagram(datagram, sender, port);
    }

private:
    MainWindow &m_w;
};

inline MainWindowTestAccess at(MainWindow &w)
{
    return MainWindowTestAccess(w);
}
inline MainWindowTestAccess at(MainWindow *w)
{
    return MainWindowTestAccess(*w);
}
inline MainWindowTestAccess at(const std::unique_ptr<MainWindow> &w)
{
    return MainWindowTestAccess(*w);
}
