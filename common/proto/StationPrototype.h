#pragma once

#include "proto/OIDPrototipe.h"
#include "proto/PrototipeMenuItem.h"
#include "proto/PrototipePicture.h"
#include "proto/PrototipeTrap.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>
#include <QVector>
#include <map>
#include <vector>

// One station type: its SNMP parameters, parameter groups by purpose, pictures by state, traps
// and context-menu items. A plain value: copies are independent. Pointers and references it
// hands out point into this object's own storage (never into a copy's) and stay valid until
// this object is changed or destroyed; that is why the records live in standard containers,
// which copy eagerly, rather than in implicitly shared ones.
class StationPrototype
{
public:
    // Purposes of parameter groups.
    enum Purpose {
        PurposeState = 1,         // polled every round, evaluated into the station's state
        PurposeConfigurator = 4,  // a page of the configurator's form
        PurposeWindow = 5,        // a page of the monitor's parameter window
        PurposeExtendedState = 7, // state parameters of the extended rounds
        PurposeDisplay = 8,       // polled after the state parameters, shown on the map
    };

    StationPrototype();
    ~StationPrototype();
    StationPrototype(const StationPrototype &) = default;
    StationPrototype &operator=(const StationPrototype &) = default;

    // Everything back to new except the type number and the codec name.
    void Clear();

    void Set_Type_Number(qint32 number) { m_typeNumber = number; }
    qint32 Get_Type_Number() const { return m_typeNumber; }
    void Set_Name(const QString &name) { m_name = name; }
    QString Get_Name() const { return m_name; }
    void Set_Picture_Sets(quint8 sets) { m_pictureSets = sets; }
    quint8 Get_Picture_Sets() const { return m_pictureSets; }
    void Set_State_Count(quint8 count) { m_stateCount = count; }
    quint8 Get_State_Count() const { return m_stateCount; }
    void Set_Flag() { m_flag = 1; }
    void Clear_Flag() { m_flag = 0; }
    quint8 Get_Flag() const { return m_flag; }
    void Set_Codec(const QString &codec) { m_codec = codec; }
    QString Get_Codec() const { return m_codec; }
    void Set_Note(const QString &note) { m_note = note; }
    QString Get_Note() const { return m_note; }

    // Parameters, in the order of the station-type file.
    void Add_Parameter(const OIDPrototipe &parameter);
    qint32 Parameter_Count() const { return qint32(m_parameters.size()); }
    // False, leaving `out` as it was, when there are no parameters.
    bool Get_Parameters(QVector<OIDPrototipe> &out) const;
    QVector<OIDPrototipe> Get_Parameters() const;
    bool Has_Parameter(const QString &oid) const;
    OIDPrototipe *Find_Parameter(const QString &oid);
    const OIDPrototipe *Find_Parameter(const QString &oid) const;
    // For a reader that holds the OID as text of its own, without making a QString of it.
    const OIDPrototipe *Find_Parameter(QStringView oid) const;
    // The parameter with that OID; when none has it, the first parameter; when there are none,
    // a new one. Callers that must not get a substitute ask Has_Parameter first.
    OIDPrototipe Copy_Parameter(const QString &oid) const;
    void Remove_Parameter(const QString &oid);
    void Remove_Parameter_At(quint8 index);
    void Remove_Parameters_Of_Group(quint8 group);
    bool Swap_Parameters(const QString &oid1, const QString &oid2);
    bool Parameters_Of_Group(quint8 group, QVector<OIDPrototipe> &out) const;
    // Group by group in ascending group id, each group in list order.
    void Parameters_Of_Purpose(quint8 purpose, QVector<OIDPrototipe> &out) const;

