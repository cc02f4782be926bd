#include "TableCarry.h"

#include "db/DbAccounts.h"
#include "platform/DurableFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const int Tries = 6;
// Version 2 names each saved file's columns; a version 1 run directory (files of "select *",
// columns unknown) is refused rather than loaded by position. Version 3 ends with a line of its
// own that counts the tables: a manifest that lost whole lines reads as damaged, never as a
// run with fewer tables. Earlier versions are refused, their files left where they are.
const QByteArray ManifestHead = QByteArrayLiteral("zelkon carry-over 3");
const QByteArray ManifestHeadV1 = QByteArrayLiteral("zelkon carry-over 1");
const QByteArray ManifestHeadV2 = QByteArrayLiteral("zelkon carry-over 2");
const QByteArray ManifestEnd = QByteArrayLiteral("end");
const char *const StageNames[] = {"saving", "saved", "dropped", "restoring", "restored"};

// "name=type" with the type percent-encoded but for its parentheses and commas: a manifest word
// holds no blank ("ip1=int(10)%20unsigned").
QByteArray columnWord(const TableCarry::Column &c)
{
    return c.name.toUtf8() + '=' + QUrl::toPercentEncoding(c.type, "(),");
}

bool readColumnWord(const QByteArray &word, TableCarry::Column *c)
{
    const int eq = word.indexOf('=');
    if (eq <= 0)
        return false;
    c->name = QString::fromUtf8(word.left(eq));
    c->type = QUrl::fromPercentEncoding(word.mid(eq + 1));
    return TableCarry::isTableName(c->name) && !c->type.isEmpty();
}

// The columns as the select and the load name them.
QString columnList(const TableCarry::Columns &columns)
{
    QStringList names;
    for (const TableCarry::Column &c : columns)
        names << DbAccounts::quotedName(c.name);
    return names.join(QStringLiteral(", "));
}

QByteArray fileHash(const QString &path, qint64 *size)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return QByteArray();
    *size = f.size();
    return hash.result().toHex();
}

} // namespace

const QStringList &TableCarry::tables()
{
    static const QStringList order{
        QStringLiteral("log_work"),        QStringLiteral("rvsmap"),
        QStringLiteral("rvsprototipeshablon"), QStringLiteral("soedst"),
        QStringLiteral("station"),         QStringLiteral("rvsusers"),
        QStringLiteral("rvs_st_coord"),    QStringLiteral("rvsabonents"),
        QStringLiteral("krugrvs"),         QStringLiteral("rvs_coord_points"),
        QStringLiteral("rvs_way_sectors"), QStringLiteral("rvs_reg_data"),
        QStringLiteral("rvs_reg_stream"),  QStringLiteral("rvs_reg_stream_data")};
    return order;
}

bool TableCarry::isTableName(const QString &name)
{
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_]{1,64}")));
    return plain.match(name).hasMatch();
}

TableCarry::Columns TableCarry::columnsOf(QSqlDatabase db, const QString &database,
                                          const QString &table, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "select column_name, column_type from information_schema.columns where "
        "table_schema = ? and table_name = ? order by ordinal_position"));
    q.addBindValue(database);
    q.addBindValue(table);
    Columns out;
    if (!q.exec()) {
        *error = q.lastError().text();
        return out;
    }
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

QString TableCarry::misfit(const QString &table, const Columns &saved, const Columns &target)
{
    QStringList why;
    for (const Column &s : saved) {
        const auto t = std::find_if(target.cbegin(), target.cend(),
                                    [&](const Column &c) { return c.name == s.name; });
        if (t == target.cend())
            why << QStringLiteral("нет столбца %1").arg(s.name);
        else if (t->type != s.type)
            why << QStringLiteral("столбец %1 был %2, стал %3").arg(s.name, s.type, t->type);
    }
    if (why.isEmpty())
        return QString();
    return QStringLiteral("Строки таблицы %1 не переносятся в новую БД: %2")
        .arg(table, why.join(QStringLiteral(", ")));
}

