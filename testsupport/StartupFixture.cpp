#include "StartupFixture.h"

#include "eventlog/EventLogger.h"

#include "db/DbAccounts.h"
#include "db/DbConnection.h"
#include "platform/Registry.h"
#include "proto/PrototipeFile.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QPushButton>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>
#include <QtEndian>

namespace {
const QString zelkondb = QStringLiteral("zelkondb");
const QString zelkondbConnection = QStringLiteral("StartupFixtureZelkondb");

bool run(QSqlQuery &q, const QString &statement, QString *error)
{
    if (q.exec(statement))
        return true;
    *error = statement + QStringLiteral(": ") + q.lastError().text();
    return false;
}

QByteArray littleEndianCount(int count)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(count, bytes.data());
    return bytes;
}
} // namespace

StartupFixture::StartupFixture(const QString &tag, Database form) : m_form(form), m_db(tag) {}

StartupFixture::~StartupFixture()
{
    // A private server goes with its accounts.
    if (m_form == Zelkondb) {
        if (QSqlDatabase::contains(zelkondbConnection)) {
            QSqlDatabase::database(zelkondbConnection, false).close();
            QSqlDatabase::removeDatabase(zelkondbConnection);
        }
        return;
    }
    QSqlDatabase db = m_db.root();
    if (!db.isOpen())
        return;
    QSqlQuery q(db);
    for (const QString &account : m_accounts)
        q.exec(QStringLiteral("DROP USER IF EXISTS %1").arg(DbAccounts::quotedName(account)));
}

QString StartupFixture::databaseName() const
{
    return m_form == Zelkondb ? zelkondb : m_db.name();
}

QSqlDatabase StartupFixture::root()
{
    if (m_form == OwnDatabase)
        return m_db.root();
    QSqlDatabase db = QSqlDatabase::database(zelkondbConnection, false);
    if (db.isOpen() && db.databaseName() == zelkondb)
        return db;
    return DbConnection::open(zelkondbConnection, TestDatabase::host(), zelkondb,
                              QStringLiteral("root"), TestDatabase::rootPassword());
}

bool StartupFixture::setUp(QString *error)
{
    if (m_form == Zelkondb)
        return createZelkondb(error) && reset(error);
    return m_db.create(error) && m_db.grantLogger(error) && reset(error);
}

bool StartupFixture::createZelkondb(QString *error)
{
    m_server = std::make_unique<PrivateServer>();
    if (!m_server->start(error) || !m_server->use(error))
        return false;
    {
        QSqlDatabase server = DbConnection::open(zelkondbConnection, TestDatabase::host(),
                                                 QString(), QStringLiteral("root"),
                                                 TestDatabase::rootPassword());
        if (!server.isOpen()) {
            *error = QStringLiteral("no test database server: ") + server.lastError().text();
            return false;
        }
        QSqlQuery q(server);
        if (!run(q, QStringLiteral("CREATE DATABASE IF NOT EXISTS ") + zelkondb, error))
            return false;
        server.close();
    }
    if (!TestDatabase::loadSchema(zelkondb, error))
        return false;
    QSqlDatabase db = root();
    QSqlQuery q(db);
    if (!run(q,
             QStringLiteral("CREATE USER IF NOT EXISTS logger IDENTIFIED BY ") +
                 DbAccounts::quoted(db, DbConnection::loggerPassword()),
             error))
        return false;
    for (const QString &grant : DbAccounts::loggerGrants(zelkondb)) {
        if (!run(q, grant, error))
            return false;
    }
    return true;
}

bool StartupFixture::reset(QString *error)
{
    // Rows the case before handed to the event log's writer (a window's end row) land before the
    // table is emptied, not in the next case's rows.
    EventLogger::Wait_Written(30000);
    QSqlQuery q(root());
    for (const char *table : {"log_work", "rvsusers", "programms"}) {
        if (!q.exec(QStringLiteral("delete from ") + QLatin1String(table))) {
            *error = q.lastError().text();
            return false;
        }
    }
    m_location = std::make_unique<QTemporaryDir>();
    if (!m_location->isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    m_registry = m_registryFiles.next();
    const QString group = QStringLiteral("Zelkon");
    Registry::setValue(group, QStringLiteral("iphost"), TestDatabase::host());
    Registry::setValue(group, QStringLiteral("namebd"), databaseName());
    Registry::setValue(group, QStringLiteral("Location"), location());
    return true;
}

QString StartupFixture::addUser(const QString &password, uint rights, int ageDays, bool withRow)
{
    QString login = QStringLiteral("zu");
    for (int i = 0; i < 10; ++i)
        login += QChar('a' + QRandomGenerator::global()->bounded(26));
    QSqlDatabase db = root();
    QSqlQuery q(db);
    const QString account = DbAccounts::quotedName(login);
    if (!q.exec(QStringLiteral("CREATE USER %1 IDENTIFIED BY %2")
                    .arg(account, DbAccounts::quoted(db, password)))) {
        qWarning("StartupFixture: %s", qPrintable(q.lastError().text()));
        return QString();
    }
    m_accounts << login;
    if (!q.exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1.* TO %2")
                    .arg(DbAccounts::quotedName(databaseName()), account))) {
        qWarning("StartupFixture: %s", qPrintable(q.lastError().text()));
        return QString();
    }
    if (withRow) {
        q.prepare(QStringLiteral("insert into rvsusers (login_user, FIO, post, "
                                 "date_change_password, user_right) values (?, ?, ?, ?, ?)"));
        q.addBindValue(login);
        q.addBindValue(QStringLiteral("Иванов И. И."));
        q.addBindValue(QStringLiteral("Диспетчер"));
        q.addBindValue(QDateTime::currentDateTime().addDays(-ageDays));
        q.addBindValue(rights);
        if (!q.exec()) {
            qWarning("StartupFixture: %s", qPrintable(q.lastError().text()));
            return QString();
        }
    }
    return login;
}

