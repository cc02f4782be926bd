#include "platform/LegacyText.h"

#include <QHash>
#include <QTextCodec>

namespace {

// A single-byte code page as two tables, made once from the codec: the codec opens a converter
// on every call, which costs more than the text itself for the short texts of a datagram.
// Characters outside the page still go through the codec, so their substitution stays the
// codec's own.
class CodePage
{
public:
    explicit CodePage(QTextCodec *codec) : m_codec(codec)
    {
        Q_ASSERT(codec);
        QByteArray all(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        const QString chars = codec->toUnicode(all);
        Q_ASSERT(chars.size() == 256);
        for (int i = 0; i < 256; ++i) {
            m_toUnicode[i] = chars.at(i).unicode();
            if (i >= 0x80)
                m_fromUnicode.insert(m_toUnicode[i], char(i));
        }
        m_emptyText = codec->toUnicode(QByteArray());
        m_emptyBytes = codec->fromUnicode(QString());
    }

    QTextCodec *codec() const { return m_codec; }

    QString decode(const QByteArray &bytes) const
    {
        if (bytes.isEmpty())
            return m_emptyText;
        const int n = bytes.size();
        const uchar *in = reinterpret_cast<const uchar *>(bytes.constData());
        QString text(n, Qt::Uninitialized);
        ushort *out = reinterpret_cast<ushort *>(text.data());
        for (int i = 0; i < n; ++i)
            out[i] = in[i] < 0x80 ? in[i] : m_toUnicode[in[i]];
        return text;
    }

    QByteArray encode(const QString &text) const
    {
        if (text.isEmpty())
            return m_emptyBytes;
        const int n = text.size();
        const QChar *in = text.constData();
        QByteArray bytes(n, Qt::Uninitialized);
        char *out = bytes.data();
        for (int i = 0; i < n; ++i) {
            const ushort c = in[i].unicode();
            if (c < 0x80) {
                out[i] = char(c);
                continue;
            }
            const auto it = m_fromUnicode.constFind(c);
            if (it == m_fromUnicode.constEnd())
                return m_codec->fromUnicode(text);
            out[i] = it.value();
        }
        return bytes;
    }

private:
    QTextCodec *m_codec;
    ushort m_toUnicode[256];
    QHash<ushort, char> m_fromUnicode;
    QString m_emptyText;
    QByteArray m_emptyBytes;
};

const CodePage &page1251()
{
    static const CodePage page(QTextCodec::codecForName("windows-1251"));
    return page;
}

const CodePage &page866()
{
    static const CodePage page(QTextCodec::codecForName("IBM866"));
    return page;
}

} // namespace

namespace LegacyText {

QTextCodec *codec1251()
{
    return page1251().codec();
}

QTextCodec *codec866()
{
    return page866().codec();
}

QString decode(const QByteArray &bytes)
{
    return page1251().decode(bytes);
}

QByteArray encode(const QString &text)
{
    return page1251().encode(text);
}

QString decode866(const QByteArray &bytes)
{
    return page866().decode(bytes);
}

QByteArray encode866(const QString &text)
{
    return page866().encode(text);
}

} // namespace LegacyText
