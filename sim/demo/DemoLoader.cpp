#include "DemoLoader.h"

#include "DemoArt.h"
#include "DemoNetwork.h"

#include "account/SettingsWords.h"
#include "account/UserAccount.h"
#include "db/AccountStatements.h"
#include "db/DbAccounts.h"
#include "db/DbConnection.h"
#include "db/WorkConnection.h"
#include "map/StationAddress.h"
#include "platform/Registry.h"
#include "proto/PrototipeFile.h"
#include "startup/StationTypeCache.h"

#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

namespace demo {

namespace {

// Runs a prepared statement with its values bound in order.
bool run(QSqlQuery &query, const QString &statement, const QVariantList &values, QString *error)
{
    if (!query.prepare(statement)) {
        *error = statement + QStringLiteral(": ") + query.lastError().text();
        return false;
    }
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec()) {
        *error = statement + QStringLiteral(": ") + query.lastError().text();
        return false;
    }
    return true;
}

// The first column of the first row of a bound query; false when there is no row.
bool fetchId(QSqlQuery &query, const QString &statement, const QVariantList &values, QVariant &id,
             QString *error)
{
    if (!run(query, statement, values, error))
        return false;
    if (!query.next()) {
        *error = statement + QStringLiteral(": the row just written is not there");
        return false;
    }
    id = query.value(0);
    query.finish();
    return true;
}

QByteArray streamed(const QImage &image)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    out << image;
    return bytes;
}

QByteArray circleList(const QVector<qint32> &ids)
{
    if (ids.isEmpty())
        return QByteArray("");
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    out << qint32(ids.size());
    for (qint32 id : ids)
        out << id;
    return bytes;
}

bool loadStationTypes(QSqlDatabase &db, QString *error)
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        *error =
            QStringLiteral("no temporary folder for the station-type files: ") + dir.errorString();
        return false;
    }
    const QVector<StationPrototype> types = stationTypes();
    PrototipeFile writer;
    if (const quint8 code = writer.Write_Proto_Files(types, dir.path(), true)) {
        *error = QStringLiteral("the station-type files could not be written (error %1)").arg(code);
        return false;
    }
    QSqlQuery query(db);
    for (int i = 0; i < types.size(); ++i) {
        const QString name = QStringLiteral("B_P_%1").arg(i);
        QFile file(dir.filePath(name + QStringLiteral(".proto")));
        if (!file.open(QIODevice::ReadOnly)) {
            *error = file.fileName() + QStringLiteral(": ") + file.errorString();
            return false;
        }
        const QByteArray bytes = file.readAll();
        if (!run(query, QStringLiteral("delete from programms where name_prog=?"), {name}, error) ||
            !run(query,
                 QStringLiteral("insert into programms (name_prog, vers, prog_data) "
                                "values (?,?,?)"),
                 {name, QStringLiteral("1.0"), bytes}, error))
            return false;
    }
    return true;
}

bool removeMap(QSqlQuery &query, const QString &name, QString *error)
{
    if (!run(query, QStringLiteral("select idrvsmap from rvsmap where namemap=?"), {name}, error))
        return false;
    QVariantList ids;
    while (query.next())
        ids << query.value(0);
    query.finish();
    for (const QVariant &id : ids) {
        for (const char *table : {"station", "krugrvs", "soedst", "rvs_st_coord", "rvsmap"}) {
            const QString column = qstrcmp(table, "rvs_st_coord") == 0 ? QStringLiteral("id_map")
                                                                       : QStringLiteral("idrvsmap");
            if (!run(query,
                     QStringLiteral("delete from %1 where %2=?")
                         .arg(QString::fromLatin1(table), column),
                     {id}, error))
                return false;
        }
    }
    return true;
}

