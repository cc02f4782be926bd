#pragma once

#include "ConsoleSimulator.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

namespace ConsoleTest {

template <typename T> T *child(QWidget &w, const char *name)
{
    T *found = w.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qWarning("no %s", name);
    return found;
}

// A console image at 10.0.0.5 with the frame's own bytes 7E and 65 in its names and address
// book, and its own address named "Пульт ДНЦ" in the book.
inline QByteArray consoleImage(const QByteArray &ownAddress = QByteArray::fromHex("0a000005"))
{
    QByteArray image(2304, '\0');
    image.replace(0, 10, "PS_KALVIS ");
    image[11] = 1;
    image.replace(12, 4, QByteArray::fromHex("ffffffff"));
    image.replace(16, 4, ownAddress);
    image[76] = 3;
    image[77] = 2;
    image[79] = 3;
    image.replace(130, 2, QByteArray::fromHex("c413"));
    image.replace(256, 4, QByteArray::fromHex("0a000007"));
    image.replace(260, 12, "~e~e~e~e~e~e");
    image.replace(272, 4, ownAddress);
    image.replace(276, 12,
                  ConsoleSimulator::toCp866(QStringLiteral("Пульт ДНЦ")).leftJustified(12, '\0'));
    image[1000] = 0x7E;
    return image;
}

} // namespace ConsoleTest