QStringList TableCarry::further() const
{
    QStringList out;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (!tables().contains(it.key()))
            out << it.key();
    }
    return out;
}

QStringList TableCarry::named() const
{
    QStringList out;
    for (const QString &table : tables()) {
        if (m_entries.contains(table))
            out << table;
    }
    return out + further();
}

TableCarry::TableCarry(const QString &connectionName, const QString &dbPath, const QString &runDir)
    : m_connection(connectionName), m_dbPath(dbPath), m_runDir(runDir)
{
    m_wait = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
}

void TableCarry::setPause(int ms, std::function<void(int)> wait)
{
    m_pauseMs = ms;
    if (wait)
        m_wait = std::move(wait);
}

QSqlDatabase TableCarry::db() const
{
    return QSqlDatabase::database(m_connection, false);
}

QString TableCarry::filePath(const QString &table) const
{
    return QDir(m_runDir).filePath(table + QStringLiteral(".sql"));
}

QString TableCarry::manifestPath() const
{
    return QDir(m_runDir).filePath(QStringLiteral("manifest"));
}

bool TableCarry::exists(const QString &runDir)
{
    return QFileInfo(QDir(runDir).filePath(QStringLiteral("manifest"))).isFile();
}

bool TableCarry::fail(const QString &message)
{
    m_error = message;
    return false;
}

bool TableCarry::absent(const QString &table) const
{
    return m_entries.value(table).absent;
}

qint64 TableCarry::savedCount(const QString &table) const
{
    return m_entries.value(table).count;
}

bool TableCarry::restored(const QString &table) const
{
    return m_entries.value(table).restored;
}

TableCarry::Columns TableCarry::savedColumns(const QString &table) const
{
    return m_entries.value(table).columns;
}

bool TableCarry::writeManifest()
{
    QByteArray text = ManifestHead + '\n';
    text += QByteArray("stage ") + StageNames[m_stage] + '\n';
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        const Entry &e = it.value();
        // A table beyond the carry-over order is marked as such, so that a name damaged on the
        // disk is not taken for one.
        if (!tables().contains(it.key()))
            text += "also ";
        text += it.key().toUtf8();
        if (e.absent) {
            text += " absent\n";
            continue;
        }
        text += ' ' + QByteArray::number(e.count) + ' ' + QByteArray::number(e.size) + ' '
                + (e.hash.isEmpty() ? QByteArray("-") : e.hash)
                + (e.restored ? " restored" : "");
        for (const Column &c : e.columns)
            text += ' ' + columnWord(c);
        text += '\n';
    }
    text += ManifestEnd + ' ' + QByteArray::number(m_entries.size()) + '\n';
    if (!writeWhole(manifestPath(), text))
        return fail(QStringLiteral("Ошибка записи журнала переноса %1").arg(manifestPath()));
    return true;
}

bool TableCarry::writeWhole(const QString &path, const QByteArray &data) const
{
    // Unbuffered and synced: QSaveFile would commit a file whose buffered tail failed to write.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
        || file.write(data) != data.size() || ::fsync(file.handle()) != 0
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    DurableFile::syncFolder(m_runDir);
    return true;
}

bool TableCarry::keep(const QString &name, const QByteArray &data)
{
    if (!m_open)
        return fail(QStringLiteral("Перенос таблиц не начат"));
    const QString path = QDir(m_runDir).filePath(name);
    if (!writeWhole(path, data))
        return fail(QStringLiteral("Ошибка записи файла %1").arg(path));
    return true;
}

bool TableCarry::kept(const QString &name, QByteArray *data)
{
    const QString path = QDir(m_runDir).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Ошибка чтения файла %1").arg(path));
    *data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("Ошибка чтения файла %1").arg(path));
    return true;
}

