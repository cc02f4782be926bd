#pragma once

#include "CrcTables.h"

#include <QByteArray>
#include <QIODevice>
#include <QtGlobal>

// The console's "PS" packets on its two transports.
//
// RS-232, framed: 7E "PS" payload CRC-low CRC-high 7E, the CRC-16/XMODEM over "PS" and the
// payload; inside the frame 65 and 7E go out as 65 65 and 65 7E. Raw framing (every second
// attempt of a step): 7E payload 7E, escaped the same way, without "PS" or CRC.
// UDP: "PS" followed by the payload, no CRC and no escapes.
namespace PsFrame {

constexpr quint8 kDelimiter = 0x7E;
constexpr quint8 kEscape = 0x65;
// CRC-16/XMODEM of "PS": where the CRC of a frame's payload starts.
constexpr quint16 kSignatureCrc = 0x6429;

// Room a frame of `length` payload bytes needs when every byte is escaped.
constexpr int worstCase(int length) { return 2 * (length + 4) + 2; }

// Writes the frame of the payload into `out` (room for worstCase(length)); returns its length.
int build(const CrcTables &crc, const quint8 *payload, int length, bool raw, quint8 *out);
QByteArray build(const CrcTables &crc, const QByteArray &payload, bool raw);

// Frames a payload (at most 1536 bytes) in one buffer and writes it to the port in one write;
// nothing when there is no port.
void writeFrame(QIODevice *port, const CrcTables &crc, const quint8 *payload, int length,
                bool raw);

// The UDP datagram of a payload, and the payload of a datagram (false unless it starts "PS").
QByteArray datagram(const QByteArray &payload);
bool payloadOf(const QByteArray &datagram, QByteArray *payload);

} // namespace PsFrame

// Turns the bytes of a serial line back into payloads, byte by byte, in a fixed buffer. A frame
// whose unescaped bytes would exceed the limit is discarded whole, and the frame after it is
// received normally; a frame under the smallest size, with a wrong signature or CRC, or in the
// framing not expected at the moment its closing 7E arrives is dropped without a word.
class PsDeframer
{
public:
    // The limits of the two tools: consolesetup 1288 and 4, keykeeper 1535 and 2.
    static constexpr int kMaxLimit = 1535;

    PsDeframer(const CrcTables &crc, int limit, int smallest);

    void reset();

    // Feeds bytes; `frame(payload, length)` is called for each accepted payload, which stays
    // valid only during the call. `raw` selects the framing accepted.
    template <typename F> void feed(const quint8 *data, int length, bool raw, F &&frame)
    {
        for (int i = 0; i < length; ++i) {
            const quint8 c = data[i];
            if (m_escape) {
                m_escape = false;
                store(c);
            } else if (c == PsFrame::kDelimiter) {
                int payloadLength = 0;
                const quint8 *payload = end(raw, &payloadLength);
                if (payload)
                    frame(payload, payloadLength);
                m_count = 0;
                m_overflow = false;
            } else if (c == PsFrame::kEscape) {
                m_escape = true;
            } else {
                store(c);
            }
        }
    }

private:
    void store(quint8 c)
    {
        if (m_count < m_limit)
            m_buffer[m_count++] = c;
        else
            m_overflow = true;
    }
    const quint8 *end(bool raw, int *payloadLength) const;

    const CrcTables &m_crc;
    const int m_limit;
    const int m_smallest;
    quint8 m_buffer[kMaxLimit] = {};
    int m_count = 0;
    bool m_escape = false;
    bool m_overflow = false;
};
