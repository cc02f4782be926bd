#include "db/DatabaseRebuild.h"

#include "db/DbAccounts.h"
#include "db/DbConnection.h"
#include "db/StatementCancel.h"
#include "startup/EndSignals.h"
#include "text/NameList.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// How long the event log's connections may take to end once `logger` is locked.
const int LoggerWaitMs = 10000;
const QString Database = QStringLiteral("zelkondb");
} // namespace

DatabaseRebuild::DatabaseRebuild(TableCarry &carry, const Plan &plan, const Hooks &hooks)
    : m_carry(carry), m_plan(plan), m_hooks(hooks)
{
    m_stopWanted = [] {
        // The end signals reach the program through its event loop; one that came while a
        // statement held the loop counts at once.
        QCoreApplication::processEvents();
        return EndSignals::ending() || EndSignals::signalled();
    };
}

bool DatabaseRebuild::stopWanted()
{
    if (!m_stopWanted || !m_stopWanted())
        return false;
    m_endedBySignal = true;
    return true;
}

bool DatabaseRebuild::hold()
{
    QString error;
    // Whatever of the hold took effect is let go again by a stop.
    m_held = true;
    if (DbAccounts::holdLogger(QSqlDatabase::database(m_plan.connection, false), Database,
                               LoggerWaitMs, &error, [] { return EndSignals::signalled(); }))
        return true;
    m_error = QStringLiteral("Запись журнала событий не приостановлена, БД не изменена. ") + error;
    return false;
}

DatabaseRebuild::Outcome DatabaseRebuild::stopBeforeDrop()
{
    if (m_cancel)
        m_cancel->unwatch();
    if (!m_held)
        return StoppedBeforeDrop;
    // On the run's connection, which is alive after a cancelled statement; else on one of its
    // own, since the caller's may be the one that failed.
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::database(m_plan.connection, false);
        if (db.isOpen() && letWritersGo(db, &error)) {
            m_held = false;
            return StoppedBeforeDrop;
        }
    }
    const QString name = QStringLiteral("rebuild-release");
    {
        QSqlDatabase db = DbConnection::open(name, QStringLiteral("localhost"), QString(),
                                             m_plan.user, m_plan.password);
        if (!db.isOpen())
            error = db.lastError().text();
        else if (letWritersGo(db, &error))
            m_held = false;
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (m_held) {
        if (!m_error.isEmpty())
            m_error += QLatin1Char('\n');
        m_error += QStringLiteral("Запись журнала событий остаётся приостановленной (учётная "
                                  "запись logger заблокирована): ") +
                   error;
    }
    return StoppedBeforeDrop;
}

bool DatabaseRebuild::keepLogins()
{
    QSqlQuery q(QSqlDatabase::database(m_plan.connection, false));
    QStringList logins;
    // An old database without the table has no users to name.
    if (q.exec(QStringLiteral("select login_user from zelkondb.rvsusers order by idrvsusers"))) {
        while (q.next())
            logins << q.value(0).toString();
    }
    q.finish();
    if (!m_carry.keep(loginsFile(), logins.join(QLatin1Char('\n')).toUtf8())) {
        m_error = m_carry.lastError();
        return false;
    }
    return true;
}

