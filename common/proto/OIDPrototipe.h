#pragma once

#include <QList>
#include <QMap>
#include <QString>

// One SNMP parameter of a station type. Text table 0 belongs to the parameter itself: its value
// texts under keys 0..key and its attributes under key + n. Tables 1, 2, ... describe the
// elements of container parameters. Lookups never fail: an absent table or key reads as empty.
class OIDPrototipe
{
public:
    using TextTable = QMap<qint64, QString>;

    OIDPrototipe();

    void Set_OID(const QString &oid) { m_oid = oid; }
    const QString &Get_OID() const { return m_oid; }
    void Set_Key(qint64 key) { m_key = key; }
    qint64 Get_Key() const { return m_key; }
    void Set_Group(qint32 group) { m_group = group; }
    qint32 Get_Group() const { return m_group; }
    // Keeps only the codes the SNMP message knows (0-15, 17-21, 33-38, 48-51, 64-66); any other
    // code is refused with false and the stored one stays.
    bool Set_Type(quint8 type);
    quint8 Get_Type() const { return m_type; }
    static bool Is_Valid_Type(quint8 type);
    // Container kinds: their elements live in the further text tables.
    static bool Is_Container_Type(quint8 type);
    void Set_Flag(quint8 flag) { m_flag = flag; }
    quint8 Get_Flag() const { return m_flag; }
    void Set_Community(const QString &community) { m_community = community; }
    QString Get_Community() const { return m_community; }
    void Set_Note(const QString &note) { m_note = note; }
    QString Get_Note() const { return m_note; }

    // OID, community, key, group, type, flag, text tables and aux values back to new; the note
    // stays.
    void Clear();

    void Add_Text(qint64 key, const QString &text);
    bool Has_Text(qint64 key) const;
    QString Get_Text(qint64 key) const;
    bool Get_Text_Keys(QList<qint64> &out) const;
    void Remove_Text(qint64 key);
    qint64 First_Key_With_Bits(qint64 mask) const;

    void Add_Sub_Text(qint64 key, const QString &text, quint32 table);
    bool Has_Sub_Text(qint64 key, quint32 table) const;
    QString Get_Sub_Text(qint64 key, quint32 table) const;
    bool Get_Sub_Text_Keys(QList<qint64> &out, quint32 table) const;
    void Remove_Sub_Text(qint64 key, quint32 table);
    qint64 First_Sub_Key_With_Bits(qint64 mask, quint32 table) const;

    bool Has_Aux_Value(qint32 id) const { return m_aux.contains(id); }
    // An absent id is entered with 0.
    qint64 Get_Aux_Value(qint32 id) { return m_aux[id]; }
    // False, keeping the stored value, when the id is already present.
    bool Add_Aux_Value(qint32 id, qint64 value);

private:
    const TextTable *table(quint32 number) const;

    QString m_oid;
    qint64 m_key = 0;
    QMap<quint32, TextTable> m_tables;
    qint32 m_group = 0;
    quint8 m_type = 0;
    quint8 m_flag = 0;
    QMap<qint32, qint64> m_aux;
    QString m_community;
    QString m_note;
};
