// Our codec against net-snmp: requests we build go to a real snmpd started by the test, and
// datagrams that net-snmp's own encoder produces (its library, snmptrap) go through our parsers.
#include "SnmpTestUtil.h"
#include "snmp/BerCodec.h"
#include "snmp/ProSNMP.h"

#include <QTest>
#include <QSignalSpy>

#include <QNetworkDatagram>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstring>

static const char *const SysDescr = "1.3.6.1.2.1.1.1.0";
static const char *const SysUpTime = "1.3.6.1.2.1.1.3.0";
static const char *const SysLocation = "1.3.6.1.2.1.1.6.0";
static const QString Community = QStringLiteral("kestrel");

class TestSnmpInterop : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void getSysDescrAndUpTime();
    void setCyrillicText();
    void agentErrorStatus();
    void noSuchObject();
    void netSnmpResponse();
    void netSnmpTrap();

private:
    QByteArray exchange(const QByteArray &request, int attempts = 5);
    QString tool(const QString &program, const QStringList &args);
    QProcessEnvironment toolEnvironment() const;

    QTemporaryDir m_dir;
    QProcess m_agent;
    quint16 m_port = 0;
    QUdpSocket m_socket;
};

QProcessEnvironment TestSnmpInterop::toolEnvironment() const
{
    // Keep net-snmp away from the machine's own configuration, MIBs and persistent files.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MIBS", "");
    env.insert("SNMPCONFPATH", m_dir.path());
    env.insert("SNMP_PERSISTENT_DIR", m_dir.path() + "/persist");
    return env;
}

void TestSnmpInterop::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QFile conf(m_dir.filePath("snmpd.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("rwcommunity kestrel 127.0.0.1\nsysDescr Zelkon test agent\n");
    conf.close();

    // A port that is free right now; the agent takes it a moment later.
    {
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress(QHostAddress::LocalHost), quint16(0)));
        m_port = probe.localPort();
    }
    m_agent.setProcessEnvironment(toolEnvironment());
    m_agent.setProcessChannelMode(QProcess::MergedChannels);
    m_agent.start("snmpd", {"-f", "-Lo", "-C", "-c", conf.fileName(),
                            QString("udp:127.0.0.1:%1").arg(m_port)});
    QVERIFY2(m_agent.waitForStarted(), "snmpd cannot be started");
    QVERIFY(m_socket.bind(QHostAddress(QHostAddress::LocalHost), quint16(0)));

    // The agent answers once it has bound its port.
    const QByteArray reply = exchange(ProSNMP::Build_Get_Request(SysDescr, Community, 1, 1), 50);
    QVERIFY2(!reply.isEmpty(), m_agent.readAll().constData());
}

void TestSnmpInterop::cleanupTestCase()
{
    m_agent.terminate();
    m_agent.waitForFinished(5000);
}

// The request-id of one of our requests, read from its octets.
static qint32 requestIdOf(const QByteArray &request)
{
    QByteArray rest;
    qint32 version = 0, id = 0;
    QString community;
    BerCodec::Decode_Sequence(request, rest);
    BerCodec::Decode_Integer(rest, rest, version);
    BerCodec::Decode_Octet_String(rest, rest, community);
    rest[0] = char(BerCodec::TagGetResponsePdu); // the PDU decoder reads responses only
    BerCodec::Decode_Get_Response_Pdu(rest, rest);
    BerCodec::Decode_Integer(rest, rest, id);
    return id;
}

// Sends the request until a reply with its request-id arrives; late replies to earlier retries
// are dropped.
QByteArray TestSnmpInterop::exchange(const QByteArray &request, int attempts)
{
    const qint32 wanted = requestIdOf(request);
    const StationPrototype none;
    QSignalSpy spy(&m_socket, &QUdpSocket::readyRead);
    for (int i = 0; i < attempts; ++i) {
        m_socket.writeDatagram(request, QHostAddress::LocalHost, m_port);
        while (m_socket.hasPendingDatagrams() || spy.wait(200)) {
            while (m_socket.hasPendingDatagrams()) {
                const QByteArray reply = m_socket.receiveDatagram().data();
                ProSNMP probe; // stops at the first binding, after the request-id
                probe.Parse_Get_Response(reply, none, 1);
                if (probe.Get_Request_Id() == wanted)
                    return reply;
            }
        }
    }
    return QByteArray();
}

