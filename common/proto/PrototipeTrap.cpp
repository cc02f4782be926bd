#include "proto/PrototipeTrap.h"

namespace {
struct EventName
{
    quint32 code;
    const char *text;
};

const EventName eventNames[] = {
    {1, "Вкл. пит"},
    {2, "Откл. пит"},
    {3, "Изм. сост."},
    {32, "Низкий раряд бат."},
};

QString numberedEventWord()
{
    return QStringLiteral("Событие №");
}
} // namespace

void PrototipeTrap::Clear()
{
    *this = PrototipeTrap();
}

void PrototipeTrap::Set_All(qint32 prototypeId, qint32 trapId, quint8 generic, quint8 specific,
                            qint32 number, const QString &text, const QString &description,
                            bool flag)
{
    m_prototypeId = prototypeId;
    m_trapId = trapId;
    m_generic = generic;
    m_specific = specific;
    m_number = number;
    m_text = text;
    m_description = description;
    Set_Flag(flag);
}

bool PrototipeTrap::Is_Code(quint8 generic, quint8 specific) const
{
    return m_generic == generic && m_specific == specific;
}

bool PrototipeTrap::Text_Contains(const QString &part) const
{
    return !m_text.isEmpty() && m_text.contains(part, Qt::CaseSensitive);
}

QString PrototipeTrap::Event_Text(quint32 code)
{
    for (const EventName &e : eventNames) {
        if (e.code == code)
            return QString::fromUtf8(e.text);
    }
    return numberedEventWord() + QString::number(code);
}

qint32 PrototipeTrap::Event_Code(const QString &text)
{
    for (const EventName &e : eventNames) {
        if (text == QString::fromUtf8(e.text))
            return qint32(e.code);
    }
    if (text.contains(numberedEventWord())) {
        QString rest = text;
        rest.remove(numberedEventWord());
        return rest.toInt(); // 0 when the rest is no number
    }
    return -1;
}

QStringList PrototipeTrap::Event_Texts()
{
    QStringList texts;
    for (const EventName &e : eventNames)
        texts << QString::fromUtf8(e.text);
    return texts;
}
