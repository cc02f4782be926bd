// The demo's data loads into a fresh database as the monitor will read it, the operator's
// account holds what the monitoring right gives and no more, the simulator accepts the scenario
// and answers the station types' state parameters, and the check that ends the demo reads the
// states from the event log as the monitor writes them. The demo's loader re-creates the account
// `logger` and creates the operator's, so this test has a database server of its own.

#include "DemoLoader.h"
#include "DemoNetwork.h"
#include "DemoReport.h"
#include "map/MapReader.h"
#include "PrivateServer.h"
#include "TestDatabase.h"

#include "account/SettingsWords.h"
#include "account/UserAccount.h"
#include "db/DbConnection.h"
#include "map/QRVSMap.h"
#include "platform/Registry.h"
#include "startup/StationTypeCache.h"
#include "db/WorkConnection.h"
#include "params/ContainerLayout.h"
#include "station/driver/StationSimProcess.h"
#include "SubscriberLists.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QUdpSocket>
#include <QTest>

namespace {

const QString OperatorPassword = QStringLiteral("Vokzal-48x");

QString uniqueLogin()
{
    return QStringLiteral("demot%1").arg(QCoreApplication::applicationPid());
}

qint64 count(QSqlDatabase &db, const QString &statement)
{
    QSqlQuery q(db);
    if (!q.exec(statement) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// The demo's stations on a port of our own: the demo's addresses may be in use on 161 by a
// running demo.
bool startDemoStations(stationsim::StationSimProcess &sim)
{
    QUdpSocket probe;
    if (!probe.bind(QHostAddress(QHostAddress::LocalHost), 0))
        return false;
    const quint16 port = probe.localPort();
    probe.close();
    return sim.start(demo::scenarioJson(), {QStringLiteral("--port"), QString::number(port)});
}

// The octets of the simulator's "get" answer for an OCTET STRING: hex, or text in the stations'
// code page.
QByteArray answeredOctets(const QString &answer)
{
    const QString marker = QStringLiteral(" OctetString ");
    const int at = answer.indexOf(marker);
    if (at < 0)
        return QByteArray();
    const QString text = answer.mid(at + marker.size());
    if (text.startsWith(QLatin1String("hex:")))
        return QByteArray::fromHex(text.mid(4).toLatin1());
    return QTextCodec::codecForName("Windows-1251")->fromUnicode(text);
}

} // namespace

class tst_DemoData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadsIntoAFreshDatabase();
    void refusesAnOperatorTheSuiteWouldRefuse_data();
    void refusesAnOperatorTheSuiteWouldRefuse();
    void scenarioMatchesTheStationTypes();
    void stationAnswersEveryKindItsTypeShows();
    void reportReadsTheStatesTheMonitorLogs();

private:
    PrivateServer m_server;

    void checkLoaded(QSqlDatabase &db, const demo::Installation &in);
    void checkOperator(const demo::Installation &in);
};

void tst_DemoData::checkLoaded(QSqlDatabase &db, const demo::Installation &in)
{
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("select name_prog, vers from programms order by name_prog")));
    int rows = 0;
    while (q.next()) {
        QCOMPARE(q.value(0).toString(), QStringLiteral("B_P_%1").arg(rows++));
        QVERIFY(!q.value(1).toString().isEmpty());
    }
    QCOMPARE(rows, 3);
    QCOMPARE(count(db, QStringLiteral("select count(*) from rvsmap")), 1);

    // What the monitor opens, read as the operator through the monitor's own code: the station
    // types its start-up copies into the installation, the map's list and the map.
    QTemporaryDir location;
    QVector<StationPrototype> types;
    QRVSMap map;
    {
        WorkConnection connection(nullptr);
        connection.setAttempts(1, 0);
        connection.configure(in.host, in.database, in.login, in.password);
        const StationTypeCache::Refresh refreshed =
            StationTypeCache::refresh(connection, location.path(), in.group);
        QCOMPARE(refreshed.result, StationTypeCache::Written);
        QCOMPARE(refreshed.written, rows);
        StationTypeCache::load(location.path(), types);

        QVERIFY(connection.reconnect(WorkConnection::Quiet));
        QSqlQuery *list = connection.query();
        QVERIFY(list->exec(QStringLiteral("select idrvsmap,namemap from rvsmap")));
        while (list->next())
            if (list->value(1).toString() == demo::mapName())
                map.Set_Id(list->value(0).toInt());
        list->finish();
        QVERIFY2(map.Get_Id() != 0, "the operator does not see the demo map");
        map.Set_Name(demo::mapName());
        MapReader reader([&connection] { return connection.query(); });
        QVERIFY2(reader.read(map), qPrintable(reader.errorText()));
        QVERIFY(reader.hadMapRow());
        connection.database().close();
    }
    QSqlDatabase::removeDatabase(WorkConnection::connectionName());

    QCOMPARE(types.size(), rows);
    QMap<int, StationPrototype> byNumber;
    for (const StationPrototype &t : types) {
        QVERIFY2(!t.Get_Name().isEmpty(), "a station type does not read back");
        for (int state = 0; state < 5; ++state) {
            StationPrototype copy = t;
            QVERIFY(copy.Has_Picture(state));
            QVERIFY(!copy.Get_Picture(state).Get_Image().isNull());
            QCOMPARE(copy.Get_Picture(state).Get_Width(), demo::PictureSize);
        }
        byNumber.insert(t.Get_Type_Number(), t);
    }
    QVector<OIDPrototipe> polled;
    byNumber[demo::RadioType].Parameters_Of_Purpose(StationPrototype::PurposeState, polled);
    QCOMPARE(polled.size(), 1);
    QCOMPARE(polled.first().Get_OID(), demo::radioStateOid());
    QCOMPARE(polled.first().Get_Community(), demo::community());
    byNumber[demo::RadioType].Parameters_Of_Purpose(StationPrototype::PurposeDisplay, polled);
    QCOMPARE(polled.size(), 1);
    byNumber[demo::RepeaterType].Parameters_Of_Purpose(StationPrototype::PurposeState, polled);
    QCOMPARE(polled.size(), 2);
    QCOMPARE(byNumber[demo::ConsoleType].Parameter_Count(), 0);

    QCOMPARE(map.Get_Background().size(), QSize(demo::MapWidth, demo::MapHeight));
    QCOMPARE(map.Get_Image_Visible(), quint8(1));
    QCOMPARE(map.Get_Width(), demo::MapWidth);
    QCOMPARE(map.Get_Height(), demo::MapHeight);
    QCOMPARE(map.Get_Scale(), 100);
    QStringList circles;
    for (int k = 0; k < map.Krug_Count(); ++k)
        circles << map.Get_Krug(k)->Get_Name();
    QCOMPARE(circles, demo::circles());

    // Every station monitored, of a known type, on its address, in its circles.
    QCOMPARE(map.Stantion_Count(), demo::stations().size());
    QSet<qint64> uids;
    for (int i = 0; i < map.Stantion_Count(); ++i) {
        const QStantion *station = map.Get_Stantion(i);
        const demo::Station &s = demo::stations().at(i);
        uids << station->Get_Uid();
        QCOMPARE(station->Get_Name(), s.name);
        QCOMPARE(station->Get_Type(), s.type);
        QVERIFY(byNumber.contains(station->Get_Type()));
        QCOMPARE(station->Get_IP1_Text(), s.address);
        QCOMPARE(station->Get_Dis_Monitor(), quint8(0));
        QCOMPARE(station->Get_State(), quint8(demo::Waiting));
        QCOMPARE(station->Get_Pos(), s.position);
        QStringList stationCircles;
        for (const QKrug *krug : station->Get_Krug_List())
            stationCircles << krug->Get_Name();
        QCOMPARE(stationCircles, s.circles);
    }
    QCOMPARE(map.Soed_Count(), demo::links().size());
    for (int i = 0; i < map.Soed_Count(); ++i) {
        QVERIFY(uids.contains(map.Get_Soed(i)->Get_Stantion1()));
        QVERIFY(uids.contains(map.Get_Soed(i)->Get_Stantion2()));
    }

    QCOMPARE(count(db, QStringLiteral("select count(*) from rvsusers")), 1);
    QVERIFY(q.prepare(QStringLiteral("select user_right, lastP from rvsusers where login_user=?")));
    q.addBindValue(in.login);
    QVERIFY(q.exec() && q.next());
    QCOMPARE(q.value(0).toUInt(), 1u);
    UserAccount user;
    QVERIFY(user.Set_History_Bytes(q.value(1).toByteArray()));
    QCOMPARE(user.Get_Last_Password(), in.password);
}

