#pragma once

#include <QString>
#include <QtGlobal>

// The console's fixed-width name fields: code page 866, zero-padded, terminated only when
// shorter than the field. A filter keeps only the bytes the console accepts in that field.
enum Cp866Filter : int {
    Cp866AllBytes = 0,      // names: everything
    Cp866SipLogin = 1,      // 0-9 a-z - . _ and A-Z made lower case
    Cp866PhoneNumber = 2,   // as 1, plus "+"
    Cp866DisplayName = 3,   // 0-9 A-Z a-z blank - . and the Cyrillic letters of the code page
};

// The longest field either codec handles; longer lengths are cut to it.
constexpr unsigned kCp866MaxField = 1024;

// Fills `len` bytes at `field` (len capped at 1024): the text is cut to len characters first,
// converted to code page 866, filtered byte by byte (a byte that does not pass is dropped, not
// replaced) and zero-filled to the end. An empty text zeroes the field. Never fails.
void QStrToCP866(const QString &text, quint8 *field, unsigned len, int filter);

// The text of a field: its bytes up to a zero byte or min(len, 1023) bytes, from code page 866.
QString CP866ToQStr(const quint8 *field, unsigned len);
