#pragma once

#include <QtGlobal>

// The console's two checksums, table-driven: the reflected CRC-32 of the configuration files
// (polynomial 0xEDB88320, as zlib's) and the CRC-16/XMODEM of the serial frames (polynomial
// 0x1021, most significant bit first, start 0, no final XOR). A window fills its tables once
// at construction.
class CrcTables
{
public:
    void fill();

    // Initial value 0xFFFFFFFF, result complemented.
    quint32 crc32(const quint8 *data, int length) const;
    // One byte into a running CRC-16.
    quint16 crc16Step(quint16 crc, quint8 byte) const
    {
        return quint16((crc << 8) ^ m_crc16[((crc >> 8) ^ byte) & 0xFF]);
    }
    quint16 crc16(quint16 start, const quint8 *data, int length) const;

private:
    quint32 m_crc32[256] = {};
    quint16 m_crc16[256] = {};
};