void tst_DemoData::checkOperator(const demo::Installation &in)
{
    const QString name = QStringLiteral("DemoOperator");
    {
        QSqlDatabase op = DbConnection::open(name, in.host, in.database, in.login, in.password);
        QVERIFY2(op.isOpen(), qPrintable(op.lastError().text()));
        QSqlQuery q(op);
        for (const char *table : {"station", "rvsmap", "krugrvs", "soedst", "programms"})
            QVERIFY2(q.exec(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))),
                     table);
        QVERIFY(q.prepare(QStringLiteral("update rvsusers set lastP=? where login_user=?")));
        q.addBindValue(QByteArray("x"));
        q.addBindValue(in.login);
        QVERIFY2(q.exec(), "the operator may change its own password");
        // Monitoring only: no log management, no map editing, no user management.
        QVERIFY(!q.exec(QStringLiteral("select count(*) from log_work")));
        QVERIFY(!q.exec(QStringLiteral("delete from station")));
        QVERIFY(!q.exec(QStringLiteral("insert into rvsusers (login_user) values ('intruder1')")));
        QVERIFY(!q.exec(QStringLiteral("set @@global.max_allowed_packet = 52428800")));
        op.close();
    }
    QSqlDatabase::removeDatabase(name);

    const QString loggerName = QStringLiteral("DemoLogger");
    {
        QSqlDatabase logger =
            DbConnection::open(loggerName, in.host, in.database, QStringLiteral("logger"),
                               DbConnection::loggerPassword(in.group));
        QVERIFY2(logger.isOpen(), qPrintable(logger.lastError().text()));
        QSqlQuery q(logger);
        QVERIFY(q.exec(QStringLiteral("insert into log_work (num_po, num_event) values (4, 1)")));
        logger.close();
    }
    QSqlDatabase::removeDatabase(loggerName);
}

