#include "proto/StationPrototype.h"

#include <algorithm>
#include <cstring>
#include <utility>

StationPrototype::StationPrototype() : m_name(QLatin1String("")) {}

StationPrototype::~StationPrototype() = default;

void StationPrototype::Clear()
{
    const qint32 number = m_typeNumber;
    const QString codec = m_codec;
    *this = StationPrototype();
    m_typeNumber = number;
    m_codec = codec;
}

void StationPrototype::Add_Parameter(const OIDPrototipe &parameter)
{
    m_parameters.push_back(parameter);
}

bool StationPrototype::Get_Parameters(QVector<OIDPrototipe> &out) const
{
    if (m_parameters.empty())
        return false;
    out = Get_Parameters();
    return true;
}

QVector<OIDPrototipe> StationPrototype::Get_Parameters() const
{
    QVector<OIDPrototipe> all;
    all.reserve(int(m_parameters.size()));
    for (const OIDPrototipe &p : m_parameters)
        all.append(p);
    return all;
}

bool StationPrototype::Has_Parameter(const QString &oid) const
{
    return std::any_of(m_parameters.begin(), m_parameters.end(),
                       [&](const OIDPrototipe &p) { return p.Get_OID() == oid; });
}

OIDPrototipe *StationPrototype::Find_Parameter(const QString &oid)
{
    return const_cast<OIDPrototipe *>(std::as_const(*this).Find_Parameter(oid));
}

namespace {
// The OIDs of a type share a long prefix and differ near the end (often in the arc before a
// last ".0"), so they are compared from the end backwards.
bool sameOid(const QString &own, const QChar *text, qsizetype size)
{
    if (own.size() != size)
        return false;
    const QChar *mine = own.constData();
    for (qsizetype k = size - 1; k >= 0; --k) {
        if (mine[k] != text[k])
            return false;
    }
    return true;
}
} // namespace

const OIDPrototipe *StationPrototype::Find_Parameter(const QString &oid) const
{
    return Find_Parameter(QStringView(oid));
}

const OIDPrototipe *StationPrototype::Find_Parameter(QStringView oid) const
{
    // Looked up for every binding of every reply.
    const qsizetype size = oid.size();
    const QChar *text = oid.data();
    for (const OIDPrototipe &p : m_parameters) {
        if (sameOid(p.Get_OID(), text, size))
            return &p;
    }
    return nullptr;
}

OIDPrototipe StationPrototype::Copy_Parameter(const QString &oid) const
{
    if (m_parameters.empty())
        return OIDPrototipe();
    auto it = std::find_if(m_parameters.begin(), m_parameters.end(),
                           [&](const OIDPrototipe &p) { return p.Get_OID() == oid; });
    return it == m_parameters.end() ? m_parameters.front() : *it;
}

void StationPrototype::Remove_Parameter(const QString &oid)
{
    auto it = std::find_if(m_parameters.begin(), m_parameters.end(),
                           [&](const OIDPrototipe &p) { return p.Get_OID() == oid; });
    if (it != m_parameters.end())
        m_parameters.erase(it);
}

void StationPrototype::Remove_Parameter_At(quint8 index)
{
    if (index < m_parameters.size())
        m_parameters.erase(m_parameters.begin() + index);
}

void StationPrototype::Remove_Parameters_Of_Group(quint8 group)
{
    m_parameters.erase(
        std::remove_if(m_parameters.begin(), m_parameters.end(),
                       [&](const OIDPrototipe &p) { return p.Get_Group() == group; }),
        m_parameters.end());
}

bool StationPrototype::Swap_Parameters(const QString &oid1, const QString &oid2)
{
    const size_t none = m_parameters.size();
    size_t first = none;
    size_t second = none;
    for (size_t i = 0; i < m_parameters.size() && (first == none || second == none); ++i) {
        const QString oid = m_parameters[i].Get_OID();
        if (first == none && oid == oid1)
            first = i;
        if (second == none && oid == oid2)
            second = i;
    }
    if (first == none || second == none)
        return false;
    std::swap(m_parameters[first], m_parameters[second]);
    return true;
}

bool StationPrototype::Parameters_Of_Group(quint8 group, QVector<OIDPrototipe> &out) const
{
    out.clear();
    for (const OIDPrototipe &p : m_parameters) {
        if (p.Get_Group() == group)
            out.append(p);
    }
    return !out.isEmpty();
}