DatabaseRebuild::Outcome DatabaseRebuild::run(bool resumed)
{
    m_error.clear();
    m_endedBySignal = false;
    const bool afterDrop = resumed && m_carry.stage() >= TableCarry::Dropped;
    const bool saving = m_plan.saveOld && !afterDrop;
    const bool carrying = resumed || saving;
    const auto stopped = [&] { return afterDrop ? StoppedAfterDrop : stopBeforeDrop(); };
    // A run that carries nothing leaves nothing for the next start to take up.
    const auto stoppedAfter = [&] { return carrying ? StoppedAfterDrop : stopBeforeDrop(); };

    // A long save or load is cancelled by an end signal, which then stops the run as the step
    // checks stop it; a drop or a build runs to its end.
    StatementCancel cancel(m_plan.user, m_plan.password);
    m_cancel = &cancel;
    const auto forget = qScopeGuard([this] { m_cancel = nullptr; });
    const auto watch = [&] { cancel.watch(QSqlDatabase::database(m_plan.connection, false)); };
    m_carry.setGiveUp([] { return EndSignals::signalled(); });

    if (stopWanted())
        return stopped();
    // The run directory is on the disk before the writers are held: a run killed in between
    // is found by the next start, which lets them go.
    if (saving && !m_carry.begin()) {
        m_error = m_carry.lastError();
        return stopped();
    }
    // Only carried rows need the writers held: a first installation has none to keep.
    if (carrying && !hold()) {
        stopWanted();
        return stopped();
    }

    if (saving) {
        watch();
        for (int k = 1; k <= m_plan.tables.size(); ++k) {
            const QString &table = m_plan.tables.at(k - 1);
            if (stopWanted())
                return stopBeforeDrop();
            if (m_hooks.saving)
                m_hooks.saving(table, k);
            const int code = m_carry.save(table);
            // Nothing is dropped unless every existing table is saved.
            if (code < 0 && !m_carry.absent(table)) {
                if (stopWanted())
                    return stopBeforeDrop();
                if (m_hooks.saveFailed)
                    m_hooks.saveFailed(table, k, code, m_carry.lastError());
                return stopBeforeDrop();
            }
        }
        // Tables an earlier run that stopped before its drop kept, which are not wanted now.
        for (const QString &table : m_carry.named()) {
            if (!m_plan.tables.contains(table) && !m_plan.further.contains(table) &&
                !m_carry.forget(table)) {
                m_error = m_carry.lastError();
                return stopBeforeDrop();
            }
        }
        for (const QString &table : m_plan.further) {
            if (stopWanted())
                return stopBeforeDrop();
            if (m_hooks.saving)
                m_hooks.saving(table, 0);
            const int code = m_carry.save(table);
            if (code < 0) {
                if (!stopWanted() && m_hooks.saveFailed)
                    m_hooks.saveFailed(table, 0, code, m_carry.lastError());
                return stopBeforeDrop();
            }
        }
        cancel.unwatch();
        if (!keepLogins())
            return stopBeforeDrop();
        if (m_hooks.saved && !m_hooks.saved())
            return stopBeforeDrop();
        if (!m_carry.setStage(TableCarry::Saved)) {
            m_error = m_carry.lastError();
            return stopBeforeDrop();
        }
        if (m_hooks.dropping)
            m_hooks.dropping();
        // The last moment at which an end leaves the old database as it was.
        if (stopWanted())
            return stopBeforeDrop();
        // Recorded before the drop is sent: from here on the saved files are the rows.
        if (!m_carry.setStage(TableCarry::Dropped)) {
            m_error = m_carry.lastError();
            return stopBeforeDrop();
        }
        if (m_hooks.drop && !m_hooks.drop())
            return StoppedAfterDrop;
    } else if (!afterDrop && m_hooks.dropUnsaved && !m_hooks.dropUnsaved()) {
        return stopBeforeDrop();
    }

    if (stopWanted())
        return stoppedAfter();
    const bool built = afterDrop && m_carry.stage() >= TableCarry::Restoring;
    if (!m_hooks.build(built))
        return stoppedAfter();
    if (carrying && !built && !m_carry.setStage(TableCarry::Restoring)) {
        m_error = m_carry.lastError();
        return stoppedAfter();
    }

    QStringList missing;
    watch();
    for (int k = 1; k <= m_plan.tables.size(); ++k) {
        const QString &table = m_plan.tables.at(k - 1);
        if (stopWanted())
            return stoppedAfter();
        if (m_hooks.restoring)
            m_hooks.restoring(table, k);
        if (!carrying || !m_carry.saved(table))
            continue;
        int code = m_carry.absent(table) ? int(TableCarry::CountFailed) : 0;
        if (m_carry.savedCount(table) > 0) {
            code = m_carry.restore(table);
            // A load cancelled by an end leaves its table as it was: the next start restores it.
            if (code < 0 && stopWanted())
                return stoppedAfter();
            if (code < 0)
                missing << table;
        }
        if (code < 0 && m_hooks.restoreFailed)
            m_hooks.restoreFailed(table, k, code, m_carry.lastError());
    }
    // The tables carried beyond the plan's order, in place of their empty new ones.
    QStringList beyond;
    for (const QString &table : carrying ? m_carry.named() : QStringList()) {
        if (!m_plan.tables.contains(table))
            beyond << table;
    }
    for (const QString &table : qAsConst(beyond)) {
        if (stopWanted())
            return stoppedAfter();
        if (m_carry.savedCount(table) <= 0)
            continue;
        if (m_hooks.restoring)
            m_hooks.restoring(table, 0);
        const int code = m_carry.restore(table);
        if (code < 0 && stopWanted())
            return stoppedAfter();
        if (code < 0) {
            missing << table;
            if (m_hooks.restoreFailed)
                m_hooks.restoreFailed(table, 0, code, m_carry.lastError());
        }
    }
    // Rows still away keep the writers held: a row written into a table whose saved rows come
    // back later would go with the table's emptying. The next start restores them.
    if (!missing.isEmpty()) {
        m_error = QStringLiteral("не восстановлены таблицы %1, их строки остаются в %2")
                      .arg(missing.join(QStringLiteral(", ")), m_carry.runDir());
        return stoppedAfter();
    }
    cancel.unwatch();
    if (carrying && !m_carry.setStage(TableCarry::Restored)) {
        m_error = m_carry.lastError();
        return stoppedAfter();
    }
    if (stopWanted())
        return stoppedAfter();
    if (m_hooks.restored)
        m_hooks.restored();

    // `logger` anew: the writers write again, into the new database.
    if (m_hooks.remaking)
        m_hooks.remaking();
    QString error;
    const bool made = DbAccounts::recreateLogger(QSqlDatabase::database(m_plan.connection, false),
                                                 Database, m_plan.loggerPassword, &error);
    if (made)
        m_held = false;
    if (m_hooks.remade)
        m_hooks.remade(made, error);
    return Finished;
}

