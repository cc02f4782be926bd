#pragma once

#include "snmp/BerCodec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QVector>
#include <QtGlobal>

#include <algorithm>
#include <utility>
#include <vector>

class StationPrototype;

// The values of one map of a message by binding index, with the part of QMap's interface that
// ProSNMP uses. A reply files its bindings in rising index order, so the entries live in one
// vector sorted by index: filing a value is an append into room taken once per map, where a
// tree would allocate a node per binding.
template <typename T>
class IndexMap
{
public:
    bool isEmpty() const { return m_entries.empty(); }
    int size() const { return int(m_entries.size()); }
    void clear() { m_entries.clear(); }
    void reserve(int n) { m_entries.reserve(size_t(std::max(n, 0))); }
    bool contains(int i) const { return find(i) != nullptr; }
    const T *find(int i) const
    {
        const auto it = lowerBound(i);
        return it != m_entries.end() && it->first == i ? &it->second : nullptr;
    }
    T value(int i, const T &absent = T()) const
    {
        const T *v = find(i);
        return v ? *v : absent;
    }
    // Like QMap's: an absent index gets a zero value first.
    T &operator[](int i)
    {
        auto it = lowerBound(i);
        if (it == m_entries.end() || it->first != i)
            it = m_entries.insert(it, {i, T()});
        return it->second;
    }
    void insert(int i, const T &v) { (*this)[i] = v; }
    void remove(int i)
    {
        const auto it = lowerBound(i);
        if (it != m_entries.end() && it->first == i)
            m_entries.erase(it);
    }

private:
    using Entries = std::vector<std::pair<int, T>>;
    typename Entries::iterator lowerBound(int i)
    {
        if (m_entries.empty() || m_entries.back().first < i) // filing in order
            return m_entries.end();
        return std::lower_bound(m_entries.begin(), m_entries.end(), i,
                                [](const std::pair<int, T> &e, int k) { return e.first < k; });
    }
    typename Entries::const_iterator lowerBound(int i) const
    {
        return const_cast<IndexMap *>(this)->lowerBound(i);
    }

    Entries m_entries;
};

// One SNMP message held as data: the header, the OIDs of its variable bindings in order, and the
// bindings' values in typed maps keyed by the binding's index, one map per type-code family.
// The GetResponse parser fills it against a station type; a caller that writes parameters fills
// it by hand and lets Build_Set_Request turn it into a datagram.
//
// Type codes (one octet per station-type parameter) and their maps: 1 and 64 INTEGER (map 1),
// 2 REAL or Opaque float, 3 and 4 OCTET STRING text, 5 IpAddress, 6 UInteger32, 7 Counter32,
// 8 Gauge32, 9 TimeTicks, 10 OBJECT IDENTIFIER, 11 Opaque octets, 12 OCTET STRING octets,
// 13 INTEGER, 14 TimeTicks as ready content octets, 15 Counter64, 17-21 as 6, 7, 8, 15, 9,
// 33-38 as INTEGER, UInteger32, Counter32, Gauge32, Counter64, TimeTicks exchanged as octets,
// 48, 50, 51 OCTET STRING exchanged in UTF-8, 49 UInteger32, 66 INTEGER kept as 64 bits.
// 0 and 65 have no syntax and no map.
class ProSNMP
{
public:
    // Result codes of Parse_Get_Response beyond those of BerCodec.
    enum ParseResult : int {
        VersionMismatch = 10,
        UnknownOid = 15,
        UnexpectedValue = 16,
    };

    // A GetRequest never carries more bindings than this.
    static constexpr int MaxRequestOids = 400;

    ProSNMP();
    ~ProSNMP();

    void Clear_Values();
    void Clear_All();

    qint32 Get_Version() const { return m_version; }
    qint32 Get_Request_Id() const { return m_requestId; }
    QString Get_Community() const;
    qint32 Get_Error_Status() const { return m_errorStatus; }
    qint32 Get_Error_Index() const { return m_errorIndex; }
    qint32 Get_Count() const { return m_count; }
    void Increment_Count() { ++m_count; }

