#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>

class QUdpSocket;

// A console ("ПС") as far as its state text goes: each request "P" "S" D2 seq is answered with
// "P" "S" D3 seq followed by page seq of the state text in code page 866, and by an empty text
// after the last page. The bytes come from the simulator's own table, not from the suite's
// codec, so that a fault that is symmetric in the codec cannot hide.
class ConsoleSimulator : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kPort = 17476;

    explicit ConsoleSimulator(QObject *parent = nullptr);

    void setPages(const QStringList &pages);
    // Answers carry this much added to the request's sequence byte (0: the right one).
    void setSequenceOffset(int offset) { m_sequenceOffset = offset; }
    // Requests are recorded, never answered.
    void setSilent(bool silent) { m_silent = silent; }

    // Listens on the address's console port; false with the reason in *error.
    bool listen(const QHostAddress &address, quint16 port = kPort, QString *error = nullptr);

    // The sequence bytes of the requests received so far, in order.
    QList<int> requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    // The answer to one datagram ("PS" D3 ...), empty when it asks for no state page or the
    // console is silent; the request is recorded either way.
    QByteArray answer(const QByteArray &datagram);

    // Code page 866 from the simulator's own table; characters outside it become '?'.
    static QByteArray toCp866(const QString &text);
    // The way back, up to the first zero byte; bytes outside the table become '?'.
    static QString fromCp866(const QByteArray &bytes);

signals:
    void requestReceived(int sequence);

private:
    void readDatagrams();

    QUdpSocket *m_socket = nullptr;
    QList<QByteArray> m_pages;
    QList<int> m_requests;
    int m_sequenceOffset = 0;
    bool m_silent = false;
};
