#pragma once

#include <QByteArray>

#include <vector>

class QUdpSocket;

// The requests a round has made while working off a batch of replies, sent together in one
// system call when the batch is done. On a loaded machine each send is a trip into the system
// that costs as much as the whole handling of a reply; sent together, a batch of replies pays
// for one. Each request still goes out only after its station's previous reply was taken.
class StationRequestBatch
{
public:
    // `address` has its first octet in the lowest byte, as the map holds addresses.
    void add(QByteArray request, quint32 address, quint16 port);
    bool empty() const { return m_waiting.empty(); }
    size_t size() const { return m_waiting.size(); }

    // Sends what waits through `socket`'s descriptor. A request the system refuses is sent again
    // through the socket itself, so that its failure reaches the socket's error signal as any
    // other send's would.
    void send(QUdpSocket *socket);
    // Sends what waits through the socket `descriptor` alone, from any thread: a full send
    // buffer is waited for a moment, a request the system refuses is left out (its question is
    // asked again as any unanswered one). Returns how many were left out.
    int send(int descriptor);
    // Forgets what waits (its socket is being replaced: the answers could not be taken).
    void clear() { m_waiting.clear(); }

private:
    struct Request
    {
        QByteArray octets;
        quint32 address;
        quint16 port;
    };
    std::vector<Request> m_waiting;

    // Sends the requests of `batch` from `from` on through `descriptor`, as far as the system
    // takes them; returns how far it came.
    static size_t sendFrom(int descriptor, const std::vector<Request> &batch, size_t from);
};
