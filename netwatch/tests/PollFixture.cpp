#include "PollFixture.h"

#include "TestAddresses.h"
#include "map/StationAddress.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <linux/capability.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace PollFixture {

namespace {

QByteArray tlv(quint8 tag, const QByteArray &content)
{
    QByteArray out(1, char(tag));
    const int n = content.size();
    if (n < 0x80) {
        out.append(char(n));
    } else {
        out.append(char(0x82));
        out.append(char(n >> 8));
        out.append(char(n & 0xFF));
    }
    return out + content;
}

QByteArray integer(qint64 value)
{
    QByteArray content;
    for (int shift = 56; shift >= 0; shift -= 8)
        content.append(char((value >> shift) & 0xFF));
    // The shortest two's complement form.
    while (content.size() > 1 && ((content.at(0) == 0 && !(content.at(1) & 0x80)) ||
                                  (content.at(0) == char(0xFF) && (content.at(1) & 0x80))))
        content.remove(0, 1);
    return tlv(0x02, content);
}

QByteArray oidContent(const QString &oid)
{
    const QStringList parts = oid.split(QLatin1Char('.'));
    QByteArray out(1, char(parts.at(0).toUInt() * 40 + parts.at(1).toUInt()));
    for (int i = 2; i < parts.size(); ++i) {
        quint32 v = parts.at(i).toUInt();
        QByteArray sub(1, char(v & 0x7F));
        while (v >>= 7)
            sub.prepend(char(0x80 | (v & 0x7F)));
        out += sub;
    }
    return out;
}

QString oidText(const QByteArray &content)
{
    if (content.isEmpty())
        return QString();
    QStringList parts{QString::number(quint8(content.at(0)) / 40),
                      QString::number(quint8(content.at(0)) % 40)};
    quint32 v = 0;
    for (int i = 1; i < content.size(); ++i) {
        v = (v << 7) | (quint8(content.at(i)) & 0x7F);
        if (!(quint8(content.at(i)) & 0x80)) {
            parts << QString::number(v);
            v = 0;
        }
    }
    return parts.join(QLatin1Char('.'));
}

// One element at `pos`: its tag, and its content's start and length; false when it does not fit.
bool element(const QByteArray &data, int pos, quint8 *tag, int *start, int *length)
{
    if (pos + 2 > data.size())
        return false;
    *tag = quint8(data.at(pos));
    int n = quint8(data.at(pos + 1));
    int at = pos + 2;
    if (n & 0x80) {
        const int octets = n & 0x7F;
        if (octets < 1 || octets > 2 || at + octets > data.size())
            return false;
        n = 0;
        for (int i = 0; i < octets; ++i)
            n = (n << 8) | quint8(data.at(at++));
    }
    if (at + n > data.size())
        return false;
    *start = at;
    *length = n;
    return true;
}

PrototipePicture picture(int state)
{
    PrototipePicture p;
    const QSize size = pictureSize(state);
    QImage image(size * 2, QImage::Format_ARGB32);
    image.fill(QColor::fromHsv(60 * state, 200, 200));
    p.Set_Image(image);
    p.Set_Width(size.width());
    p.Set_Height(size.height());
    return p;
}

OIDPrototipe parameter(const QString &oid, qint32 group, qint64 key, quint8 flag)
{
    OIDPrototipe p;
    p.Set_OID(oid);
    p.Set_Group(group);
    p.Set_Key(key);
    p.Set_Flag(flag);
    p.Set_Type(1);
    p.Set_Community(Community);
    return p;
}

StationPrototype withPictures(int number)
{
    StationPrototype type;
    type.Set_Type_Number(number);
    type.Set_Name(typeName(number));
    for (int state = 0; state < 5; ++state)
        type.Set_Picture(state, picture(state));
    return type;
}

} // namespace

QString typeName(int type)
{
    switch (type) {
    case Radio:
        return QStringLiteral("РС-46 М");
    case Bare:
        return QStringLiteral("Шлюз без опроса");
    case Single:
        return QStringLiteral("Датчик");
    default:
        return QStringLiteral("Ретранслятор РТ 200");
    }
}

QSize pictureSize(int state)
{
    return QSize(30 + 2 * state, 15 + state);
}

