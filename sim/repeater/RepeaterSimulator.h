#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QUdpSocket;

// A repeater as far as its configuration goes. It holds one 52-byte configuration, answers a
// read request (80 88 id) with it (kind 88) and takes a write request (80 89 id + 48 bytes) by
// storing it and answering the same way; answers go to the sender's address on port 4000 and
// carry the request's id. Its bytes come from its own small writer and reader, never from
// relaysetup's codec, so that a fault that is symmetric in the codec cannot hide.
class RepeaterSimulator : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kPort = 4000;
    static constexpr int kSize = 52;

    enum class Mode {
        Normal,
        Silent,    // records requests, answers none
        Late,      // answers after lateDelay() ms
        WrongKind, // answers with kind 89
        Short,     // answers with the first 51 bytes only
        Foreign,   // answers from the foreign socket's address
    };

    struct Capture
    {
        QHostAddress from;
        quint16 port = 0;
        QByteArray bytes;
    };

    explicit RepeaterSimulator(QObject *parent = nullptr);

    // Listens on the address's repeater port; false with the reason in *error.
    bool listen(const QHostAddress &address, quint16 port = kPort, QString *error = nullptr);
    // Takes a UDP socket that is already bound (for example in another network namespace).
    bool adopt(qintptr descriptor, QString *error = nullptr);
    // The socket that Foreign answers leave from: bound here or adopted.
    bool listenForeign(const QHostAddress &address, QString *error = nullptr);
    bool adoptForeign(qintptr descriptor, QString *error = nullptr);

    void setMode(Mode mode) { m_mode = mode; }
    Mode mode() const { return m_mode; }
    void setLateDelay(int ms) { m_lateMs = ms; }
    int lateDelay() const { return m_lateMs; }
    // As a repeater on the network: once the configuration it holds names another own address
    // than the one it listens on (a write gave it one), it answers nothing more there. The
    // write that moves it is still answered, as a repeater answers before it takes the new
    // settings.
    void setFollowsAddress(bool follows) { m_followsAddress = follows; }
    // False once it has moved off the address it listens on.
    bool onItsAddress() const;

    // The stored configuration, kind 88, with the id of the last answer.
    QByteArray configuration() const { return m_config; }
    // Replaces the configuration; only the first kSize bytes count, a shorter one is refused.
    bool setConfiguration(const QByteArray &bytes);

    // The simulator's own writer and reader: little-endian numbers, addresses a.b.c.d as the
    // bytes d, c, b, a. Reads outside the configuration give 0.
    void setNumber(int offset, int width, quint32 value);
    quint32 number(int offset, int width) const;
    void setAddress(int offset, const QString &dotted);
    QString address(int offset) const;

    // A configuration unlike relaysetup's defaults in every field.
    static QByteArray sampleConfiguration();

    const QList<Capture> &captured() const { return m_captured; }
    void clearCaptured() { m_captured.clear(); }
    int answersSent() const { return m_answers; }

signals:
    void requestReceived(const RepeaterSimulator::Capture &capture);
    void answered(const QByteArray &bytes);

private:
    bool take(QUdpSocket *&slot, qintptr descriptor, QString *error);
    bool bindSlot(QUdpSocket *&slot, const QHostAddress &address, quint16 port, QString *error);
    void readDatagrams();
    void answer(const QHostAddress &to, quint16 id);

    QUdpSocket *m_socket = nullptr;
    QUdpSocket *m_foreign = nullptr;
    QByteArray m_config;
    Mode m_mode = Mode::Normal;
    int m_lateMs = 200;
    bool m_followsAddress = false;
    QList<Capture> m_captured;
    int m_answers = 0;
};

Q_DECLARE_METATYPE(RepeaterSimulator::Capture)