    QString Get_Enterprise() const { return m_enterprise; }
    quint32 Get_Agent_Address() const { return m_agentAddress; }
    quint8 Get_Generic_Trap() const { return m_genericTrap; }
    quint8 Get_Specific_Trap() const { return m_specificTrap; }
    quint64 Get_Time_Stamp() const { return m_timeStamp; }

    void Add_Oid(const QString &oid) { m_oids.append(oid); }
    // "empty" for an index outside the OID list.
    QString Get_Oid(int index) const;

    bool Is_Wrong_Type(int index) const { return m_wrongType.contains(index); }
    quint8 Get_Wrong_Type(int index) const { return m_wrongType.value(index, 255); }
    int Wrong_Type_Count() const { return m_wrongType.size(); }
    QStringList Get_Null_Oids() const { return m_nullOids; }
    // Whether the binding at `index` brought a value that went into a typed map: false for a
    // NULL, a value the parameter's type code does not take, and an index with no binding.
    bool Holds_Value(int index) const;

    // Plain value accessors. A getter of an absent index stores and returns the zero value.
    qint32 Get_Int_T1(int i) { return m_t1[i]; }
    void Set_Int_T1(int i, qint32 v) { m_t1.insert(i, v); }
    qint32 Get_Int_T13(int i) { return m_t13[i]; }
    void Set_Int_T13(int i, qint32 v) { m_t13.insert(i, v); }
    quint32 Get_UInt32_T6(int i) { return m_t6[i]; }
    void Set_UInt32_T6(int i, quint32 v) { m_t6.insert(i, v); }
    quint32 Get_UInt32_T17(int i) { return m_t17[i]; }
    void Set_UInt32_T17(int i, quint32 v) { m_t17.insert(i, v); }
    quint32 Get_UInt32_T49(int i) { return m_t49[i]; }
    void Set_UInt32_T49(int i, quint32 v) { m_t49.insert(i, v); }
    quint32 Get_Counter32_T7(int i) { return m_t7[i]; }
    void Set_Counter32_T7(int i, quint32 v) { m_t7.insert(i, v); }
    quint32 Get_Counter32_T18(int i) { return m_t18[i]; }
    void Set_Counter32_T18(int i, quint32 v) { m_t18.insert(i, v); }
    quint32 Get_Gauge32_T8(int i) { return m_t8[i]; }
    void Set_Gauge32_T8(int i, quint32 v) { m_t8.insert(i, v); }
    quint32 Get_Gauge32_T19(int i) { return m_t19[i]; }
    void Set_Gauge32_T19(int i, quint32 v) { m_t19.insert(i, v); }
    quint32 Get_IpAddress_T5(int i) { return m_t5[i]; }
    void Set_IpAddress_T5(int i, quint32 v) { m_t5.insert(i, v); }
    quint64 Get_TimeTicks_T9(int i) { return m_t9[i]; }
    void Set_TimeTicks_T9(int i, quint64 v) { m_t9.insert(i, v); }
    quint64 Get_TimeTicks_T21(int i) { return m_t21[i]; }
    void Set_TimeTicks_T21(int i, quint64 v) { m_t21.insert(i, v); }
    quint64 Get_Counter64_T15(int i) { return m_t15[i]; }
    void Set_Counter64_T15(int i, quint64 v) { m_t15.insert(i, v); }
    quint64 Get_Counter64_T20(int i) { return m_t20[i]; }
    void Set_Counter64_T20(int i, quint64 v) { m_t20.insert(i, v); }
    double Get_Real_T2(int i) { return m_t2[i]; }
    void Set_Real_T2(int i, double v) { m_t2.insert(i, v); }
    QString Get_Text_T3(int i) { return m_t3[i]; }
    void Set_Text_T3(int i, const QString &v) { m_t3.insert(i, v); }
    QString Get_Text_T4(int i) { return m_t4[i]; }
    void Set_Text_T4(int i, const QString &v) { m_t4.insert(i, v); }
    QString Get_Oid_T10(int i) { return m_t10[i]; }
    void Set_Oid_T10(int i, const QString &v) { m_t10.insert(i, v); }
    QByteArray Get_Opaque_T11(int i) { return m_t11[i]; }
    void Set_Opaque_T11(int i, const QByteArray &v) { m_t11.insert(i, v); }
    QByteArray Get_Octets_T12(int i) { return m_t12[i]; }
    void Set_Octets_T12(int i, const QByteArray &v) { m_t12.insert(i, v); }
    QByteArray Get_TimeTicks_Raw_T14(int i) { return m_t14[i]; }
    void Set_TimeTicks_Raw_T14(int i, const QByteArray &v) { m_t14.insert(i, v); }
    qint64 Get_Int64_T66(int i) { return m_t66[i]; }
    void Set_Int64_T66(int i, qint64 v) { m_t66.insert(i, v); }