bool TableCarry::readManifest()
{
    QFile file(manifestPath());
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Нет журнала переноса %1").arg(manifestPath()));
    const QList<QByteArray> lines = file.readAll().split('\n');
    const auto damaged = [this](const QString &what) {
        return fail(QStringLiteral("Журнал переноса %1 повреждён (%2)").arg(manifestPath(), what));
    };
    if (lines.first() == ManifestHeadV1)
        return fail(QStringLiteral("Журнал переноса %1 записан прежней версией установщика: "
                                   "столбцы сохранённых таблиц неизвестны, данные остаются в %2")
                        .arg(manifestPath(), m_runDir));
    if (lines.first() == ManifestHeadV2)
        return fail(QStringLiteral("Журнал переноса %1 записан прежней версией установщика, по "
                                   "нему не видно, цел ли он: данные остаются в %2")
                        .arg(manifestPath(), m_runDir));
    if (lines.first() != ManifestHead)
        return damaged(QStringLiteral("заголовок"));
    if (lines.size() > 2 && !lines.last().isEmpty()) { // cut off within its last line
        const QByteArray first = lines.last().split(' ').value(0);
        if (ManifestEnd.startsWith(first))
            return damaged(QStringLiteral("последняя строка обрезана"));
        return damaged(QStringLiteral("строка таблицы %1 обрезана").arg(QString::fromUtf8(first)));
    }
    // The closing line counts the tables above it; without it the manifest was cut after a
    // whole line, and with another count lines went missing.
    if (lines.size() < 4 || !lines.last().isEmpty())
        return damaged(QStringLiteral("нет последней строки"));
    const QList<QByteArray> end = lines.at(lines.size() - 2).split(' ');
    bool okEnd = false;
    const int counted = end.size() == 2 && end.at(0) == ManifestEnd ? end.at(1).toInt(&okEnd) : -1;
    if (!okEnd)
        return damaged(QStringLiteral("нет последней строки"));
    if (counted > lines.size() - 4)
        return damaged(QStringLiteral("в нём %1 из %2 таблиц").arg(lines.size() - 4).arg(counted));
    if (counted != lines.size() - 4)
        return damaged(QStringLiteral("строк таблиц: %1, а в последней строке указано %2")
                           .arg(lines.size() - 4)
                           .arg(counted));
    const QList<QByteArray> stage = lines.at(1).split(' ');
    int stageIndex = -1;
    for (int i = 0; i <= Restored; ++i) {
        if (stage.size() == 2 && stage.at(0) == "stage" && stage.at(1) == StageNames[i])
            stageIndex = i;
    }
    if (stageIndex < 0)
        return damaged(QStringLiteral("этап"));
    QMap<QString, Entry> entries;
    for (int i = 2; i < lines.size() - 2; ++i) {
        QList<QByteArray> w = lines.at(i).split(' ');
        const bool further = w.size() > 1 && w.first() == "also";
        if (further)
            w.removeFirst();
        const QString table = QString::fromUtf8(w.value(0));
        if (tables().contains(table) == further || !isTableName(table) || entries.contains(table))
            return damaged(QStringLiteral("таблица %1").arg(table));
        Entry e;
        bool okCount = false, okSize = false;
        if (w.size() == 2 && w.at(1) == "absent") {
            e.absent = true;
        } else if (w.size() >= 4) {
            e.count = w.at(1).toLongLong(&okCount);
            e.size = w.at(2).toLongLong(&okSize);
            e.hash = w.at(3) == "-" ? QByteArray() : w.at(3);
            e.restored = w.size() > 4 && w.at(4) == "restored";
            bool okColumns = true;
            for (int k = e.restored ? 5 : 4; k < w.size(); ++k) {
                Column c;
                okColumns = okColumns && readColumnWord(w.at(k), &c);
                e.columns.append(c);
            }
            // A saved file names the columns it holds.
            if (!okCount || !okSize || !okColumns || e.count < 0 || e.size < 0
                || (e.count > 0) != (e.hash.size() == 64) || (e.count > 0) == e.columns.isEmpty())
                return damaged(QStringLiteral("таблица %1").arg(table));
        } else {
            return damaged(QStringLiteral("таблица %1").arg(table));
        }
        entries.insert(table, e);
    }
    m_stage = Stage(stageIndex);
    m_entries = entries;
    return true;
}

