#include "PsFrame.h"

namespace {

int put(quint8 *out, int at, quint8 b)
{
    if (b == PsFrame::kDelimiter || b == PsFrame::kEscape)
        out[at++] = PsFrame::kEscape;
    out[at++] = b;
    return at;
}

} // namespace

int PsFrame::build(const CrcTables &crc, const quint8 *payload, int length, bool raw,
                   quint8 *out)
{
    int at = 0;
    out[at++] = kDelimiter;
    quint16 sum = kSignatureCrc;
    if (!raw) {
        out[at++] = 'P';
        out[at++] = 'S';
    }
    for (int i = 0; i < length; ++i) {
        sum = crc.crc16Step(sum, payload[i]);
        at = put(out, at, payload[i]);
    }
    if (!raw) {
        at = put(out, at, quint8(sum));
        at = put(out, at, quint8(sum >> 8));
    }
    out[at++] = kDelimiter;
    return at;
}

QByteArray PsFrame::build(const CrcTables &crc, const QByteArray &payload, bool raw)
{
    QByteArray frame(worstCase(payload.size()), '\0');
    const int n = build(crc, reinterpret_cast<const quint8 *>(payload.constData()),
                        payload.size(), raw, reinterpret_cast<quint8 *>(frame.data()));
    frame.truncate(n);
    return frame;
}

void PsFrame::writeFrame(QIODevice *port, const CrcTables &crc, const quint8 *payload,
                         int length, bool raw)
{
    constexpr int kLongest = 1536;
    static quint8 frame[worstCase(kLongest)];
    const int n = build(crc, payload, qBound(0, length, kLongest), raw, frame);
    if (port)
        port->write(reinterpret_cast<const char *>(frame), n);
}

QByteArray PsFrame::datagram(const QByteArray &payload)
{
    return QByteArray("PS", 2) + payload;
}

bool PsFrame::payloadOf(const QByteArray &datagram, QByteArray *payload)
{
    if (datagram.size() < 2 || datagram[0] != 'P' || datagram[1] != 'S')
        return false;
    *payload = datagram.mid(2);
    return true;
}

PsDeframer::PsDeframer(const CrcTables &crc, int limit, int smallest)
    : m_crc(crc), m_limit(qBound(1, limit, kMaxLimit)), m_smallest(smallest)
{
}

void PsDeframer::reset()
{
    m_count = 0;
    m_escape = false;
    m_overflow = false;
}

const quint8 *PsDeframer::end(bool raw, int *payloadLength) const
{
    if (m_overflow || m_count < m_smallest)
        return nullptr;
    if (raw) {
        *payloadLength = m_count;
        return m_buffer;
    }
    if (m_count < 4 || m_buffer[0] != 'P' || m_buffer[1] != 'S')
        return nullptr;
    const quint16 sum = m_crc.crc16(0, m_buffer, m_count - 2);
    if (sum != quint16(m_buffer[m_count - 2] | m_buffer[m_count - 1] << 8))
        return nullptr;
    *payloadLength = m_count - 4;
    return m_buffer + 2;
}