bool loadMap(QSqlDatabase &db, QString *error)
{
    QSqlQuery query(db);
    if (!removeMap(query, mapName(), error))
        return false;

    QVector<QPoint> line;
    for (const Station &s : stations())
        if (s.type == RadioType)
            line << s.position + QPoint(PictureSize / 2, PictureSize / 2);
    const QByteArray background = streamed(mapBackground(line));

    if (!run(query, QStringLiteral("call add_rvs_map(?,?,?,?,?,?,?,?,?)"),
             {mapName(), QStringLiteral("1"), background, 0, 1, uint(MapWidth), uint(MapHeight),
              100u, 0},
             error))
        return false;
    QVariant mapId;
    if (!fetchId(query,
                 QStringLiteral("select idrvsmap from rvsmap where namemap=? "
                                "order by idrvsmap desc"),
                 {mapName()}, mapId, error))
        return false;

    QMap<QString, qint32> circleIds;
    for (const QString &circle : circles()) {
        QVariant id;
        if (!run(query, QStringLiteral("call add_krug_rvs(?,?,?,?,?)"), {circle, mapId, 0, 0, 0},
                 error) ||
            !fetchId(query,
                     QStringLiteral("select idkrug from krugrvs where idrvsmap=? and namekrug=?"),
                     {mapId, circle}, id, error))
            return false;
        circleIds.insert(circle, qint32(id.toUInt()));
    }

    QVector<qint64> uids;
    for (const Station &s : stations()) {
        QVector<qint32> krugs;
        for (const QString &circle : s.circles)
            krugs << circleIds.value(circle);
        const QVariantList values{
            s.name,
            mapId,
            circleList(krugs),
            int(qint8(s.type)),
            uint(StationAddress::fromText(s.address)),
            0u, // no second address
            0,  // mask
            0,  // monitored
            -1, // count byte 255, as the map editor stores it
            double(s.position.x()),
            double(s.position.y()),
            0,   // label angle
            0.0, // label in its default place, centred under the picture
            0.0,
            0,         // code
            qint64(0), // reference
        };
        QVariant uid;
        if (!run(query, QStringLiteral("call add_stantion(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                 values, error) ||
            !fetchId(query, QStringLiteral("select uid from station where idrvsmap=? and namest=?"),
                     {mapId, s.name}, uid, error))
            return false;
        uids << uid.toLongLong();
    }

    for (const Link &link : links()) {
        if (!run(query, QStringLiteral("call add_soed_stantion(?,?,?)"),
                 {mapId, uids.at(link.first), uids.at(link.second)}, error))
            return false;
    }
    return true;
}

QString passwordRefusal(int code)
{
    switch (code) {
    case -1:
        return QStringLiteral("it is shorter than 8 characters");
    case -2:
        return QStringLiteral("it mixes too few kinds of characters (digits, small and capital "
                              "Latin letters, signs, others)");
    default:
        return QStringLiteral("it repeats an earlier password");
    }
}

// A user's record, once the login and the password pass the suite's rules.
bool prepareUser(const DemoUser &demoUser, const QString &password, UserAccount &user,
                 QString *error)
{
    if (UserAccount::Check_Login(demoUser.login) != 0) {
        *error = QStringLiteral("the login \"%1\" is not 6 to 16 Latin letters or digits")
                     .arg(demoUser.login);
        return false;
    }
    user.Set_Login(demoUser.login);
    user.Set_FIO(demoUser.fio);
    user.Set_Post(demoUser.post);
    user.Set_Date_Change_Password(QDateTime::currentDateTime());
    user.Set_Rights_Mask(demoUser.rights);
    if (const int refused = user.Check_New_Password(password)) {
        *error = QStringLiteral("the password of %1 does not meet the password policy: ")
                     .arg(demoUser.login) +
                 passwordRefusal(refused);
        return false;
    }
    return true;
}

// The server account with the grants of the user's rights, as the user editor makes it, and
// the user's row.
bool createUser(QSqlDatabase &db, const QString &database, const UserAccount &user,
                QString *error)
{
    const QString login = user.Get_Login();
    QSqlQuery query(db);
    QVector<AccountStatements::Group> groups{
        AccountStatements::changeAccount(db, login, user.Get_Last_Password())};
    groups += AccountStatements::grantGroups(login, user);
    // The user editor's grants name the suite's database; demo data loaded into another one
    // gets the same grants there.
    if (database != AccountStatements::databaseName()) {
        const QString from = QStringLiteral(" ON %1.").arg(AccountStatements::databaseName());
        const QString to = QStringLiteral(" ON %1.").arg(DbAccounts::quotedName(database));
        for (AccountStatements::Group &group : groups)
            for (QString &statement : group.statements)
                statement.replace(from, to);
    }
    const AccountStatements::Outcome outcome = AccountStatements::run(query, login, groups);
    if (outcome.code != AccountStatements::Saved) {
        // The statement holds the password: name the account, not the text.
        *error = QStringLiteral("the account %1 could not be set up: %2")
                     .arg(login, outcome.errorText);
        return false;
    }
    return run(query, QStringLiteral("delete from rvsusers where login_user=?"), {login}, error) &&
           run(query,
               QStringLiteral("insert into rvsusers (login_user,FIO,post,date_change_password,"
                              "user_right,lastP) values (?,?,?,?,?,?)"),
               {user.Get_Login(), user.Get_FIO(), user.Get_Post(), user.Get_Date_Change_Password(),
                user.Get_Rights_Mask(), user.Get_History_Bytes()},
               error);
}

// The repeater prototype relaysetup looks for and one template of it: the configuration a
// repeater of the demo network has, as relaysetup itself stores it.
bool loadRepeaterPrototype(QSqlDatabase &db, QString *error)
{
    QSqlQuery query(db);
    if (!run(query, QStringLiteral("delete from rvsprototipeshablon where num_rvsprototipe in "
                                   "(select idRVSPrototipe from rvsprototipe where RVSPrName=?)"),
             {repeaterPrototypeName()}, error) ||
        !run(query, QStringLiteral("delete from rvsprototipe where RVSPrName=?"),
             {repeaterPrototypeName()}, error) ||
        !run(query, QStringLiteral("insert into rvsprototipe (RVSPrName) values (?)"),
             {repeaterPrototypeName()}, error))
        return false;
    QVariant id;
    if (!fetchId(query, QStringLiteral("select idRVSPrototipe from rvsprototipe where RVSPrName=?"),
                 {repeaterPrototypeName()}, id, error))
        return false;
    return run(query,
               QStringLiteral("insert into rvsprototipeshablon (num_rvsprototipe, date_time, "
                              "description, shablon_data) values (?,?,?,?)"),
               {id, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                repeaterTemplateNote(), repeaterTemplate()},
               error);
}

// One row of every event class the log viewer decodes, written as the programs write them.
bool loadLogRows(QSqlDatabase &db, const QString &operatorLogin, QString *error)
{
    struct Row
    {
        uint typeObj;
        QString idObj;
        uint program;
        uint event;
        quint64 value;
        QString text;
    };
    const QString radio = stations().at(0).address;
    const QString silent = stations().at(7).address;
    const QVector<Row> rows{
        {0, QString(), 4, 0x001, 0, QString()},
        {0, QString(), 4, 0x003, 3, QString()},
        {1, mapName(), 4, 0x101, 0, QString()},
        {1, mapName(), 3, 0x103, 2, QString()},
        {2, radio, 2, 0x206, 2, QStringLiteral("Канал: осн. -> рез.")},
        {3, stationTypes().at(0).Get_Name(), 1, 0x301, 0, QString()},
        {2, silent, 4, 0x401, 2, QString()},
        {2, radio, 4, 0x402, 0, QString()},
        {6, QStringLiteral("dispatch1"), 6, 0x601, 0, QString()},
        {7, QStringLiteral("ЧС2-4521"), 4, 0x701, 17, QString()},
        {0, QString(), 4, 0x002, 0, QString()},
    };
    QSqlQuery query(db);
    QDateTime at = QDateTime::currentDateTime().addSecs(-3600);
    for (const Row &r : rows) {
        at = at.addSecs(300);
        if (!run(query,
                 QStringLiteral("insert into log_work (date_time_event, user, type_obj, id_obj, "
                                "num_po, num_event, value_event, deskribe) "
                                "values (?,?,?,?,?,?,?,?)"),
                 {at, operatorLogin, r.typeObj, r.idObj, r.program, r.event, r.value, r.text},
                 error))
            return false;
    }
    return true;
}

} // namespace

bool writeRegistry(const Installation &in, QString *error)
{
    MonPWord monitor;
    monitor.showProperties = true;
    monitor.showEvents = true;
    monitor.fullScreen = true;
    monitor.autoMonitoring = true;
    monitor.autoOpenMap = true;
    monitor.sound = MonPWord::SoundNone;
    monitor.pollPeriod = PollPeriodSeconds;
    monitor.packets = SilentRounds;

    auto group = Registry::openGroup(in.group);
    group->setValue(QStringLiteral("Location"), in.location);
    group->setValue(QStringLiteral("iphost"), in.host);
    group->setValue(QStringLiteral("namebd"), in.database);
    group->setValue(QString::fromLatin1(MainPWord::name),
                    SettingsWords::format(MainPWord{}.encode()));
    group->setValue(QString::fromLatin1(MonPWord::name), SettingsWords::format(monitor.encode()));
    group->setValue(QStringLiteral("LastMap"), mapName());
    group->sync();
    if (group->status() != QSettings::NoError) {
        *error =
            QStringLiteral("the registry file %1 could not be written").arg(Registry::filePath());
        return false;
    }
    return true;
}

bool loadDatabase(QSqlDatabase &root, const Installation &in, QString *error)
{
    QVector<UserAccount> accounts;
    for (const DemoUser &u : demoUsers(in.login)) {
        const QString password = u.login == in.login ? in.password : in.passwords.value(u.login);
        if (password.isEmpty())
            continue;
        UserAccount user(in.group);
        if (!prepareUser(u, password, user, error))
            return false;
        accounts << user;
    }
    if (!root.transaction()) {
        *error = QStringLiteral("no transaction: ") + root.lastError().text();
        return false;
    }
    if (!loadStationTypes(root, error) || !loadMap(root, error) ||
        !loadRepeaterPrototype(root, error) || !loadLogRows(root, in.login, error)) {
        root.rollback();
        return false;
    }
    if (!root.commit()) {
        *error = QStringLiteral("the station types and the map were not stored: ") +
                 root.lastError().text();
        return false;
    }
    for (const UserAccount &user : accounts)
        if (!createUser(root, in.database, user, error))
            return false;
    QString why;
    if (!DbAccounts::recreateLogger(root, in.database, DbConnection::loggerPassword(in.group),
                                    &why)) {
        *error = QStringLiteral("the event-log account logger could not be set up: ") + why;
        return false;
    }
    return true;
}

bool installStationTypes(const Installation &in, const QString &login, const QString &password,
                         QString *error)
{
    StationTypeCache::Refresh refreshed;
    {
        WorkConnection connection(nullptr);
        connection.setAttempts(1, 0);
        connection.configure(in.host, in.database, login, password);
        refreshed = StationTypeCache::refresh(connection, in.location, in.group);
        connection.database().close();
    }
    QSqlDatabase::removeDatabase(WorkConnection::connectionName());
    if (refreshed.serverLost) {
        *error = QStringLiteral("the station types could not be read from %1: %2")
                     .arg(in.database, refreshed.serverError);
        return false;
    }
    if (refreshed.result != StationTypeCache::Written) {
        *error = QStringLiteral("the station-type file %1 could not be written")
                     .arg(refreshed.fileName);
        return false;
    }
    QVector<StationPrototype> installed;
    StationTypeCache::load(in.location, installed);
    if (installed.size() < stationTypes().size()) {
        *error = QStringLiteral("%1 of the %2 station types are in %3")
                     .arg(installed.size())
                     .arg(stationTypes().size())
                     .arg(in.location);
        return false;
    }
    return true;
}

} // namespace demo