bool TableCarry::begin()
{
    m_error.clear();
    QDir(endedPath()).removeRecursively();
    if (!QDir().mkpath(m_runDir) || ::chmod(QFile::encodeName(m_runDir).constData(), 0700) != 0)
        return fail(QStringLiteral("Ошибка создания каталога %1").arg(m_runDir));
    if (exists(m_runDir)) {
        if (!readManifest())
            return false;
        if (m_stage >= Dropped)
            return fail(QStringLiteral("Старая БД уже удалена: данные таблиц сохранены в %1")
                            .arg(m_runDir));
    }
    m_stage = Saving;
    m_open = writeManifest();
    return m_open;
}

bool TableCarry::resume()
{
    m_error.clear();
    m_open = readManifest();
    return m_open;
}

bool TableCarry::forget(const QString &table)
{
    if (!m_open)
        return fail(QStringLiteral("Перенос таблиц не начат"));
    if (m_stage >= Dropped)
        return fail(QStringLiteral("Таблица %1: старая БД уже удалена, данные нужны").arg(table));
    m_entries.remove(table);
    if (!writeManifest())
        return false;
    QFile::remove(filePath(table));
    return true;
}

bool TableCarry::setStage(Stage stage)
{
    if (!m_open)
        return fail(QStringLiteral("Перенос таблиц не начат"));
    m_stage = stage;
    return writeManifest();
}

bool TableCarry::tryStatement(const QString &sql, bool pause, qint64 *count)
{
    for (int attempt = 1;; ++attempt) {
        QSqlQuery q(db());
        if (q.exec(sql)) {
            if (count)
                *count = q.next() ? q.value(0).toLongLong() : 0;
            return true;
        }
        m_error = q.lastError().text();
        if (attempt == Tries || (m_giveUp && m_giveUp()))
            return false;
        if (pause)
            m_wait(m_pauseMs);
    }
}

bool TableCarry::fileMatches(const QString &path, const Entry &e) const
{
    qint64 size = -1;
    const QByteArray hash = fileHash(path, &size);
    return !hash.isEmpty() && hash == e.hash && size == e.size;
}

