#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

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
    Framing answers = Framing::Both;
    bool silent = false;
    bool badDigest = false;
    bool refuseWrite = false;

    bool openSerial(QString *slaveName, QString *error);
    void closeSerial();
    bool listenUdp(const QHostAddress &address, QString *error);

    struct Received
    {
        QByteArray payload;
        bool raw;
    };
    const QList<Received> &received() const { return m_received; }
    void clearReceived() { m_received.clear(); }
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
    void frameEnded();
    // The answers to one request, each a payload.
    QList<QByteArray> answer(const QByteArray &payload);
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
