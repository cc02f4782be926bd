#include "EchoScanner.h"

#include "platform/IcmpEcho.h"

#include <QElapsedTimer>

#include <cerrno>
#include <deque>
#include <memory>
#include <poll.h>
#include <vector>

namespace {

// The time that the budget keeps back from each echo, so that two echoes end one second
// before the next polling round.
constexpr qint64 kReserveMs = 500;

struct Probe
{
    quint32 target = 0;
    quint32 sent = 0;      // echoes sent (or tried) so far
    bool inFlight = false; // the last echo waits for its answer
    bool done = false;
};

struct Deadline
{
    qint64 atMs;
    int probe;
    quint32 echo; // which echo of the probe, counted from 1
};

} // namespace

EchoScanner::EchoScanner(const EchoSettings &settings) : m_settings(settings)
{
    if (m_settings.echoCount == 0)
        m_settings.echoCount = 1;
}

qint64 EchoScanner::echoTimeoutMs() const
{
    return qMax<qint64>(qint64(m_settings.budgetMs) - kReserveMs, 0);
}

QByteArray EchoScanner::payload(quint32 size)
{
    QByteArray bytes(int(size), '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(0x30 + i % 79);
    return bytes;
}

int EchoScanner::scan(const QVector<quint32> &addresses, const AnswerHandler &onAnswer)
{
    const int count = addresses.size();
    if (count == 0)
        return 0;
    const quint32 echoes = m_settings.echoCount;
    const QByteArray data = payload(m_settings.payloadSize);
    const qint64 timeout = echoTimeoutMs();

    // A socket's sequence numbers name probe and echo; a long list takes more sockets.
    const int perSocket = int(65536 / echoes);
    std::vector<std::unique_ptr<IcmpSocket>> sockets;
    for (int first = 0; first < count; first += perSocket) {
        sockets.push_back(std::make_unique<IcmpSocket>());
        if (const int error = sockets.back()->open())
            return error;
    }

    std::vector<Probe> probes(static_cast<size_t>(count));
    std::deque<int> toSend;
    for (int i = 0; i < count; ++i) {
        probes[size_t(i)].target = addresses[i];
        toSend.push_back(i);
    }
    std::deque<Deadline> deadlines; // in order of time: every echo waits equally long
    int active = count;

    QElapsedTimer clock;
    clock.start();
    // No probe outlives its echoes' time-outs, counted from the start of the run.
    const qint64 endMs = qint64(echoes) * timeout;

    auto finish = [&](Probe &p) {
        p.done = true;
        p.inFlight = false;
        --active;
    };
    // The current echo of a probe got no answer: the next one goes out, or the probe is over.
    auto fail = [&](int i) {
        Probe &p = probes[size_t(i)];
        p.inFlight = false;
        if (p.sent < echoes)
            toSend.push_back(i);
        else
            finish(p);
    };
    auto handle = [&](int socketIndex, const IcmpMessage &m) {
        const int i = socketIndex * perSocket + int(m.sequence / echoes);
        const quint32 echo = m.sequence % echoes + 1;
        if (i >= count)
            return;
        Probe &p = probes[size_t(i)];
        if (p.done || echo > p.sent)
            return;
        if (m.kind == IcmpMessage::EchoReply) {
            // An answer to any of its echoes ends the probe; only the target's own counts.
            finish(p);
            if (m.from == p.target)
                onAnswer(p.target);
        } else if (p.inFlight && echo == p.sent && (m.target == 0 || m.target == p.target)) {
            fail(i);
        }
    };

    auto drain = [&] {
        for (size_t s = 0; s < sockets.size(); ++s) {
            IcmpMessage m;
            while (sockets[s]->receive(&m))
                handle(int(s), m);
        }
    };

    bool queueFull = false;
    while (active > 0) {
        qint64 now = clock.elapsed();
        if (now >= endMs)
            break;

        queueFull = false;
        int sentSinceDrain = 0;
        while (!toSend.empty()) {
            // Answers from near hosts come back while the list is still being sent: take them
            // in between so that the receive queue never overflows.
            if (++sentSinceDrain == 64) {
                sentSinceDrain = 0;
                drain();
            }
            const int i = toSend.front();
            Probe &p = probes[size_t(i)];
            const int socketIndex = i / perSocket;
            const auto sequence = quint16((i % perSocket) * int(echoes) + int(p.sent));
            const int error = sockets[size_t(socketIndex)]->sendEcho(p.target, sequence, data);
            if (error == EAGAIN || error == ENOBUFS) {
                queueFull = true;
                break;
            }
            toSend.pop_front();
            ++p.sent;
            if (error) {
                // Not sent at all: that uses up this echo.
                fail(i);
                continue;
            }
            p.inFlight = true;
            deadlines.push_back({clock.elapsed() + timeout, i, p.sent});
        }

        drain();

        now = clock.elapsed();
        while (!deadlines.empty() && deadlines.front().atMs <= now) {
            const Deadline d = deadlines.front();
            deadlines.pop_front();
            const Probe &p = probes[size_t(d.probe)];
            if (!p.done && p.inFlight && p.sent == d.echo)
                fail(d.probe);
        }
        if (active == 0)
            break;
        if (!toSend.empty() && !queueFull)
            continue;

        qint64 wait = endMs - now;
        if (!deadlines.empty())
            wait = qMin(wait, deadlines.front().atMs - now);
        if (queueFull)
            wait = qMin<qint64>(wait, 1); // the kernel signals no room for ENOBUFS: look again
        std::vector<pollfd> fds;
        for (const auto &s : sockets)
            fds.push_back({s->descriptor(), POLLIN, 0});
        ::poll(fds.data(), fds.size(), int(qMax<qint64>(wait, 0)));
    }
    return 0;
}