int TableCarry::save(const QString &table)
{
    m_error.clear();
    if (!m_open) {
        fail(QStringLiteral("Таблица %1: перенос не начат").arg(table));
        return ExportFailed;
    }
    if (m_stage >= Dropped) {
        fail(QStringLiteral("Таблица %1: старая БД уже удалена, сохранять нечего").arg(table));
        return ExportFailed;
    }
    // The name goes into statements and file names as it is.
    if (!isTableName(table)) {
        fail(QStringLiteral("Таблица «%1»: имя не годится").arg(table));
        return ExportFailed;
    }
    // An absent table is known at once; a present one that cannot be counted or exported fails
    // the save, so that the caller drops nothing.
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("select count(*) from information_schema.tables "
                                 "where table_schema = database() and table_name = ?"));
        q.addBindValue(table);
        if (q.exec() && q.next() && q.value(0).toInt() == 0) {
            Entry e;
            e.absent = true;
            m_entries.insert(table, e);
            if (!writeManifest())
                return ExportFailed;
            fail(QStringLiteral("Таблица %1 отсутствует в старой БД").arg(table));
            return CountFailed;
        }
    }

    const QString name = table + QStringLiteral(".sql");
    const QString serverFile = QDir(m_dbPath).filePath(name);
    QFile::remove(serverFile);

    // Count and export see one snapshot, so rows written in between (the event log) cannot make
    // the file differ from its count.
    QSqlDatabase conn = db();
    conn.transaction();
    qint64 count = 0;
    if (!tryStatement(QStringLiteral("select count(*) from ") + table + QLatin1Char(';'), true,
                      &count)) {
        conn.rollback();
        fail(QStringLiteral("Таблица %1: ошибка подсчёта строк. %2").arg(table, m_error));
        return CountFailed;
    }
    // The file holds the stored bytes of every column, whatever the database's default
    // character set: without a character set a database created with another default corrupts
    // Cyrillic, and utf8mb4 turns blob bytes that are no UTF-8 into '?'. Its columns are named,
    // in the manifest too, so that the load puts every value into the column of its name.
    Columns columns;
    if (count > 0) {
        QString error;
        columns = columnsOf(conn, QStringLiteral("zelkondb"), table, &error);
        for (const Column &c : columns) {
            if (!isTableName(c.name))
                error = QStringLiteral("имя столбца «%1» не годится").arg(c.name);
        }
        if (columns.isEmpty() || !error.isEmpty()) {
            conn.rollback();
            fail(QStringLiteral("Таблица %1: столбцы не читаются. %2").arg(table, error));
            return ExportFailed;
        }
    }
    if (count > 0
        && !tryStatement(QStringLiteral("select ") + columnList(columns)
                             + QStringLiteral(" from zelkondb.") + table
                             + QStringLiteral(" into outfile \"") + name
                             + QStringLiteral("\" character set binary;"),
                         true)) {
        conn.rollback();
        QFile::remove(serverFile);
        fail(QStringLiteral("Таблица %1: ошибка выгрузки. %2").arg(table, m_error));
        return ExportFailed;
    }
    conn.commit();

    Entry e;
    e.count = count;
    e.columns = columns;
    if (count > 0) {
        e.hash = fileHash(serverFile, &e.size);
        const bool kept = !e.hash.isEmpty() && DurableFile::move(serverFile, filePath(table), 0600)
                          && fileMatches(filePath(table), e);
        if (!kept) {
            QFile::remove(serverFile);
            fail(QStringLiteral("Таблица %1: файл не сохранён в %2").arg(table, m_runDir));
            return ExportFailed;
        }
    }
    m_entries.insert(table, e);
    if (!writeManifest())
        return ExportFailed;
    // A file of an earlier save of this table stays: the run's end keeps it aside and names it.
    return int(count);
}