bool DatabaseRebuild::finish(QStringList *keptAside)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (const QString &file : m_carry.notRestored()) {
        const QString aside =
            QDir::cleanPath(m_carry.runDir()) + QStringLiteral("-%1-%2.stray").arg(stamp, file);
        if (QFileInfo::exists(aside) ||
            !QFile::rename(QDir(m_carry.runDir()).filePath(file), aside)) {
            m_error = QStringLiteral("Сохранённый файл %1 не перенесён в %2: данные остаются в %3")
                          .arg(file, aside, m_carry.runDir());
            return false;
        }
        *keptAside << aside;
    }
    if (!m_carry.finish()) {
        m_error = m_carry.lastError();
        return false;
    }
    return true;
}

DatabaseRebuild::Left DatabaseRebuild::left(const QString &runDir)
{
    Left out;
    if (!TableCarry::exists(runDir))
        return out;
    out.runDirectory = true;
    TableCarry carry(QString(), QString(), runDir);
    if (!carry.resume()) {
        out.damaged = true;
        out.why = carry.lastError();
        return out;
    }
    out.stage = carry.stage();
    out.dropped = carry.stage() >= TableCarry::Dropped;
    QByteArray logins;
    if (carry.kept(loginsFile(), &logins) && !logins.isEmpty())
        out.logins = QString::fromUtf8(logins).split(QLatin1Char('\n'));
    return out;
}

bool DatabaseRebuild::loggerLocked(const QSqlDatabase &admin)
{
    QSqlQuery q(admin);
    return q.exec(QStringLiteral("SHOW CREATE USER logger")) && q.next() &&
           q.value(0).toString().contains(QLatin1String("ACCOUNT LOCK"));
}

bool DatabaseRebuild::letWritersGo(const QSqlDatabase &admin, QString *error)
{
    return DbAccounts::releaseLogger(admin, Database, error);
}

QStringList DatabaseRebuild::shutOut(const QSqlDatabase &admin, const Left &left)
{
    if (!left.dropped)
        return {};
    // Until its rows are back the database holds nothing to work with.
    if (left.stage < TableCarry::Restored)
        return left.logins;
    QStringList out;
    QSqlQuery q(admin);
    q.prepare(QStringLiteral("select count(*) from mysql.user where user = ?"));
    for (const QString &login : left.logins) {
        q.addBindValue(login);
        if (!q.exec() || !q.next() || q.value(0).toInt() == 0)
            out << login;
        q.finish();
    }
    return out;
}

QString DatabaseRebuild::unfinishedText(const QString &runDir, const QStringList &shutOut,
                                        bool held)
{
    QString text = QStringLiteral("Установка базы данных не завершена: прерванная установка "
                                  "удалила прежнюю БД zelkondb, её строки сохранены в %1.")
                       .arg(runDir);
    if (held)
        text += QStringLiteral(" Строки журнала событий ждут на рабочих местах (учётная запись "
                               "logger заблокирована) и будут записаны, когда установка "
                               "завершится.");
    if (!shutOut.isEmpty())
        text += QStringLiteral(" Пока установка не завершена, не могут войти пользователи: ") +
                NameList::brief(shutOut) + QLatin1Char('.');
    return text + QStringLiteral(" Завершить установку?");
}

QString DatabaseRebuild::releasedText(const QStringList &runDirs)
{
    QString text = QStringLiteral("Прерванная установка остановилась до удаления БД: БД zelkondb "
                                  "не изменена. Учётная запись logger разблокирована, строки "
                                  "журнала событий, ждавшие на рабочих местах, будут записаны.");
    if (!runDirs.isEmpty())
        text += QStringLiteral(" Сохранённые копии таблиц остались в %1; следующая установка "
                               "заменит их.")
                    .arg(runDirs.join(QStringLiteral(", ")));
    return text;
}

QString DatabaseRebuild::othersText(const QString &runDir, const QString &program, bool held)
{
    QString text = QStringLiteral("Установка базы данных не завершена: прерванная работа %1 "
                                  "удалила прежнюю БД zelkondb, её строки сохранены в %2. "
                                  "Завершить её может только %1: запустите %1.")
                       .arg(program, runDir);
    if (held)
        text += QStringLiteral(" Строки журнала событий ждут на рабочих местах (учётная запись "
                               "logger заблокирована).");
    return text + QStringLiteral(" Ничего не изменено.");
}

QString DatabaseRebuild::orphanText(const QString &runDir, const QString &program, bool missing)
{
    return QStringLiteral("%1, а каталог %2 хранит строки таблиц, сохранённые %3 до удаления "
                          "прежней БД: других копий этих строк может не быть. Ничего не "
                          "изменено: верните БД zelkondb или, если эти строки не нужны, "
                          "перенесите каталог и запустите программу снова.")
        .arg(missing ? QStringLiteral("БД zelkondb нет на сервере")
                     : QStringLiteral("Установка БД zelkondb не завершена"),
             runDir, program);
}
