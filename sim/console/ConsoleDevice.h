#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;
class QUdpSocket;

// A console's configuration side on its two transports: the master end of a pseudo-terminal
// (the tool opens the slave as its serial port) and UDP. It answers the image read (09 20 with
// 09 21 and 09 22, the image behind its SHA-256) and the serial write (09 30 and 09 31, checked
// against their SHA-256, acknowledged with 09 3F). Framing, escapes and CRC are the simulator's
// own, written from the frame rule, so that a fault shared by the tool's framer and deframer
// cannot hide.
class ConsoleDevice : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kPort = 17476;
    static constexpr int kImageSize = 2304;

    enum class Framing { Both, FramedOnly, RawOnly };

    explicit ConsoleDevice(QObject *parent = nullptr);
    ~ConsoleDevice() override;

    // The image the console holds (2304 bytes).
    QByteArray image;
    // An image as a console on the network holds it: the magic, its own address (the one it
    // answers on, first octet first, at offset 16) and a /24 mask; everything else as it left
    // the factory's zeros.
    static QByteArray imageAt(const QHostAddress &own);
    Framing answers = Framing::Both;
    bool silent = false;
    bool badDigest = false;
    bool refuseWrite = false;
    // The read is answered with its second block only (09 22 without 09 21).
    bool secondBlockOnly = false;
    // Answers the state page requests (D2), if set.
    std::function<QByteArray(const QByteArray &datagram)> otherDatagram;

    bool openSerial(QString *slaveName, QString *error);
    // Sends a payload of the test's own on the serial line, framed or raw.
    void inject(const QByteArray &payload, bool raw) { sendSerial(payload, raw); }
    void closeSerial();
    // The console's users for the network write: 0 = MASTER, 1..11 administrators, each with a
    // salt, the key derived from its password and a name (empty: no administrator there).
    struct User
    {
        QByteArray salt;
        QByteArray key;
        QString name;
    };
    User users[12];
    // Stores the key of a password given as the keyboard's key codes.
    void setPassword(int user, const QByteArray &codes);
    // A user with its name and password; an administrator (1..11) is also a record of the
    // password block, as the console keeps it: key, salt and name.
    void setUser(int user, const QString &name, const QByteArray &codes);
    // Records 1..11 as a password write brings them: the block, and the administrators who may
    // log in from now on (a record without a password lets nobody in), as a console applies it.
    void takePasswordRecords(const QByteArray &records);
    // A fresh administrator list answer (payload F9 ...), as F8 gets it.
    QByteArray adminList();
    static QByteArray deriveKey(const QByteArray &codes, const QByteArray &salt);
    static QByteArray hmacSha256(const QByteArray &key, const QByteArray &message);
    enum class ListAnswer { Good, WrongDigest, Short, Repeated };
    ListAnswer listAnswer = ListAnswer::Good;
    // The password block's records 1..11 (704 bytes), read with FA and written with FC.
    QByteArray passwordRecords = QByteArray(704, '\0');
    bool refusePassword = false;  // FA over UDP answered with a refusal
    bool flipMaskedByte = false;  // one byte of the masked block in FB changed
    bool wrongByte3 = false;      // every UDP answer with byte 3 (payload byte 1) set
    // The key streams of the transfer block, as the console computes them.
    static QByteArray serialStream(const QByteArray &nonce);
    static QByteArray networkStream(const QByteArray &nonce2, const QByteArray &key);

    // The challenge and second nonce of the last administrator list, and the user of the last
    // signed write.
    QByteArray challenge;
    QByteArray nonce2;
    int signedBy = -1;

    bool listenUdp(const QHostAddress &address, QString *error, quint16 port = kPort);
    // Takes over a UDP socket bound elsewhere (e.g. in a device namespace).
    bool adoptUdp(qintptr descriptor, QString *error);

    struct Received
    {
        QByteArray payload;
        bool raw;
        quint16 port; // the sender's UDP port; 0 on the serial line
    };
    const QList<Received> &received() const { return m_received; }
    void clearReceived() { m_received.clear(); }
    // Waits until `count` payloads have arrived in all (each may take up to `ms`); false when
    // they did not.
    bool waitReceived(int count, int ms = 15000);
    // The image of the last accepted write, and the user number of its blocks.
    QByteArray written() const { return m_written; }

    // The simulator's own frame writing (CRC-16/XMODEM bit by bit).
    static QByteArray frame(const QByteArray &payload, bool raw);
    static quint16 crc16(const QByteArray &bytes);

signals:
    void payloadReceived(const QByteArray &payload, bool raw);

private:
    void readSerial();
    void readUdp();
    bool takeUdp(QUdpSocket *socket, bool bound);
    void frameEnded();
    // The answers to one request, each a payload.
    QList<QByteArray> answer(const QByteArray &payload, bool udp);
    QList<QByteArray> passwordAnswer(const QByteArray &payload, bool udp);
    void sendSerial(const QByteArray &payload, bool raw);
    void flushSerial();

    int m_master = -1;
    int m_slave = -1;
    QSocketNotifier *m_notifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QByteArray m_out;
    QUdpSocket *m_udp = nullptr;
    QByteArray m_frame;
    bool m_escape = false;
    QByteArray m_writeBlocks[2];
    QByteArray m_written;
    QList<Received> m_received;
};
