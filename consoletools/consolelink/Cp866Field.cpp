#include "Cp866Field.h"

#include "platform/LegacyText.h"

#include <cstring>

namespace {

bool isDigit(quint8 b) { return b >= '0' && b <= '9'; }
bool isLower(quint8 b) { return b >= 'a' && b <= 'z'; }
bool isUpper(quint8 b) { return b >= 'A' && b <= 'Z'; }

// Whether the byte passes the filter, and what it becomes.
bool pass(int filter, quint8 &b)
{
    switch (filter) {
    case Cp866SipLogin:
    case Cp866PhoneNumber:
        if (isUpper(b)) {
            b = quint8(b + ('a' - 'A'));
            return true;
        }
        return isDigit(b) || isLower(b) || b == '-' || b == '.' || b == '_' ||
               (filter == Cp866PhoneNumber && b == '+');
    case Cp866DisplayName:
        return isDigit(b) || isUpper(b) || isLower(b) || b == ' ' || b == '-' || b == '.' ||
               (b >= 0x80 && b <= 0xAF) || (b >= 0xE0 && b <= 0xF7);
    default:
        return true;
    }
}

} // namespace

void QStrToCP866(const QString &text, quint8 *field, unsigned len, int filter)
{
    const unsigned n = qMin(len, kCp866MaxField);
    const unsigned c = qMin(unsigned(text.size()), n);
    unsigned copied = 0;
    if (c > 0) {
        const QByteArray bytes = LegacyText::encode866(text).left(int(c));
        for (const char ch : bytes) {
            quint8 b = quint8(ch);
            if (pass(filter, b))
                field[copied++] = b;
        }
    }
    std::memset(field + copied, 0, n - copied);
}

QString CP866ToQStr(const quint8 *field, unsigned len)
{
    const unsigned limit = qMin(len, kCp866MaxField - 1);
    unsigned end = 0;
    while (end < limit && field[end] != 0)
        ++end;
    return LegacyText::decode866(QByteArray(reinterpret_cast<const char *>(field), int(end)));
}
