#include "CrcTables.h"

void CrcTables::fill()
{
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        m_crc32[i] = c;

        quint16 w = quint16(i << 8);
        for (int k = 0; k < 8; ++k)
            w = (w & 0x8000) ? quint16((w << 1) ^ 0x1021) : quint16(w << 1);
        m_crc16[i] = w;
    }
}

quint32 CrcTables::crc32(const quint8 *data, int length) const
{
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 0; i < length; ++i)
        crc = m_crc32[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

quint16 CrcTables::crc16(quint16 start, const quint8 *data, int length) const
{
    quint16 crc = start;
    for (int i = 0; i < length; ++i)
        crc = crc16Step(crc, data[i]);
    return crc;
}