QVector<StationPrototype> stationTypes()
{
    StationPrototype radio = withPictures(Radio);
    radio.Set_Group_Purpose(1, StationPrototype::PurposeState);
    radio.Set_Group_Purpose(2, StationPrototype::PurposeDisplay);
    radio.Set_Group_Purpose(3, StationPrototype::PurposeExtendedState);
    radio.Set_Group_Purpose(4, StationPrototype::PurposeWindow);
    radio.Add_Parameter(parameter(Status, 1, 0x0F, 1));
    radio.Add_Parameter(parameter(AlarmWord, 1, 0x0F, 0));
    OIDPrototipe mode = parameter(Mode, 2, 2, 1); // value texts 0..2
    mode.Add_Text(1, QStringLiteral("основной"));
    mode.Add_Text(2, QStringLiteral("резерв"));
    radio.Add_Parameter(mode);
    radio.Add_Parameter(parameter(Extended, 3, 0xF0, 1));

    StationPrototype bare = withPictures(Bare);
    bare.Set_Group_Purpose(1, StationPrototype::PurposeWindow);
    bare.Add_Parameter(parameter(Status, 1, 0x0F, 1));

    StationPrototype single = withPictures(Single);
    single.Set_Group_Purpose(1, StationPrototype::PurposeState);
    single.Add_Parameter(parameter(Status, 1, 0x0F, 1));

    return {radio, bare, single, withPictures(Ping)};
}

StationPrototype benchType(int number, int states)
{
    StationPrototype type = withPictures(number);
    type.Set_Name(QStringLiteral("Станция %1").arg(number));
    type.Set_Group_Purpose(1, StationPrototype::PurposeState);
    for (int i = 1; i <= states; ++i)
        type.Add_Parameter(parameter(QStringLiteral("1.3.6.1.4.1.98.%1.0").arg(i), 1, 0x0F, 1));
    return type;
}

quint32 word(const QString &address)
{
    return StationAddress::fromText(address);
}

QString gridAddress(int i)
{
    return TestAddresses::address((1 + i) / 256, (1 + i) % 256);
}

QByteArray response(qint32 requestId, const QString &oid, qint64 value, const QString &community,
                    int errorStatus, int errorIndex)
{
    const QByteArray binding = tlv(0x30, tlv(0x06, oidContent(oid)) + integer(value));
    const QByteArray pdu = tlv(0xA2, integer(requestId) + integer(errorStatus) +
                                         integer(errorIndex) + tlv(0x30, binding));
    return tlv(0x30, integer(1) + tlv(0x04, community.toLatin1()) + pdu);
}

bool requestId(const QByteArray &request, qint32 *id, QString *oid, QString *community)
{
    quint8 tag = 0;
    int start = 0, length = 0;
    if (!element(request, 0, &tag, &start, &length) || tag != 0x30)
        return false;
    int pos = start;
    for (int skip = 0; skip < 2; ++skip) { // version, community
        if (!element(request, pos, &tag, &start, &length))
            return false;
        if (skip == 1 && community)
            *community = QString::fromLatin1(request.mid(start, length));
        pos = start + length;
    }
    if (!element(request, pos, &tag, &start, &length) || tag != 0xA0)
        return false;
    if (!element(request, start, &tag, &start, &length) || tag != 0x02)
        return false;
    // Two's complement, sign-extended from the first octet.
    quint64 v = (length > 0 && (request.at(start) & 0x80)) ? ~quint64(0) : 0;
    for (int i = 0; i < length; ++i)
        v = (v << 8) | quint8(request.at(start + i));
    *id = qint32(quint32(v));
    pos = start + length;
    for (int skip = 0; skip < 2; ++skip) { // error-status, error-index
        if (!element(request, pos, &tag, &start, &length))
            return false;
        pos = start + length;
    }
    // The binding list, its first binding and that binding's name.
    if (oid && element(request, pos, &tag, &start, &length) &&
        element(request, start, &tag, &start, &length) &&
        element(request, start, &tag, &start, &length) && tag == 0x06)
        *oid = oidText(request.mid(start, length));
    return true;
}

QByteArray getRequest(qint32 requestId, const QString &oid, const QString &community)
{
    const QByteArray binding = tlv(0x30, tlv(0x06, oidContent(oid)) + tlv(0x05, QByteArray()));
    const QByteArray pdu =
        tlv(0xA0, integer(requestId) + integer(0) + integer(0) + tlv(0x30, binding));
    return tlv(0x30, integer(1) + tlv(0x04, community.toLatin1()) + pdu);
}

