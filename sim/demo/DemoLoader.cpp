#include "DemoLoader.h"

#include "DemoArt.h"
#include "DemoNetwork.h"

#include "account/SettingsWords.h"
#include "account/UserAccount.h"
#include "db/DbAccounts.h"
#include "db/DbConnection.h"
#include "map/StationAddress.h"
#include "platform/Registry.h"
#include "proto/PrototipeFile.h"

#include <QDataStream>
#include <QDateTime>
#include <QFile>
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

// The grants the user editor gives a user who holds the monitoring right only: read the
// programs and station types, the reference tables and the map tables, read its own row of
// `rvsusers` and change its password there. No server-wide privilege: the server is set up with
// a packet large enough for every program, so no account needs to change its globals.
QStringList monitoringGrants(const QString &database, const QString &account)
{
    const QString db = DbAccounts::quotedName(database);
    QStringList grants{
        QStringLiteral("grant SELECT on %1.programms to %2").arg(db, account),
        QStringLiteral("grant SELECT, UPDATE(date_change_password,lastP) on %1.rvsusers to %2")
            .arg(db, account),
    };
    for (const char *table :
         {"rvsprconfpages", "rvsprototipe",   "rvsprstatuses", "oidlist",     "oidmask",
          "ext_po",         "autorelements",  "boundsmap",     "elementsmap", "idkmap",
          "nodemap",        "relationsmap",   "rolemap",       "tablemap",    "tagsmap",
          "type_st",        "typeelementmap", "waymap",        "rvsmap",      "krugrvs",
          "soedst",         "station"})
        grants << QStringLiteral("grant SELECT on %1.%2 to %3")
                      .arg(db, QString::fromLatin1(table), account);
    return grants;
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

// The operator's user record, once the login and the password pass the suite's rules.
bool prepareOperator(const Installation &in, UserAccount &user, QString *error)
{
    if (UserAccount::Check_Login(in.login) != 0) {
        *error =
            QStringLiteral("the login \"%1\" is not 6 to 16 Latin letters or digits").arg(in.login);
        return false;
    }
    user.Set_Login(in.login);
    user.Set_FIO(QStringLiteral("Демонстрационный оператор"));
    user.Set_Post(QStringLiteral("Диспетчер связи"));
    user.Set_Date_Change_Password(QDateTime::currentDateTime());
    user.Set_Rights_Mask(1u << UserAccount::Monitoring);
    if (const int refused = user.Check_New_Password(in.password)) {
        *error = QStringLiteral("the operator's password does not meet the password policy: ") +
                 passwordRefusal(refused);
        return false;
    }
    return true;
}

bool createOperator(QSqlDatabase &db, const Installation &in, const UserAccount &user,
                    QString *error)
{
    const QString account = DbAccounts::quoted(db, in.login);
    QStringList statements{
        QStringLiteral("drop user if exists %1").arg(account),
        QStringLiteral("create user %1 identified by %2")
            .arg(account, DbAccounts::quoted(db, in.password)),
    };
    statements << monitoringGrants(in.database, account);
    QSqlQuery query(db);
    for (const QString &statement : statements) {
        if (!query.exec(statement)) {
            // The statement holds the password: name the account, not the text.
            *error = QStringLiteral("the account %1 could not be set up: %2")
                         .arg(in.login, query.lastError().databaseText());
            return false;
        }
    }
    return run(query, QStringLiteral("delete from rvsusers where login_user=?"), {in.login},
               error) &&
           run(query,
               QStringLiteral("insert into rvsusers (login_user,FIO,post,date_change_password,"
                              "user_right,lastP) values (?,?,?,?,?,?)"),
               {user.Get_Login(), user.Get_FIO(), user.Get_Post(), user.Get_Date_Change_Password(),
                user.Get_Rights_Mask(), user.Get_History_Bytes()},
               error);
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
    UserAccount user(in.group);
    if (!prepareOperator(in, user, error))
        return false;
    if (!root.transaction()) {
        *error = QStringLiteral("no transaction: ") + root.lastError().text();
        return false;
    }
    if (!loadStationTypes(root, error) || !loadMap(root, error)) {
        root.rollback();
        return false;
    }
    if (!root.commit()) {
        *error = QStringLiteral("the station types and the map were not stored: ") +
                 root.lastError().text();
        return false;
    }
    if (!createOperator(root, in, user, error))
        return false;
    QString why;
    if (!DbAccounts::recreateLogger(root, in.database, DbConnection::loggerPassword(in.group),
                                    &why)) {
        *error = QStringLiteral("the event-log account logger could not be set up: ") + why;
        return false;
    }
    return true;
}

} // namespace demo