void tst_DemoData::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error) && m_server.use(&error), qPrintable(error));
}

void tst_DemoData::loadsIntoAFreshDatabase()
{
    TestDatabase database(QStringLiteral("demo"));
    QString error;
    QVERIFY2(database.create(&error), qPrintable(error));
    database.writeRegistry();

    demo::Installation in;
    in.location = QStringLiteral("/opt/zelkon/bin");
    in.host = TestDatabase::host();
    in.database = database.name();
    in.login = uniqueLogin();
    in.password = OperatorPassword;
    QVERIFY2(demo::writeRegistry(in, &error), qPrintable(error));

    // The registry of the demo installation, as the monitor reads it at start.
    QCOMPARE(Registry::value(in.group, QStringLiteral("Location")), in.location);
    QCOMPARE(Registry::value(in.group, QStringLiteral("iphost")), in.host);
    QCOMPARE(Registry::value(in.group, QStringLiteral("namebd")), in.database);
    QCOMPARE(Registry::value(in.group, QStringLiteral("LastMap")), demo::mapName());
    const MonPWord monitor = SettingsWords::read<MonPWord>(in.group).value_or(MonPWord{});
    QVERIFY(SettingsWords::read<MonPWord>(in.group).has_value());
    QVERIFY(monitor.autoOpenMap);
    QVERIFY(monitor.autoMonitoring);
    QVERIFY(monitor.showEvents);
    QCOMPARE(monitor.pollingPeriodMs(), demo::PollPeriodSeconds * 1000);
    QCOMPARE(monitor.silentRounds(), demo::SilentRounds);
    QVERIFY(SettingsWords::read<MainPWord>(in.group).has_value());

    QSqlDatabase root = database.root();
    // The second load stands for running the demo again: it replaces, never doubles.
    for (int run = 0; run < 2; ++run) {
        QVERIFY2(demo::loadDatabase(root, in, &error), qPrintable(error));
        checkLoaded(root, in);
        if (QTest::currentTestFailed())
            return;
        checkOperator(in);
        if (QTest::currentTestFailed())
            return;
    }

    // The installation holds every station type before any program has run there, as the
    // programs' start-ups cache them: the files, and their versions in the group.
    QTemporaryDir installation;
    in.location = installation.path();
    QVERIFY2(demo::installStationTypes(in, in.login, in.password, &error), qPrintable(error));
    QVector<StationPrototype> types;
    StationTypeCache::load(in.location, types);
    QCOMPARE(types.size(), demo::stationTypes().size());
    for (int i = 0; i < types.size(); ++i) {
        QCOMPARE(types.at(i).Get_Name(), demo::stationTypes().at(i).Get_Name());
        QCOMPARE(Registry::value(in.group, QStringLiteral("B_P_%1").arg(i)), QStringLiteral("1.0"));
    }
    QSqlQuery(root).exec(QStringLiteral("drop user if exists '%1'").arg(in.login));
    // A server that refuses the account: said, and no file is claimed.
    QTemporaryDir elsewhere;
    in.location = elsewhere.path();
    QVERIFY(!demo::installStationTypes(in, in.login, in.password, &error));
    QVERIFY2(error.startsWith(QStringLiteral("the station types could not be read from ")),
             qPrintable(error));
}

