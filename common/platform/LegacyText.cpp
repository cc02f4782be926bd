#include "platform/LegacyText.h"

#include <QTextCodec>

namespace LegacyText {

QTextCodec *codec1251()
{
    static QTextCodec *const codec = QTextCodec::codecForName("windows-1251");
    Q_ASSERT(codec);
    return codec;
}

QTextCodec *codec866()
{
    static QTextCodec *const codec = QTextCodec::codecForName("IBM866");
    Q_ASSERT(codec);
    return codec;
}

QString decode(const QByteArray &bytes)
{
    return codec1251()->toUnicode(bytes);
}

QByteArray encode(const QString &text)
{
    return codec1251()->fromUnicode(text);
}

QString decode866(const QByteArray &bytes)
{
    return codec866()->toUnicode(bytes);
}

QByteArray encode866(const QString &text)
{
    return codec866()->fromUnicode(text);
}

} // namespace LegacyText
