#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QObject>

class QUdpSocket;

// One station's power control: four transceiver slots, slot n on UDP port 3000 + n of one
// address. Each slot answers from its own port, from its own byte templates: a read request
// (80 8A 00) with its current and factory sets, a regulation (80 8A 01 v) with an echo, a write
// (80 8A 02 mode + 8 bytes) by holding the set and echoing it. The variants a client must
// survive are switched on one by one; every datagram received is captured with its time and
// source port. The bytes are the simulator's own, never powertrim's, so that a fault that is
// symmetric in both cannot hide.
class PowerStation : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kFirstPort = 3001;
    static constexpr int kSlots = 4;
    static constexpr int kSetSize = 8;

    enum class RegulationEcho { Right, Wrong, None };
    enum class WriteEcho { Held, Altered, None };
    // Where answers leave from: the slot's own port, port 3005 of the station's address, or the
    // slot's port on another address (listenOther).
    enum class Source { SlotPort, Port3005, OtherAddress };

    struct Capture
    {
        qint64 msecs = 0; // when it arrived (the kernel's stamp), since the station listens
        int slot = 0;     // 1 to 4
        QHostAddress from;
        quint16 sourcePort = 0;
        QByteArray bytes;
    };

    explicit PowerStation(QObject *parent = nullptr);

    // Binds ports 3001 to 3004 (and 3005, for answers from there) of the address; false with
    // the reason in *error.
    bool listen(const QHostAddress &address, QString *error = nullptr);
    // Binds port 3001 of a second address, for answers from another address.
    bool listenOther(const QHostAddress &address, QString *error = nullptr);
    QHostAddress address() const { return m_address; }

    // Sets in wire order (8 bytes); a set of another size is refused.
    bool setCurrent(int slot, const QByteArray &set);
    bool setFactory(int slot, const QByteArray &set);
    QByteArray current(int slot) const;
    QByteArray factory(int slot) const;

    // A silent slot captures but answers nothing.
    void setSilent(int slot, bool silent);
    void setRegulationEcho(RegulationEcho echo) { m_regulationEcho = echo; }
    void setWriteEcho(WriteEcho echo) { m_writeEcho = echo; }
    void setSource(Source source) { m_source = source; }
    // Read answers cut or padded (with zeros) to this length; 19 is right.
    void setReadAnswerLength(int length) { m_readLength = length; }

    // The read answer slot n would give now.
    QByteArray readAnswer(int slot) const;
    // Sends any bytes from one of the station's ports (3001 to 3005), or from port 3001 of the
    // other address, to a client; false when that socket is not bound.
    bool sendFrom(quint16 sourcePort, const QByteArray &bytes, const QHostAddress &to,
                  quint16 toPort, bool fromOther = false);

    const QList<Capture> &captured() const { return m_captured; }
    void clearCaptured() { m_captured.clear(); }
    // The captures of one command byte (0 read, 1 regulation, 2 write), in order.
    QList<Capture> capturedCommand(int command) const;

signals:
    void received(const PowerStation::Capture &capture);

private:
    void readDatagrams(int index);
    qint64 arrival(QUdpSocket *socket) const;
    void answer(int slot, const QByteArray &request, const QHostAddress &to, quint16 toPort);
    void reply(int slot, const QByteArray &bytes, const QHostAddress &to, quint16 toPort);
    static QByteArray header(quint8 command);

    QHostAddress m_address;
    QUdpSocket *m_sockets[kSlots + 1] = {}; // 3001..3004, then 3005
    QUdpSocket *m_other = nullptr;
    QByteArray m_current[kSlots];
    QByteArray m_factory[kSlots];
    bool m_silent[kSlots] = {false, false, false, false};
    RegulationEcho m_regulationEcho = RegulationEcho::Right;
    WriteEcho m_writeEcho = WriteEcho::Held;
    Source m_source = Source::SlotPort;
    int m_readLength = 19;
    QElapsedTimer m_clock;
    QList<Capture> m_captured;
};

Q_DECLARE_METATYPE(PowerStation::Capture)
