#pragma once

#include <QString>
#include <QStringList>

// One SNMP trap that stations of a type send, identified by its generic and specific codes.
// The two row ids come from the database (traplist) and are not carried by the station-type
// file.
class PrototipeTrap
{
public:
    void Set_Trap_Id(qint32 id) { m_trapId = id; }
    qint32 Get_Trap_Id() const { return m_trapId; }
    void Set_Prototype_Id(qint32 id) { m_prototypeId = id; }
    qint32 Get_Prototype_Id() const { return m_prototypeId; }
    // The same two ids under the names of their database columns (traplist.idtraplist and
    // traplist.id_rvspro).
    void Set_Id_Traplist(qint32 id) { Set_Trap_Id(id); }
    qint32 Get_Id_Traplist() const { return Get_Trap_Id(); }
    void Set_Id_Rvspro(qint32 id) { Set_Prototype_Id(id); }
    qint32 Get_Id_Rvspro() const { return Get_Prototype_Id(); }

    void Set_Generic(quint8 code) { m_generic = code; }
    quint8 Get_Generic() const { return m_generic; }
    void Set_Specific(quint8 code) { m_specific = code; }
    quint8 Get_Specific() const { return m_specific; }
    void Set_Number(qint32 number) { m_number = number; }
    qint32 Get_Number() const { return m_number; }
    void Set_Text(const QString &text) { m_text = text; }
    QString Get_Text() const { return m_text; }
    void Set_Description(const QString &description) { m_description = description; }
    QString Get_Description() const { return m_description; }
    void Set_Flag(bool flag) { m_flag = flag ? 1 : 0; }
    quint8 Get_Flag() const { return m_flag; }

    // Codes, numbers and flag 0, texts null.
    void Clear();
    // The first id is the station type's row, the second the trap's own.
    void Set_All(qint32 prototypeId, qint32 trapId, quint8 generic, quint8 specific, qint32 number,
                 const QString &text, const QString &description, bool flag);
    bool Is_Code(quint8 generic, quint8 specific) const;
    // False for a trap without text; otherwise whether the text contains the part.
    bool Text_Contains(const QString &part) const;

    // The catalogue of station event codes.
    static QString Event_Text(quint32 code);
    static qint32 Event_Code(const QString &text);
    static QStringList Event_Texts();

private:
    qint32 m_trapId = 0;
    qint32 m_prototypeId = 0;
    quint8 m_generic = 0;
    quint8 m_specific = 0;
    qint32 m_number = 0;
    QString m_text;
    QString m_description;
    quint8 m_flag = 0;
};