void tst_DemoData::refusesAnOperatorTheSuiteWouldRefuse_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("short login") << "oper" << OperatorPassword << "6 to 16 Latin letters";
    QTest::newRow("quote in login") << "op'erator" << OperatorPassword << "6 to 16 Latin letters";
    QTest::newRow("short password") << uniqueLogin() << "Ab1-x"
                                    << "shorter than 8";
    QTest::newRow("one kind of character") << uniqueLogin() << "abcdefghij"
                                           << "too few kinds";
}

void tst_DemoData::refusesAnOperatorTheSuiteWouldRefuse()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, message);
    TestDatabase database(QStringLiteral("demobad"));
    QString error;
    QVERIFY2(database.create(&error), qPrintable(error));
    database.writeRegistry();
    demo::Installation in;
    in.host = TestDatabase::host();
    in.database = database.name();
    in.login = login;
    in.password = password;
    QSqlDatabase root = database.root();
    QVERIFY(!demo::loadDatabase(root, in, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY2(!error.contains(password), "the message shows the password");
    // Refused before anything was written.
    QCOMPARE(count(root, QStringLiteral("select count(*) from programms")), 0);
    QCOMPARE(count(root, QStringLiteral("select count(*) from rvsmap")), 0);
    QCOMPARE(count(root, QStringLiteral("select count(*) from mysql.global_priv where User='") +
                             uniqueLogin() + QStringLiteral("'")),
             0);
}

void tst_DemoData::scenarioMatchesTheStationTypes()
{
    stationsim::StationSimProcess sim;
    QVERIFY2(startDemoStations(sim), qPrintable(sim.errorText()));
    int agents = 0;
    for (const demo::Station &s : demo::stations())
        agents += s.behaviour == demo::Behaviour::EchoOnly ? 0 : 1;
    QVERIFY2(sim.readyLine().endsWith(QStringLiteral("stations=%1").arg(agents)),
             qPrintable(sim.readyLine()));

    QMap<int, StationPrototype> types;
    for (const StationPrototype &t : demo::stationTypes())
        types.insert(t.Get_Type_Number(), t);
    const QJsonArray scenarioStations =
        QJsonDocument::fromJson(demo::scenarioJson()).object().value("stations").toArray();

    for (const demo::Station &s : demo::stations()) {
        QVector<OIDPrototipe> polled;
        types[s.type].Parameters_Of_Purpose(StationPrototype::PurposeState, polled);
        QVector<OIDPrototipe> shown;
        types[s.type].Parameters_Of_Purpose(StationPrototype::PurposeDisplay, shown);
        if (s.behaviour == demo::Behaviour::EchoOnly) {
            QVERIFY2(polled.isEmpty() && types[s.type].Parameter_Count() == 0, qPrintable(s.name));
            continue;
        }
        // Every polled OID answers with an INTEGER (the types' code 1); at the start no state
        // parameter shows a fault bit.
        for (const OIDPrototipe &p : polled + shown) {
            const QString answer =
                sim.command(QStringLiteral("get %1 %2").arg(s.address, p.Get_OID()));
            const QStringList parts = answer.split(QLatin1Char(' '));
            QVERIFY2(parts.size() == 5 && parts.at(3) == QLatin1String("INTEGER"),
                     qPrintable(answer));
            if (p.Get_Group() == 1)
                QVERIFY2((parts.at(4).toLongLong() & p.Get_Key()) == 0, qPrintable(answer));
        }
        // The station that turns faulty raises a bit of its type's fault mask.
        for (const QJsonValue &v : scenarioStations) {
            const QJsonObject agent = v.toObject();
            if (agent.value("address").toString() != s.address)
                continue;
            QCOMPARE(agent.value("silent").toBool(), s.behaviour == demo::Behaviour::Silent);
            const QJsonArray changes = agent.value("changes").toArray();
            QCOMPARE(changes.isEmpty(), s.behaviour != demo::Behaviour::TurnsFaulty);
            for (const QJsonValue &c : changes) {
                const QJsonObject values = c.toObject().value("values").toObject();
                const qint64 raised =
                    values.value(polled.first().Get_OID()).toObject().value("value").toInt();
                QVERIFY((raised & polled.first().Get_Key()) != 0);
            }
        }
    }
    QCOMPARE(sim.stop(), 0);
}

// The parameter window's and the configurator's groups of the radio-station type hold every kind
// of parameter, and a simulated station answers each with a value its editor shows whole.
void tst_DemoData::stationAnswersEveryKindItsTypeShows()
{
    stationsim::StationSimProcess sim;
    QVERIFY2(startDemoStations(sim), qPrintable(sim.errorText()));

    StationPrototype radio = demo::stationTypes().first();
    QCOMPARE(quint8(radio.Get_Type_Number()), demo::RadioType);
    const QString station = demo::stations().first().address;
    QMap<int, QSet<int>> kindsOf; // purpose -> type codes
    for (const int purpose : {int(StationPrototype::PurposeWindow),
                              int(StationPrototype::PurposeConfigurator)}) {
        QVector<OIDPrototipe> params;
        radio.Parameters_Of_Purpose(purpose, params);
        for (const OIDPrototipe &p : params) {
            const int type = p.Get_Type();
            kindsOf[purpose] << type;
            const QString answer =
                sim.command(QStringLiteral("get %1 %2").arg(station, p.Get_OID()));
            const QByteArray bytes = answeredOctets(answer);
            if (ParamRows::isContainer(type)) {
                const QVector<ContainerLayout::Value> values =
                    ContainerLayout::decode(bytes, p, 0);
                QCOMPARE(values.size(), ParamRows::Row::parameter(p).elements().size());
                QVERIFY2(values.size() == 3, qPrintable(answer));
            } else if (type == 50) {
                const SubscriberLists::ListValue list = SubscriberLists::readList(bytes);
                QVERIFY2(!list.caption.isEmpty(), qPrintable(answer));
                const SubscriberLists::Rows rows = SubscriberLists::decode50(list.records);
                QCOMPARE(rows.size(), 3);
                QCOMPARE(rows.first().first(), QStringLiteral("2100145"));
            } else if (type == 3) {
                QVERIFY2(!bytes.isEmpty(), qPrintable(answer));
            } else {
                QVERIFY2(answer.split(QLatin1Char(' ')).value(3) == QLatin1String("INTEGER"),
                         qPrintable(answer));
            }
        }
    }
    const auto has = [&kindsOf](int type) {
        for (const QSet<int> &kinds : kindsOf)
            if (kinds.contains(type))
                return true;
        return false;
    };
    // Numbers and choices (1), texts (3), bit groups (13), containers (4), a subscriber list (50).
    for (const int type : {1, 3, 4, 13, 50})
        QVERIFY2(has(type), qPrintable(QString::number(type)));
    QVERIFY(kindsOf[StationPrototype::PurposeConfigurator].contains(4));
    QVERIFY(kindsOf[StationPrototype::PurposeWindow].contains(4));
    QCOMPARE(sim.stop(), 0);
}

void tst_DemoData::reportReadsTheStatesTheMonitorLogs()
{
    TestDatabase database(QStringLiteral("demoreport"));
    QString error;
    QVERIFY2(database.create(&error), qPrintable(error));
    QSqlDatabase root = database.root();
    qint64 mark = -1;
    QVERIFY2(demo::Report::lastLogId(root, &mark, &error), qPrintable(error));
    QCOMPARE(mark, 0);

    const QDateTime now = QDateTime::currentDateTime();
    const int period = demo::PollPeriodSeconds * 1000;
    auto insert = [&](int secondsAgo, uint event, const QString &object, quint64 value) {
        QSqlQuery q(root);
        q.prepare(QStringLiteral("insert into log_work (date_time_event, user, type_obj, id_obj, "
                                 "num_po, num_event, value_event, deskribe) "
                                 "values (?, 'operator', 1, ?, 4, ?, ?, '')"));
        q.addBindValue(now.addSecs(-secondsAgo));
        q.addBindValue(object);
        q.addBindValue(event);
        q.addBindValue(value);
        return q.exec();
    };
    // Rows as the monitor writes them: monitoring on, the echo station answering, the faulty
    // station's state parameter, the silent repeater losing its link; and a row of an address
    // that merely begins like the faulty station's.
    QVERIFY(insert(60, 0x107, demo::mapName(), 1));
    QVERIFY(insert(55, 0x401, QStringLiteral("127.0.0.8?pro=ПС-3"), 3));
    QVERIFY(insert(50, 0x401,
                   QStringLiteral("127.0.0.5?oid=%1 val=2 pro=РС-46М").arg(demo::radioStateOid()),
                   4));
    QVERIFY(insert(45, 0x401, QStringLiteral("127.0.0.9"), 2));
    QVERIFY(insert(40, 0x401, QStringLiteral("127.0.0.50?oid=x val=0 pro=y"), 3));

    demo::Report report;
    QVERIFY2(report.read(root, mark, period, demo::SilentRounds, &error), qPrintable(error));
    QCOMPARE(report.rows().size(), 5);
    QVERIFY(report.monitoringOn());
    const QVector<demo::StationVerdict> verdicts = report.verdicts(now);
    QCOMPARE(verdicts.size(), demo::stations().size());
    for (const demo::StationVerdict &v : verdicts)
        QVERIFY2(v.asExpected, qPrintable(demo::Report::describe({v}).join("")));
    QVERIFY(report.allAsExpected(now));

    // Monitoring just switched on: stations without a row are not judged yet.
    QVERIFY(insert(0, 0x107, demo::mapName(), 0));
    QVERIFY(insert(0, 0x107, demo::mapName(), 1));
    QVERIFY(report.read(root, mark, period, demo::SilentRounds, &error));
    QVERIFY(!report.allAsExpected(now));
    QCOMPARE(report.verdicts(now).first().state, int(demo::Waiting));
    // Rows before the mark are not new.
    QVERIFY(demo::Report::lastLogId(root, &mark, &error));
    QVERIFY(report.read(root, mark, period, demo::SilentRounds, &error));
    QVERIFY(report.rows().isEmpty());
    QVERIFY(!report.monitoringOn());
}

QTEST_MAIN(tst_DemoData)
#include "tst_demodata.moc"
