#include "StationRequestBatch.h"

#include <QHostAddress>
#include <QUdpSocket>
#include <QtEndian>

#include <arpa/inet.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr size_t kPerCall = 64; // datagrams per system call

} // namespace

void StationRequestBatch::add(QByteArray request, quint32 address, quint16 port)
{
    m_waiting.push_back({std::move(request), address, port});
}

size_t StationRequestBatch::sendFrom(int descriptor, const std::vector<Request> &batch, size_t from)
{
    size_t sent = from;
    mmsghdr messages[kPerCall];
    iovec parts[kPerCall];
    sockaddr_in targets[kPerCall];
    while (sent < batch.size()) {
        const size_t count = std::min(kPerCall, batch.size() - sent);
        for (size_t i = 0; i < count; ++i) {
            const Request &r = batch[sent + i];
            targets[i] = {};
            targets[i].sin_family = AF_INET;
            targets[i].sin_port = htons(r.port);
            targets[i].sin_addr.s_addr = htonl(qbswap(r.address));
            parts[i] = {const_cast<char *>(r.octets.constData()), size_t(r.octets.size())};
            messages[i] = {};
            messages[i].msg_hdr.msg_name = &targets[i];
            messages[i].msg_hdr.msg_namelen = sizeof targets[i];
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        const int done = ::sendmmsg(descriptor, messages, unsigned(count), MSG_DONTWAIT);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            break;
        sent += size_t(done);
    }
    return sent;
}

void StationRequestBatch::send(QUdpSocket *socket)
{
    if (m_waiting.empty())
        return;
    std::vector<Request> batch;
    batch.swap(m_waiting);
    if (!socket)
        return;
    const int descriptor = int(socket->socketDescriptor());
    const size_t sent = descriptor >= 0 ? sendFrom(descriptor, batch, 0) : 0;
    // What the batch call could not send (the first refused request and those after it) goes
    // one by one through the socket, which reports a failure through its error signal.
    for (size_t i = sent; i < batch.size(); ++i) {
        const Request &r = batch[i];
        socket->writeDatagram(r.octets, QHostAddress(qbswap(r.address)), r.port);
    }
}

int StationRequestBatch::send(int descriptor)
{
    std::vector<Request> batch;
    batch.swap(m_waiting);
    if (descriptor < 0)
        return int(batch.size());
    int leftOut = 0;
    int waits = 0;
    for (size_t sent = 0; sent < batch.size();) {
        sent = sendFrom(descriptor, batch, sent);
        if (sent >= batch.size())
            break;
        // A full send buffer empties within a moment; a refused request is left out.
        if ((errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) && waits < 100) {
            ++waits;
            pollfd writable{descriptor, POLLOUT, 0};
            ::poll(&writable, 1, 10);
            continue;
        }
        ++leftOut;
        ++sent;
        batch.erase(batch.begin(), batch.begin() + qint64(sent));
        sent = 0;
    }
    return leftOut;
}