    // Groups: the ids are the keys of the name map; the other maps hold further values.
    void Set_Group_Name(qint32 id, const QString &name) { m_groupNames.insert(id, name); }
    QString Get_Group_Name(qint32 id) const;
    void Set_Group_Purpose(qint32 id, qint32 purpose) { m_groupPurposes.insert(id, purpose); }
    qint32 Get_Group_Purpose(qint32 id) const { return m_groupPurposes.value(id, 0); }
    void Set_Group_Value(qint32 id, qint32 value) { m_groupValues.insert(id, value); }
    qint32 Get_Group_Value(qint32 id) const { return m_groupValues.value(id, 0); }
    void Set_Group_Refresh(qint32 id, qint32 rate) { m_groupRefreshes.insert(id, rate); }
    qint32 Get_Group_Refresh(qint32 id) const { return m_groupRefreshes.value(id, 0); }
    void Set_Group_Note(qint32 id, const QString &note) { m_groupNotes.insert(id, note); }
    QString Get_Group_Note(qint32 id) const;
    QList<qint32> Get_Group_Keys() const { return m_groupNames.keys(); }
    QList<qint32> Group_Keys_Of_Purpose(qint32 purpose) const;
    void Remove_Group_Name(qint32 id) { m_groupNames.remove(id); }
    void Remove_Group_Purpose(qint32 id) { m_groupPurposes.remove(id); }
    void Remove_Group_Value(qint32 id) { m_groupValues.remove(id); }
    void Remove_Group_Refresh(qint32 id) { m_groupRefreshes.remove(id); }
    void Remove_Group_Note(qint32 id) { m_groupNotes.remove(id); }
    void Clear_Group_Names() { m_groupNames.clear(); }
    void Clear_Group_Purposes() { m_groupPurposes.clear(); }
    void Clear_Group_Values() { m_groupValues.clear(); }
    void Clear_Group_Refreshes() { m_groupRefreshes.clear(); }
    void Clear_Group_Notes() { m_groupNotes.clear(); }

    // Pictures by index (with the default one set of five: the station's state 0..4).
    bool Set_Picture(qint32 index, const PrototipePicture &picture);
    // An index without a picture gets an empty one first.
    PrototipePicture &Get_Picture(qint32 index) { return m_pictures[index]; }
    bool Has_Picture(qint32 index) const { return m_pictures.count(index) != 0; }
    void Clear_Pictures() { m_pictures.clear(); }

    void Add_Trap(const PrototipeTrap &trap) { m_traps.push_back(trap); }
    qint32 Trap_Count() const { return qint32(m_traps.size()); }
    void Get_Traps(QVector<PrototipeTrap> &out) const;
    PrototipeTrap *Get_Trap(qint32 index);
    bool Has_Trap(quint8 generic, quint8 specific) const;
    PrototipeTrap *Find_Trap(quint8 generic, quint8 specific);
    bool Traps_With_Number(QVector<PrototipeTrap> &out, qint32 number) const;
    bool Traps_With_Text(QVector<PrototipeTrap> &out, const QString &text) const;
    void Remove_Trap(quint8 generic, quint8 specific);
    void Remove_Trap_At(qint32 index);

    void Add_Menu_Item(const PrototipeMenuItem &item) { m_menuItems.push_back(item); }
    qint32 Menu_Item_Count() const { return qint32(m_menuItems.size()); }
    QVector<PrototipeMenuItem *> Get_Menu_Items();
    QVector<PrototipeMenuItem *> Menu_Items_Of_Kind(qint32 kind);
    void Remove_Menu_Item_At(qint32 index);
    void Clear_Menu_Items() { m_menuItems.clear(); }

private:
    qint32 m_typeNumber = 0;
    QString m_name;
    std::vector<OIDPrototipe> m_parameters;
    std::map<qint32, PrototipePicture> m_pictures;
    quint8 m_pictureSets = 1;
    quint8 m_stateCount = 5;
    quint8 m_flag = 0;
    QMap<qint32, QString> m_groupNames;
    QMap<qint32, qint32> m_groupPurposes;
    QMap<qint32, qint32> m_groupValues;
    QMap<qint32, qint32> m_groupRefreshes;
    QMap<qint32, QString> m_groupNotes;
    QString m_codec;
    QString m_note;
    std::vector<PrototipeTrap> m_traps;
    std::vector<PrototipeMenuItem> m_menuItems;
};