void StationPrototype::Parameters_Of_Purpose(quint8 purpose, QVector<OIDPrototipe> &out) const
{
    out.clear();
    QVector<OIDPrototipe> ofGroup;
    for (qint32 id : Group_Keys_Of_Purpose(purpose)) {
        Parameters_Of_Group(quint8(id), ofGroup);
        out += ofGroup;
    }
}

QString StationPrototype::Get_Group_Name(qint32 id) const
{
    auto it = m_groupNames.constFind(id);
    return it == m_groupNames.constEnd() ? QString(QLatin1String("")) : it.value();
}

QString StationPrototype::Get_Group_Note(qint32 id) const
{
    auto it = m_groupNotes.constFind(id);
    return it == m_groupNotes.constEnd() ? QString(QLatin1String("")) : it.value();
}

QList<qint32> StationPrototype::Group_Keys_Of_Purpose(qint32 purpose) const
{
    QList<qint32> ids;
    for (auto it = m_groupPurposes.constBegin(); it != m_groupPurposes.constEnd(); ++it) {
        if (it.value() == purpose)
            ids.append(it.key());
    }
    return ids;
}

bool StationPrototype::Set_Picture(qint32 index, const PrototipePicture &picture)
{
    m_pictures[index] = picture;
    return true;
}

void StationPrototype::Get_Traps(QVector<PrototipeTrap> &out) const
{
    out.clear();
    out.reserve(int(m_traps.size()));
    for (const PrototipeTrap &t : m_traps)
        out.append(t);
}

PrototipeTrap *StationPrototype::Get_Trap(qint32 index)
{
    if (index < 0 || size_t(index) >= m_traps.size())
        return nullptr;
    return &m_traps[size_t(index)];
}

bool StationPrototype::Has_Trap(quint8 generic, quint8 specific) const
{
    return std::any_of(m_traps.begin(), m_traps.end(),
                       [&](const PrototipeTrap &t) { return t.Is_Code(generic, specific); });
}

PrototipeTrap *StationPrototype::Find_Trap(quint8 generic, quint8 specific)
{
    auto it = std::find_if(m_traps.begin(), m_traps.end(),
                           [&](const PrototipeTrap &t) { return t.Is_Code(generic, specific); });
    return it == m_traps.end() ? nullptr : &*it;
}

bool StationPrototype::Traps_With_Number(QVector<PrototipeTrap> &out, qint32 number) const
{
    out.clear();
    for (const PrototipeTrap &t : m_traps) {
        if (t.Get_Number() == number)
            out.append(t);
    }
    return !out.isEmpty();
}

bool StationPrototype::Traps_With_Text(QVector<PrototipeTrap> &out, const QString &text) const
{
    out.clear();
    for (const PrototipeTrap &t : m_traps) {
        if (t.Text_Contains(text))
            out.append(t);
    }
    return !out.isEmpty();
}

void StationPrototype::Remove_Trap(quint8 generic, quint8 specific)
{
    auto it = std::find_if(m_traps.begin(), m_traps.end(),
                           [&](const PrototipeTrap &t) { return t.Is_Code(generic, specific); });
    if (it != m_traps.end())
        m_traps.erase(it);
}

void StationPrototype::Remove_Trap_At(qint32 index)
{
    if (index >= 0 && size_t(index) < m_traps.size())
        m_traps.erase(m_traps.begin() + index);
}

QVector<PrototipeMenuItem *> StationPrototype::Get_Menu_Items()
{
    QVector<PrototipeMenuItem *> items;
    for (PrototipeMenuItem &m : m_menuItems)
        items.append(&m);
    return items;
}

QVector<PrototipeMenuItem *> StationPrototype::Menu_Items_Of_Kind(qint32 kind)
{
    QVector<PrototipeMenuItem *> items;
    for (PrototipeMenuItem &m : m_menuItems) {
        if (m.Get_Kind() == kind)
            items.append(&m);
    }
    return items;
}

void StationPrototype::Remove_Menu_Item_At(qint32 index)
{
    if (index >= 0 && size_t(index) < m_menuItems.size())
        m_menuItems.erase(m_menuItems.begin() + index);
}