bool floorRound(const QStringList &addresses, const QStringList &oids, int bufferAsk, int quietMs,
                FloorRound *out, QString *error)
{
    *out = FloorRound();
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = QStringLiteral("no UDP socket: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferAsk, sizeof bufferAsk);
    socklen_t length = sizeof out->buffer;
    ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &out->buffer, &length);

    // Every OID's request made once; the request-id is the OID's place, as the floor matches
    // replies by their sender alone.
    QVector<QByteArray> requests;
    for (int i = 0; i < oids.size(); ++i)
        requests << getRequest(i + 1, oids.at(i));
    QVector<sockaddr_in> to(addresses.size());
    QHash<quint32, int> station; // by address, in network order
    for (int i = 0; i < addresses.size(); ++i) {
        to[i] = sockaddr_in{};
        to[i].sin_family = AF_INET;
        to[i].sin_port = htons(161);
        if (::inet_pton(AF_INET, addresses.at(i).toLatin1().constData(), &to[i].sin_addr) != 1) {
            ::close(fd);
            *error = QStringLiteral("no IPv4 address: %1").arg(addresses.at(i));
            return false;
        }
        station.insert(to[i].sin_addr.s_addr, i);
    }
    QVector<int> asked(addresses.size(), 0);
    const auto send = [&](int i) {
        const QByteArray &r = requests.at(asked[i]++);
        ::sendto(fd, r.constData(), size_t(r.size()), 0,
                 reinterpret_cast<const sockaddr *>(&to.at(i)), sizeof(sockaddr_in));
    };
    QElapsedTimer clock;
    clock.start();
    qint64 lastReplyNs = 0;
    const auto takeReplies = [&] {
        char reply[65536];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        while (::recvfrom(fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr *>(&from),
                          &fromLength) >= 0) {
            fromLength = sizeof from;
            const int i = station.value(from.sin_addr.s_addr, -1);
            if (i < 0)
                continue;
            ++out->values;
            lastReplyNs = clock.nsecsElapsed();
            if (asked.at(i) < requests.size())
                send(i);
        }
    };
    // The replies that are in are taken between sends: the answers to the first requests would
    // overrun the buffer while a big map is still being asked.
    for (int i = 0; i < addresses.size(); ++i) {
        send(i);
        if (i % 16 == 15)
            takeReplies();
    }
    const qint64 wanted = qint64(addresses.size()) * requests.size();
    while (out->values < wanted) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0) {
            if (clock.nsecsElapsed() - lastReplyNs > qint64(quietMs) * 1000000)
                break;
            continue;
        }
        takeReplies();
    }
    out->lastReplyMs = lastReplyNs / 1e6;
    ::close(fd);
    return true;
}

bool dropRealTimeRight()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    const unsigned bit = 1u << (CAP_SYS_NICE % 32);
    data[CAP_SYS_NICE / 32].effective &= ~bit;
    data[CAP_SYS_NICE / 32].permitted &= ~bit;
    data[CAP_SYS_NICE / 32].inheritable &= ~bit;
    if (::syscall(SYS_capset, &header, data) != 0)
        return false;
    rlimit none{0, 0};
    if (::setrlimit(RLIMIT_RTPRIO, &none) != 0)
        return false;
    sched_param priority{};
    priority.sched_priority = 1;
    return ::sched_setscheduler(0, SCHED_FIFO, &priority) != 0;
}

bool keepOnTime(qint64 pid)
{
    if (pid <= 0)
        return false;
    const QStringList threads =
        QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    bool all = !threads.isEmpty();
    for (const QString &thread : threads)
        all = ::setpriority(PRIO_PROCESS, id_t(thread.toInt()), -10) == 0 && all;
    return all;
}

bool stopFor(int ms)
{
    const pid_t self = ::getpid();
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // Only what is safe in the child of a process with threads.
        ::kill(self, SIGSTOP);
        timespec pause{ms / 1000, (ms % 1000) * 1000000L};
        while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
        ::kill(self, SIGCONT);
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool runEventsUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(1);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

bool runEventsWhileProgress(const std::function<bool()> &done,
                            const std::function<qint64()> &progress, int stalledMs)
{
    qint64 last = progress();
    QElapsedTimer still;
    still.start();
    return runEventsUntil(
               [&] {
                   if (done())
                       return true;
                   const qint64 now = progress();
                   if (now != last) {
                       last = now;
                       still.restart();
                   }
                   return still.elapsed() >= stalledMs;
               },
               24 * 3600000) &&
           done();
}

} // namespace PollFixture