    // Octet accessors of maps 33 to 38: numbers most significant octet first. The 32-bit maps
    // give four octets, the 64-bit maps eight.
    QByteArray Get_Int_T33_Bytes(int i);
    QByteArray Get_UInt32_T34_Bytes(int i);
    QByteArray Get_Counter32_T35_Bytes(int i);
    QByteArray Get_Gauge32_T36_Bytes(int i);
    QByteArray Get_Counter64_T37_Bytes(int i);
    QByteArray Get_TimeTicks_T38_Bytes(int i);
    void Set_Int_T33_Bytes(int i, const QByteArray &octets);
    void Set_UInt32_T34_Bytes(int i, const QByteArray &octets);
    void Set_Counter32_T35_Bytes(int i, const QByteArray &octets);
    void Set_Gauge32_T36_Bytes(int i, const QByteArray &octets);
    void Set_Counter64_T37_Bytes(int i, const QByteArray &octets);
    void Set_TimeTicks_T38_Bytes(int i, const QByteArray &octets);

    // UTF-8 accessors of maps 48, 50 and 51; the setters stop at the first zero octet.
    QByteArray Get_Text_T48_Utf8(int i) { return m_t48[i].toUtf8(); }
    QByteArray Get_Text_T50_Utf8(int i) { return m_t50[i].toUtf8(); }
    QByteArray Get_Text_T51_Utf8(int i) { return m_t51[i].toUtf8(); }
    void Set_Text_T48_Utf8(int i, const QByteArray &octets);
    void Set_Text_T50_Utf8(int i, const QByteArray &octets);
    void Set_Text_T51_Utf8(int i, const QByteArray &octets);

    void Remove_Int_T1(int i) { m_t1.remove(i); }
    void Remove_Int_T13(int i) { m_t13.remove(i); }
    void Remove_Int_T33(int i) { m_t33.remove(i); }
    void Remove_UInt32_T6(int i) { m_t6.remove(i); }
    void Remove_UInt32_T17(int i) { m_t17.remove(i); }
    void Remove_UInt32_T34(int i) { m_t34.remove(i); }
    void Remove_UInt32_T49(int i) { m_t49.remove(i); }
    void Remove_Counter32_T7(int i) { m_t7.remove(i); }
    void Remove_Counter32_T18(int i) { m_t18.remove(i); }
    void Remove_Counter32_T35(int i) { m_t35.remove(i); }
    void Remove_Gauge32_T8(int i) { m_t8.remove(i); }
    void Remove_Gauge32_T19(int i) { m_t19.remove(i); }
    void Remove_Gauge32_T36(int i) { m_t36.remove(i); }
    void Remove_IpAddress_T5(int i) { m_t5.remove(i); }
    void Remove_TimeTicks_T9(int i) { m_t9.remove(i); }
    void Remove_TimeTicks_T21(int i) { m_t21.remove(i); }
    void Remove_TimeTicks_T38(int i) { m_t38.remove(i); }
    void Remove_Counter64_T15(int i) { m_t15.remove(i); }
    void Remove_Counter64_T20(int i) { m_t20.remove(i); }
    void Remove_Counter64_T37(int i) { m_t37.remove(i); }
    void Remove_TimeTicks_Raw_T14(int i) { m_t14.remove(i); }
    void Remove_Opaque_T11(int i) { m_t11.remove(i); }
    void Remove_Octets_T12(int i) { m_t12.remove(i); }
    void Remove_Real_T2(int i) { m_t2.remove(i); }
    void Remove_Text_T3(int i) { m_t3.remove(i); }
    void Remove_Text_T4(int i) { m_t4.remove(i); }
    void Remove_Oid_T10(int i) { m_t10.remove(i); }
    void Remove_Text_T48(int i) { m_t48.remove(i); }
    void Remove_Text_T50(int i) { m_t50.remove(i); }
    void Remove_Text_T51(int i) { m_t51.remove(i); }
    void Remove_Int64_T66(int i) { m_t66.remove(i); }

