#include "proto/OIDPrototipe.h"

OIDPrototipe::OIDPrototipe() : m_oid(QLatin1String("")), m_community(QLatin1String("")) {}

bool OIDPrototipe::Is_Valid_Type(quint8 type)
{
    return type <= 15 || (type >= 17 && type <= 21) || (type >= 33 && type <= 38) ||
           (type >= 48 && type <= 51) || (type >= 64 && type <= 66);
}

bool OIDPrototipe::Is_Container_Type(quint8 type)
{
    return type == 4 || type == 11 || (type >= 33 && type <= 38);
}

bool OIDPrototipe::Set_Type(quint8 type)
{
    if (!Is_Valid_Type(type))
        return false;
    m_type = type;
    return true;
}

void OIDPrototipe::Clear()
{
    m_oid = QLatin1String("");
    m_community = QLatin1String("");
    m_key = 0;
    m_tables.clear();
    m_aux.clear();
    m_group = 0;
    m_type = 0;
    m_flag = 0;
}

const OIDPrototipe::TextTable *OIDPrototipe::table(quint32 number) const
{
    auto it = m_tables.constFind(number);
    return it == m_tables.constEnd() ? nullptr : &it.value();
}

void OIDPrototipe::Add_Text(qint64 key, const QString &text)
{
    Add_Sub_Text(key, text, 0);
}

bool OIDPrototipe::Has_Text(qint64 key) const
{
    return Has_Sub_Text(key, 0);
}

QString OIDPrototipe::Get_Text(qint64 key) const
{
    return Get_Sub_Text(key, 0);
}

bool OIDPrototipe::Get_Text_Keys(QList<qint64> &out) const
{
    return Get_Sub_Text_Keys(out, 0);
}

void OIDPrototipe::Remove_Text(qint64 key)
{
    Remove_Sub_Text(key, 0);
}

qint64 OIDPrototipe::First_Key_With_Bits(qint64 mask) const
{
    return First_Sub_Key_With_Bits(mask, 0);
}

void OIDPrototipe::Add_Sub_Text(qint64 key, const QString &text, quint32 table)
{
    m_tables[table].insert(key, text);
}

bool OIDPrototipe::Has_Sub_Text(qint64 key, quint32 number) const
{
    const TextTable *t = table(number);
    return t && t->contains(key);
}

QString OIDPrototipe::Get_Sub_Text(qint64 key, quint32 number) const
{
    const TextTable *t = table(number);
    if (t) {
        auto it = t->constFind(key);
        if (it != t->constEnd())
            return it.value();
    }
    return QLatin1String("");
}

bool OIDPrototipe::Get_Sub_Text_Keys(QList<qint64> &out, quint32 number) const
{
    out.clear();
    if (const TextTable *t = table(number))
        out = t->keys();
    return !out.isEmpty();
}

void OIDPrototipe::Remove_Sub_Text(qint64 key, quint32 number)
{
    auto it = m_tables.find(number);
    if (it != m_tables.end())
        it->remove(key);
}

qint64 OIDPrototipe::First_Sub_Key_With_Bits(qint64 mask, quint32 number) const
{
    if (quint64(m_key) < quint64(mask))
        return -1;
    if (const TextTable *t = table(number)) {
        for (auto it = t->constBegin(); it != t->constEnd(); ++it) {
            if (it.key() & mask)
                return it.key();
        }
    }
    return -1;
}

bool OIDPrototipe::Add_Aux_Value(qint32 id, qint64 value)
{
    if (m_aux.contains(id))
        return false;
    m_aux.insert(id, value);
    return true;
}
