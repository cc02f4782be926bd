#pragma once

#include <QByteArray>
#include <QString>

class QTextCodec;

// The suite's 8-bit texts: every byte string that comes from or goes to a station, a file, a blob
// or the database is Windows-1251 (the console device's names are code page 866). The process's
// own locale codec is never changed, so file names and argv stay UTF-8.
namespace LegacyText {
QTextCodec *codec1251();
QTextCodec *codec866();

QString decode(const QByteArray &bytes);
QByteArray encode(const QString &text);

QString decode866(const QByteArray &bytes);
QByteArray encode866(const QString &text);
} // namespace LegacyText