    // Requests to a station. Every caller of the suite passes version 1 (SNMPv2c).
    static QByteArray Build_Get_Request(const QString &oid, const QString &community,
                                        qint32 requestId, quint8 version);
    // At most the first MaxRequestOids OIDs go into the request.
    static QByteArray Build_Get_Request_List(const QStringList &oids, const QString &community,
                                             qint32 requestId, quint8 version);
    QByteArray Build_Set_Request(const QString &community, qint32 requestId, quint8 version) const;

    // The request-id of a GetResponse, read without decoding the rest; false when the datagram
    // is damaged before it (Parse_Get_Response would then fail too).
    static bool Peek_Request_Id(const QByteArray &datagram, qint32 &requestId);
    // 0, a BerCodec or ParseResult code, or the reply's positive error-status.
    int Parse_Get_Response(const QByteArray &datagram, const StationPrototype &type,
                           quint8 version);

    // SNMPv1 traps (no program of the suite sends or receives them).
    QByteArray Build_Trap_V1(const QString &community, const QString &enterprise,
                             quint32 agentAddress, quint8 genericTrap, quint8 specificTrap,
                             quint64 timeStamp) const;
    int Parse_Trap_V1(const QByteArray &datagram);

private:
    QByteArray bindingList() const;
    QByteArray encodeValue(int index) const;
    // Cuts the next binding off `list` and decodes its name; `value` receives what follows it.
    int nextBinding(BerCodec::Span &list, BerCodec::OidText &oid, BerCodec::Span &value);
    int readCommunity(BerCodec::Span &in);

    qint32 m_version = 0;
    // The community's octets as a message brought them, read as text only when asked for; a
    // null text until a message has brought one.
    QVarLengthArray<char, 32> m_community;
    bool m_hasCommunity = false;
    qint32 m_requestId = 0;
    qint32 m_errorStatus = 0;
    qint32 m_errorIndex = 0;
    QString m_enterprise;
    quint32 m_agentAddress = 0;
    quint8 m_genericTrap = 0;
    quint8 m_specificTrap = 0;
    quint64 m_timeStamp = 0;
    QVector<QString> m_oids;

    IndexMap<qint32> m_t1;
    IndexMap<double> m_t2;
    IndexMap<QString> m_t3;
    IndexMap<QString> m_t4;
    IndexMap<quint32> m_t5;
    IndexMap<quint32> m_t6;
    IndexMap<quint32> m_t7;
    IndexMap<quint32> m_t8;
    IndexMap<quint64> m_t9;
    IndexMap<QString> m_t10;
    IndexMap<QByteArray> m_t11;
    IndexMap<QByteArray> m_t12;
    IndexMap<qint32> m_t13;
    IndexMap<QByteArray> m_t14;
    IndexMap<quint64> m_t15;
    IndexMap<quint32> m_t17;
    IndexMap<quint32> m_t18;
    IndexMap<quint32> m_t19;
    IndexMap<quint64> m_t20;
    IndexMap<quint64> m_t21;
    IndexMap<qint32> m_t33;
    IndexMap<quint32> m_t34;
    IndexMap<quint32> m_t35;
    IndexMap<quint32> m_t36;
    IndexMap<quint64> m_t37;
    IndexMap<quint64> m_t38;
    IndexMap<QString> m_t48;
    IndexMap<quint32> m_t49;
    IndexMap<QString> m_t50;
    IndexMap<QString> m_t51;
    IndexMap<qint64> m_t66;

    qint32 m_count = 0;
    IndexMap<quint8> m_wrongType;
    QStringList m_nullOids;
};