namespace demo {

QVector<DemoUser> demoUsers(const QString &operatorLogin)
{
    const auto right = [](UserAccount::Right r) { return 1u << r; };
    return {
        {operatorLogin, right(UserAccount::Monitoring), QStringLiteral("Демонстрационный оператор"),
         QStringLiteral("Диспетчер связи"), QStringLiteral("netwatch")},
        {QStringLiteral("mapmaker"), right(UserAccount::Monitoring) | right(UserAccount::MapEditing),
         QStringLiteral("Картограф Демо"), QStringLiteral("Инженер"), QStringLiteral("chartmaker")},
        {QStringLiteral("logkeeper"), right(UserAccount::LogManagement),
         QStringLiteral("Журналист Демо"), QStringLiteral("Инженер"), QStringLiteral("journalview")},
        // A user manager passes on only the rights it holds itself, so the one who edits
        // every other demo user holds them all.
        {QStringLiteral("staffadmin"), UserAccount::Administrator,
         QStringLiteral("Кадровик Демо"), QStringLiteral("Администратор"),
         QStringLiteral("staffeditor")},
        {QStringLiteral("configurer"),
         right(UserAccount::Monitoring) | right(UserAccount::StationConfiguration),
         QStringLiteral("Настройщик Демо"), QStringLiteral("Электромеханик"),
         QStringLiteral("stationsetup relaysetup")},
        {QStringLiteral("archivist"), right(UserAccount::DatabaseExport),
         QStringLiteral("Архивариус Демо"), QStringLiteral("Администратор"),
         QStringLiteral("syscontrol freshen")},
    };
}

QString newPassword()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString text = QStringLiteral("Zk-");
    for (int i = 0; i < 12; ++i)
        text += QLatin1Char(
            alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))]);
    return text + QLatin1Char('7');
}

} // namespace demo
