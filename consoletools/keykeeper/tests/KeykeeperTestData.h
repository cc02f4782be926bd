#pragma once

#include "ConsoleSimulator.h"
#include "PasswordBlock.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

namespace KeykeeperTest {

template <typename T> T *child(QWidget &w, const char *name)
{
    return w.findChild<T *>(QString::fromLatin1(name));
}

// Records 1..11 of the process's block.
inline QByteArray blockRecords()
{
    return QByteArray(reinterpret_cast<const char *>(PasswordBlock::instance().bytes() + 64), 704);
}

// Records 1..11 as a console holds them: keys and salts of a pattern, every record whose number
// is not a multiple of `unnamedEvery` named `name` and its number.
inline QByteArray consoleRecords(const QString &name, int unnamedEvery)
{
    QByteArray records;
    for (int n = 1; n <= 11; ++n) {
        QByteArray record;
        for (int i = 0; i < 48; ++i)
            record += char((n * 31 + i * 7) & 0xFF);
        const QString text = n % unnamedEvery ? QStringLiteral("%1 %2").arg(name).arg(n) : QString();
        record += ConsoleSimulator::toCp866(text).leftJustified(16, '\0');
        records += record;
    }
    return records;
}

} // namespace KeykeeperTest
