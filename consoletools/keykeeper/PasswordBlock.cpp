#include "PasswordBlock.h"

#include "ConsoleSecrets.h"
#include "CrcTables.h"

#include <QTextCodec>
#include <cstring>

namespace {

const char kMagic[12] = {'k', 'e', 'y', 'k', 'e', 'e', 'p', 'e', 'r', 0, 0, 0};

bool anyByte(const quint8 *p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i])
            return true;
    return false;
}

QTextCodec *ibm866()
{
    return QTextCodec::codecForName("IBM 866");
}

} // namespace

bool PasswordRecord::hasPassword() const
{
    return anyByte(key, 32) || anyByte(salt, 16);
}

bool PasswordRecord::hasName() const
{
    return anyByte(name, 16);
}

PasswordBlock &PasswordBlock::instance()
{
    static PasswordBlock block = {};
    return block;
}

void PasswordBlock::wipe()
{
    ConsoleSecrets::wipe(records, sizeof records);
}

void PasswordBlock::encodeName(const QString &text, quint8 *field16)
{
    const QByteArray bytes = ibm866()->fromUnicode(text.left(16));
    int n = 0;
    while (n < 16 && n < bytes.size() && bytes.at(n) != 0) {
        field16[n] = quint8(bytes.at(n));
        ++n;
    }
    std::memset(field16 + n, 0, size_t(16 - n));
}

QString PasswordBlock::decodeName(const quint8 *field16)
{
    int n = 0;
    while (n < 16 && field16[n] != 0)
        ++n;
    return ibm866()->toUnicode(reinterpret_cast<const char *>(field16), n);
}

QByteArray PasswordBlock::fileBytes(const CrcTables &crc) const
{
    const quint32 sum = crc.crc32(bytes(), kSize);
    QByteArray file(kMagic, 12);
    for (int i = 0; i < 4; ++i)
        file += char(sum >> (8 * i));
    file += QByteArray(reinterpret_cast<const char *>(bytes()), kSize);
    return file;
}

bool PasswordBlock::fromFile(const QByteArray &file, const CrcTables &crc)
{
    if (file.size() < kFileSize || std::memcmp(file.constData(), kMagic, 12) != 0)
        return false;
    const auto *d = reinterpret_cast<const quint8 *>(file.constData());
    const quint32 stored = quint32(d[12]) | quint32(d[13]) << 8 | quint32(d[14]) << 16 |
                           quint32(d[15]) << 24;
    if (crc.crc32(d + 16, kSize) != stored)
        return false;
    std::memcpy(bytes(), d + 16, kSize);
    return true;
}