bool StartupFixture::clearLog()
{
    EventLogger::Wait_Written(30000);
    QSqlQuery q(root());
    if (!q.exec(QStringLiteral("delete from log_work"))) {
        qWarning("StartupFixture: %s", qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

QStringList StartupFixture::logRows()
{
    // Rows handed to the event log's writer without waiting are in the table first.
    EventLogger::Wait_Written(30000);
    QStringList rows;
    QSqlQuery q(root());
    if (!q.exec(QStringLiteral("select user, type_obj, id_obj, num_event, value_event, deskribe "
                               "from log_work order by idlog_work"))) {
        rows << QStringLiteral("<query failed: %1>").arg(q.lastError().text());
        return rows;
    }
    while (q.next()) {
        rows << QStringLiteral("%1|%2|%3|0x%4|%5|%6")
                    .arg(logText(q.value(0)), q.value(1).toString(), logText(q.value(2)),
                         QString::number(q.value(3).toUInt(), 16), q.value(4).toString(),
                         logText(q.value(5)));
    }
    return rows;
}

QString StartupFixture::logText(const QVariant &value)
{
    return value.isNull() ? QStringLiteral("<NULL>") : value.toString();
}

bool StartupFixture::addProgram(const QString &name, const QString &version, const QByteArray &data)
{
    QSqlQuery q(root());
    q.prepare(
        QStringLiteral("insert into programms (name_prog, vers, prog_data) values (?, ?, ?)"));
    q.addBindValue(name);
    q.addBindValue(version);
    q.addBindValue(data);
    if (!q.exec())
        qWarning("StartupFixture: %s", qPrintable(q.lastError().text()));
    return q.isActive();
}

bool StartupFixture::setProgramVersion(const QString &name, const QString &version)
{
    QSqlQuery q(root());
    q.prepare(QStringLiteral("update programms set vers = ? where name_prog = ?"));
    q.addBindValue(version);
    q.addBindValue(name);
    return q.exec() && q.numRowsAffected() > 0;
}

bool StartupFixture::writeScript(const QString &name, const QByteArray &body)
{
    QFile f(m_location->filePath(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write("#!/bin/sh\n" + body) != body.size() + 10)
        return false;
    f.close();
    return f.setPermissions(f.permissions() | QFile::ExeOwner);
}

bool StartupFixture::writeFreshenStub()
{
    // Written under another name first, so a reader never sees half the arguments.
    return writeScript(QStringLiteral("freshen"),
                       "cd \"$(dirname \"$0\")\"\nprintf '%s\\n' \"$@\" > freshen.args.tmp\n"
                       "mv freshen.args.tmp freshen.args\n");
}

QByteArray StartupFixture::readFile(const QString &name) const
{
    QFile f(m_location->filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool StartupFixture::acceptUpdateOffer()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top->windowTitle() != QStringLiteral("Проверка обновлений"))
            continue;
        for (QPushButton *b : top->findChildren<QPushButton *>()) {
            if (b->text() == QStringLiteral("Да")) {
                b->click();
                return true;
            }
        }
    }
    return false;
}

void StartupTestCase::initTestCase()
{
    f = std::make_unique<StartupFixture>(m_tag, m_form);
    QString error;
    QVERIFY2(f->setUp(&error), qPrintable(error));
}

void StartupTestCase::cleanupTestCase()
{
    f.reset();
}

void StartupTestCase::init()
{
    QString error;
    QVERIFY2(f->reset(&error), qPrintable(error));
}

QByteArray StartupFixture::protoFile(const QVector<StationPrototype> &types)
{
    // The writer puts one type into each file it writes; a file of several is their count and
    // then the records of one-type files one after the other.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("type.proto"));
    QByteArray records;
    for (const StationPrototype &type : types) {
        if (PrototipeFile().Write_Proto_Files({type}, path, false) != 0)
            return QByteArray();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        records += file.readAll().mid(4);
    }
    return littleEndianCount(types.size()) + records;
}

QByteArray StartupFixture::protoFile(int typeNumber, const QString &name)
{
    StationPrototype type;
    type.Set_Type_Number(typeNumber);
    type.Set_Name(name);
    return protoFile(QVector<StationPrototype>{type});
}