int TableCarry::restore(const QString &table)
{
    m_error.clear();
    if (!m_open) {
        fail(QStringLiteral("Таблица %1: перенос не начат").arg(table));
        return NoFile;
    }
    const Entry e = m_entries.value(table);
    if (e.restored)
        return 0;
    const QString runFile = filePath(table);
    if (!m_entries.contains(table) || e.absent || !QFileInfo(runFile).isFile()) {
        fail(QStringLiteral("Таблица %1: нет сохранённого файла %2").arg(table, runFile));
        return NoFile;
    }
    if (!fileMatches(runFile, e)) {
        fail(QStringLiteral("Таблица %1: сохранённый файл %2 повреждён").arg(table, runFile));
        return LoadFailed;
    }

    // A copy, not a move: the run directory keeps the rows until the table is verified.
    const QString name = table + QStringLiteral(".sql");
    const QString serverFile = QDir(m_dbPath).filePath(name);
    QFile::remove(serverFile);
    if (!DurableFile::copy(runFile, serverFile, 0600) || !QFileInfo(serverFile).isFile()) {
        QFile::remove(serverFile);
        fail(QStringLiteral("Таблица %1: файл не скопирован в %2").arg(table, m_dbPath));
        return MoveFailed;
    }
    // The server reads it as the owner of its own folder.
    const QFileInfo folder(m_dbPath);
    if (::chown(QFile::encodeName(serverFile).constData(), folder.ownerId(), folder.groupId()) != 0) {
        QFile::remove(serverFile);
        fail(QStringLiteral("Таблица %1: файл не передан серверу в %2").arg(table, m_dbPath));
        return MoveFailed;
    }

    // Delete, load and count in one transaction: it commits only with every saved row back, and
    // otherwise the table keeps what it had.
    QSqlDatabase conn = db();
    int result = 0;
    qint64 loaded = -1;
    if (!conn.transaction()) {
        m_error = conn.lastError().text();
        result = EmptyFailed;
    } else if (!tryStatement(QStringLiteral("delete from zelkondb.") + table + QLatin1Char(';'),
                             true)) {
        result = EmptyFailed;
    } else if (!tryStatement(QStringLiteral("load data infile \"") + name
                                 + QStringLiteral("\" into table zelkondb.") + table
                                 + QStringLiteral(" character set binary (")
                                 + columnList(e.columns) + QStringLiteral(");"),
                             false)) {
        result = LoadFailed;
    } else if (!tryStatement(QStringLiteral("select count(*) from zelkondb.") + table
                                 + QLatin1Char(';'),
                             false, &loaded)
               || loaded != e.count) {
        if (loaded >= 0)
            m_error = QStringLiteral("загружено строк: %1 из %2").arg(loaded).arg(e.count);
        result = LoadFailed;
    } else if (!conn.commit()) {
        m_error = conn.lastError().text();
        result = LoadFailed;
    }
    if (result != 0)
        conn.rollback();
    QFile::remove(serverFile);
    if (result == EmptyFailed) {
        fail(QStringLiteral("Таблица %1: ошибка очистки. %2").arg(table, m_error));
        return result;
    }
    if (result == LoadFailed) {
        fail(QStringLiteral("Таблица %1: ошибка загрузки. %2").arg(table, m_error));
        return result;
    }

    m_entries[table].restored = true;
    if (writeManifest()) {
        QFile::remove(runFile);
        DurableFile::syncFolder(m_runDir);
    }
    return 0;
}

QStringList TableCarry::savedFiles(bool emptyToo) const
{
    QStringList out;
    const QStringList files =
        QDir(m_runDir).entryList({QStringLiteral("*.sql")}, QDir::Files | QDir::Hidden |
                                                                  QDir::System, QDir::Name);
    for (const QString &file : files) {
        const auto e = m_entries.constFind(file.chopped(4));
        if (e == m_entries.cend() || (emptyToo && (e->absent || e->count <= 0)))
            out << file;
    }
    return out;
}

QStringList TableCarry::unnamed() const
{
    return savedFiles(false);
}

QStringList TableCarry::notRestored() const
{
    return savedFiles(true);
}

bool TableCarry::finish()
{
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (it.value().count > 0 && !it.value().restored)
            return fail(QStringLiteral("Таблица %1 не восстановлена: данные остаются в %2")
                            .arg(it.key(), m_runDir));
    }
    // Saved rows the manifest does not name were not brought back by this run: they may be the
    // only copy of a table, whatever the manifest says.
    const QStringList strangers = notRestored();
    if (!strangers.isEmpty())
        return fail(QStringLiteral("В каталоге %1 есть сохранённые таблицы, которые не "
                                   "восстанавливаются по журналу переноса (%2): данные остаются там")
                        .arg(m_runDir, strangers.join(QStringLiteral(", "))));
    // The run ends in one step: the folder is renamed away before its files go, so that a
    // process killed meanwhile leaves the whole run or none of it, never a folder whose
    // manifest is gone while it still holds files.
    const QString ended = endedPath();
    QDir(ended).removeRecursively();
    if (!QDir().rename(m_runDir, ended))
        return fail(QStringLiteral("Ошибка удаления каталога %1").arg(m_runDir));
    DurableFile::syncFolder(QFileInfo(m_runDir).absolutePath());
    QDir(ended).removeRecursively(); // what a kill leaves here goes with the next run
    return true;
}

QString TableCarry::endedPath() const
{
    return QDir::cleanPath(m_runDir) + QStringLiteral(".ended");
}