QString TestSnmpInterop::tool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessEnvironment(toolEnvironment());
    p.start(program, args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return QString("failed: ") + p.readAllStandardError();
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

void TestSnmpInterop::getSysDescrAndUpTime()
{
    const StationPrototype type = stationType({{SysDescr, 3}, {SysUpTime, 9}});
    const QString agent = QString("127.0.0.1:%1").arg(m_port);
    const QStringList uptimeArgs{"-v2c", "-c", "kestrel", "-Oqvt", agent, SysUpTime};
    const quint64 before = tool("snmpget", uptimeArgs).toULongLong();

    ProSNMP m;
    const QByteArray reply =
        exchange(ProSNMP::Build_Get_Request_List({SysDescr, SysUpTime}, Community, 4711, 1));
    QCOMPARE(m.Parse_Get_Response(reply, type, 1), 0);
    const quint64 after = tool("snmpget", uptimeArgs).toULongLong();
    QCOMPARE(m.Get_Community(), Community);
    QCOMPARE(m.Get_Request_Id(), 4711);
    QCOMPARE(m.Get_Count(), 2);
    QCOMPARE(m.Wrong_Type_Count(), 0);
    QCOMPARE(m.Get_Text_T3(0), QStringLiteral("Zelkon test agent"));
    const quint64 uptime = m.Get_TimeTicks_T9(1);
    QVERIFY2(before <= uptime && uptime <= after,
             qPrintable(QString("%1 <= %2 <= %3").arg(before).arg(uptime).arg(after)));

    // The single-OID request, with a request-id that takes the long INTEGER form.
    ProSNMP one;
    QCOMPARE(
        one.Parse_Get_Response(
            exchange(ProSNMP::Build_Get_Request(SysDescr, Community, -2000000000, 1)), type, 1),
        0);
    QCOMPARE(one.Get_Request_Id(), -2000000000);
    QCOMPARE(one.Get_Text_T3(0), QStringLiteral("Zelkon test agent"));
}

// A Cyrillic text goes to the agent in Windows-1251 and comes back as the same text.
void TestSnmpInterop::setCyrillicText()
{
    const StationPrototype type = stationType({{SysLocation, 3}});
    const QString text = QStringLiteral("Депо №5");
    ProSNMP set;
    set.Clear_Values();
    set.Add_Oid(SysLocation);
    set.Set_Text_T3(0, text);
    set.Increment_Count();
    ProSNMP reply;
    QCOMPARE(reply.Parse_Get_Response(exchange(set.Build_Set_Request(Community, 77, 1)), type, 1),
             0);
    QCOMPARE(reply.Get_Request_Id(), 77);

    const QString agent = QString("127.0.0.1:%1").arg(m_port);
    QCOMPARE(tool("snmpget", {"-v2c", "-c", "kestrel", "-Oqvx", agent, SysLocation})
                 .remove(QLatin1Char('"'))
                 .trimmed(),
             QStringLiteral("C4 E5 EF EE 20 B9 35"));

    ProSNMP get;
    QCOMPARE(get.Parse_Get_Response(
                 exchange(ProSNMP::Build_Get_Request(SysLocation, Community, 78, 1)), type, 1),
             0);
    QCOMPARE(get.Get_Text_T3(0), text);
}

void TestSnmpInterop::agentErrorStatus()
{
    const StationPrototype type = stationType({{SysDescr, 3}, {SysLocation, 3}});
    // sysDescr is fixed by the configuration: notWritable (17), the binding echoed.
    ProSNMP set;
    set.Clear_Values();
    set.Add_Oid(SysDescr);
    set.Set_Text_T3(0, "x");
    set.Increment_Count();
    ProSNMP reply;
    QCOMPARE(reply.Parse_Get_Response(exchange(set.Build_Set_Request(Community, 5, 1)), type, 1),
             17);
    QCOMPARE(reply.Get_Error_Status(), 17);
    QCOMPARE(reply.Get_Error_Index(), 1);
    QCOMPARE(reply.Get_Text_T3(0), QStringLiteral("x"));

    // A binding without a value goes out as NULL; the agent refuses it and echoes the NULL.
    ProSNMP nullSet;
    nullSet.Clear_Values();
    nullSet.Add_Oid(SysLocation);
    nullSet.Increment_Count();
    const int code =
        reply.Parse_Get_Response(exchange(nullSet.Build_Set_Request(Community, 6, 1)), type, 1);
    QVERIFY(code > 0);
    QCOMPARE(code, reply.Get_Error_Status());
    QCOMPARE(reply.Get_Null_Oids(), QStringList{SysLocation});
}

// An SNMPv2 exception value (noSuchObject, 0x80) has no place in a station's reply.
void TestSnmpInterop::noSuchObject()
{
    const char *missing = "1.3.6.1.2.1.1.99.0";
    const StationPrototype type = stationType({{missing, 1}});
    ProSNMP m;
    QCOMPARE(m.Parse_Get_Response(exchange(ProSNMP::Build_Get_Request(missing, Community, 9, 1)),
                                  type, 1),
             int(ProSNMP::UnexpectedValue));
    QCOMPARE(m.Get_Oid(0), QString(missing));
}

namespace {

// net-snmp builds a message with its own encoder (reverse encoding into the end of the buffer).
QByteArray netSnmpBuild(netsnmp_pdu *pdu)
{
    netsnmp_session session;
    snmp_sess_init(&session);
    session.version = pdu->version;
    size_t size = 4096, offset = 0;
    u_char *buffer = static_cast<u_char *>(malloc(size));
    QByteArray out;
    if (snmp_build(&buffer, &size, &offset, &session, pdu) == 0)
        out = QByteArray(reinterpret_cast<const char *>(buffer + size - offset), int(offset));
    free(buffer);
    return out;
}

void addVar(netsnmp_pdu *pdu, const QString &dotted, u_char type, const void *value, size_t len)
{
    oid name[MAX_OID_LEN];
    size_t n = 0;
    for (const QString &arc : dotted.split('.'))
        name[n++] = arc.toULong();
    snmp_pdu_add_variable(pdu, name, n, type, value, len);
}

} // namespace

void TestSnmpInterop::netSnmpResponse()
{
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_pdu *pdu = snmp_pdu_create(SNMP_MSG_RESPONSE);
    pdu->version = SNMP_VERSION_2c;
    pdu->community = reinterpret_cast<u_char *>(strdup("kestrel"));
    pdu->community_len = 7;
    pdu->reqid = 123456;
    pdu->errstat = 0;

    const long integer = -1000000;
    const QByteArray text = QByteArray("\xD1\xF2\xE0\xED\xF6\xE8\xFF ", 8) + QByteArray(300, 'z');
    const oid objid[] = {1, 3, 6, 1, 4, 1, 4294967295u};
    const in_addr_t ip = htonl(0x0A010203);
    const u_long counter = 4294967295u, gauge = 128, ticks = 360000, unsignedInt = 7;
    struct counter64 big = {0xFFFFFFFFu, 0xFFFFFFFEu};
    const float flt = -2.25f;
    const char opaque[] = {0x01, 0x02, 0x03};
    addVar(pdu, "1.3.1", ASN_INTEGER, &integer, sizeof integer);
    addVar(pdu, "1.3.2", ASN_OCTET_STR, text.constData(), size_t(text.size()));
    addVar(pdu, "1.3.3", ASN_OBJECT_ID, objid, sizeof objid);
    addVar(pdu, "1.3.4", ASN_IPADDRESS, &ip, sizeof ip);
    addVar(pdu, "1.3.5", ASN_COUNTER, &counter, sizeof counter);
    addVar(pdu, "1.3.6", ASN_GAUGE, &gauge, sizeof gauge);
    addVar(pdu, "1.3.7", ASN_TIMETICKS, &ticks, sizeof ticks);
    addVar(pdu, "1.3.8", ASN_COUNTER64, &big, sizeof big);
    addVar(pdu, "1.3.9", ASN_OPAQUE_FLOAT, &flt, sizeof flt);
    addVar(pdu, "1.3.10", ASN_OPAQUE, opaque, sizeof opaque);
    addVar(pdu, "1.3.11", ASN_UINTEGER, &unsignedInt, sizeof unsignedInt);
    addVar(pdu, "1.3.12", ASN_NULL, nullptr, 0);
    const QByteArray datagram = netSnmpBuild(pdu);
    snmp_free_pdu(pdu);
    QVERIFY(!datagram.isEmpty());

    const StationPrototype type = stationType({{"1.3.1", 1},
                                               {"1.3.2", 3},
                                               {"1.3.3", 10},
                                               {"1.3.4", 5},
                                               {"1.3.5", 7},
                                               {"1.3.6", 8},
                                               {"1.3.7", 9},
                                               {"1.3.8", 15},
                                               {"1.3.9", 2},
                                               {"1.3.10", 11},
                                               {"1.3.11", 6},
                                               {"1.3.12", 1}});
    ProSNMP m;
    QCOMPARE(m.Parse_Get_Response(datagram, type, 1), 0);
    QCOMPARE(m.Get_Request_Id(), 123456);
    QCOMPARE(m.Get_Community(), Community);
    QCOMPARE(m.Get_Count(), 12);
    QCOMPARE(m.Wrong_Type_Count(), 0);
    QCOMPARE(m.Get_Int_T1(0), -1000000);
    QCOMPARE(m.Get_Text_T3(1), QStringLiteral("Станция ") + QString(300, 'z'));
    QCOMPARE(m.Get_Oid_T10(2), QStringLiteral("1.3.6.1.4.1.4294967295"));
    QCOMPARE(m.Get_IpAddress_T5(3), 0x0A010203u);
    QCOMPARE(m.Get_Counter32_T7(4), 4294967295u);
    QCOMPARE(m.Get_Gauge32_T8(5), 128u);
    QCOMPARE(m.Get_TimeTicks_T9(6), quint64(360000));
    QCOMPARE(m.Get_Counter64_T15(7), 0xFFFFFFFFFFFFFFFEull);
    QCOMPARE(m.Get_Real_T2(8), -2.25);
    QCOMPARE(dump(m.Get_Opaque_T11(9)), QStringLiteral("01 02 03"));
    QCOMPARE(m.Get_UInt32_T6(10), 7u);
    QCOMPARE(m.Get_Oid(11), QStringLiteral("1.3.12"));
}

// snmptrap (net-snmp's encoder) sends an SNMPv1 trap to a socket of ours.
void TestSnmpInterop::netSnmpTrap()
{
    QUdpSocket listener;
    QVERIFY(listener.bind(QHostAddress(QHostAddress::LocalHost), quint16(0)));
    QSignalSpy spy(&listener, &QUdpSocket::readyRead);
    const QString target = QString("127.0.0.1:%1").arg(listener.localPort());
    const QString sent = tool("snmptrap", {"-v1",
                                           "-c",
                                           "kestrel",
                                           target,
                                           "1.3.6.1.4.1.1",
                                           "10.1.2.3",
                                           "6",
                                           "200",
                                           "300",
                                           "1.3.1",
                                           "i",
                                           "-5",
                                           "1.3.2",
                                           "x",
                                           "D1F2",
                                           "1.3.3",
                                           "a",
                                           "192.168.0.1",
                                           "1.3.4",
                                           "o",
                                           "1.3.6.1.4.1.200",
                                           "1.3.5",
                                           "t",
                                           "4294967295",
                                           "1.3.6",
                                           "u",
                                           "42"});
    QVERIFY2(!sent.startsWith("failed"), qPrintable(sent));
    QVERIFY(listener.hasPendingDatagrams() || spy.wait(5000));
    const QByteArray datagram = listener.receiveDatagram().data();

    ProSNMP m;
    QCOMPARE(m.Parse_Trap_V1(datagram), 0);
    QCOMPARE(m.Get_Version(), 0);
    QCOMPARE(m.Get_Community(), Community);
    QCOMPARE(m.Get_Enterprise(), QStringLiteral("1.3.6.1.4.1.1"));
    QCOMPARE(m.Get_Agent_Address(), 0x0A010203u);
    QCOMPARE(m.Get_Generic_Trap(), quint8(6));
    QCOMPARE(m.Get_Specific_Trap(), quint8(200));
    QCOMPARE(m.Get_Time_Stamp(), quint64(300));
    QCOMPARE(m.Get_Count(), 6);
    QCOMPARE(m.Get_Int_T1(0), -5);
    QCOMPARE(m.Get_Text_T3(1), QStringLiteral("Ст"));
    QCOMPARE(m.Get_IpAddress_T5(2), 0xC0A80001u);
    QCOMPARE(m.Get_Oid_T10(3), QStringLiteral("1.3.6.1.4.1.200"));
    QCOMPARE(m.Get_TimeTicks_T9(4), quint64(4294967295u));
    QCOMPARE(m.Get_Gauge32_T8(5), 42u);
}

QTEST_GUILESS_MAIN(TestSnmpInterop)
#include "tst_snmp_interop.moc"
