#include "BuildPaths.h"
#include "HostIdentity.h"
#include "LogArchive.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"

#include "db/DbConnection.h"
#include "ModalAnswerer.h"
#include "PerfRun.h"
#include "PrivateServer.h"
#include "StartupFixture.h"
#include "WriteFailure.h"

#include <QScopeGuard>
#include <QAbstractTextDocumentLayout>
#include <QHostInfo>
#include <QPageLayout>
#include <QPrinter>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QTest>
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSqlQuery>
#include <QToolButton>
#include <QWidget>

#include <memory>

namespace {
const QString password = QStringLiteral("Логи-pass 7");
constexpr uint logRight = 1u << 2;

template <typename T> T *child(QWidget &w, const char *name)
{
    return w.findChild<T *>(QString::fromLatin1(name));
}

QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList tagsOf(const LogArchive::Contents &c)
{
    QStringList tags;
    for (const LogArchive::Row &row : c.rows)
        tags << row.deskribe;
    return tags;
}

const QString notRemoved =
    QStringLiteral("Ошибка удаления данных. Логи за данный период не удалены из БД");
const QString unknownOutcome = QStringLiteral(
    "Связь с сервером потеряна при завершении удаления. Удалены ли логи за данный период из БД, "
    "неизвестно: загрузите их за этот период, чтобы проверить. Резервная копия сохранена "
    "полностью");

// Keeps the next message box's details and presses its Ok.
std::function<void(QWidget *)> okKeeping(QString &details)
{
    return [&details](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        details = box->detailedText();
        box->button(QMessageBox::Ok)->click();
    };
}

// The longest time the window's event loop went without turning, from construction on.
class EventLoopGaps
{
public:
    EventLoopGaps()
    {
        m_start.start();
        m_tick.start();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = qMax(m_longest, m_tick.restart()); });
        m_timer.start();
    }
    qint64 longest() const { return m_longest; }
    qint64 sinceStart() const { return m_start.elapsed(); }

private:
    QElapsedTimer m_start;
    QElapsedTimer m_tick;
    QTimer m_timer;
    qint64 m_longest = 0;
};

// Fills the archive dialog and presses "Сохранить".
struct DialogAnswer
{
    QString path;
    const char *begin = nullptr; // null: the begin box stays unticked
    const char *end = nullptr;
    bool remove = false;
};
std::function<void(QWidget *)> fillDialog(const DialogAnswer &a)
{
    return [a](QWidget *dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Сохранение лог файла"));
        child<QLineEdit>(*dialog, "edtWay")->setText(a.path);
        if (a.begin) {
            child<QCheckBox>(*dialog, "chkEnBegin")->click();
            child<QDateTimeEdit>(*dialog, "dateTimeBegin")->setDateTime(at(a.begin));
        }
        if (a.end) {
            child<QCheckBox>(*dialog, "chkEnEnd")->click();
            child<QDateTimeEdit>(*dialog, "dateTimeEnd")->setDateTime(at(a.end));
        }
        if (a.remove)
            child<QCheckBox>(*dialog, "chkRemoveLog")->click();
        child<QPushButton>(*dialog, "pushButton_2")->click();
    };
}
} // namespace

// Archive runs and archive viewing against "zelkondb" on a server of the test's own. The fixture
// rows carry their tag in `deskribe`.
class TestJournalviewArchive : public StartupTestCase
{
    Q_OBJECT
public:
    TestJournalviewArchive()
        : StartupTestCase(QStringLiteral("journalviewarchive"), StartupFixture::Zelkondb)
    {
    }

private:
    std::unique_ptr<MainWindow> w;
    QString m_login;

    bool exec(const QString &statement)
    {
        QSqlQuery q(f->root());
        if (q.exec(statement))
            return true;
        qWarning("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
        return false;
    }

    bool addRow(const char *date, const char *tag, uint program = 4)
    {
        return exec(QStringLiteral("insert into log_work (date_time_event, user, type_obj, id_obj, "
                                   "num_po, num_event, value_event, deskribe) values "
                                   "('%1', 'operator1', 0, '10.1.2.3', %2, 1025, 1, '%3')")
                        .arg(QLatin1String(date))
                        .arg(program)
                        .arg(QLatin1String(tag)));
    }

    QStringList logTags()
    {
        QStringList tags;
        QSqlQuery q(f->root());
        // Case matters: the viewer's own rows may hold the server's "Access denied …".
        q.exec(QStringLiteral("select deskribe from log_work where deskribe like binary 'a%' "
                              "order by idlog_work"));
        while (q.next())
            tags << q.value(0).toString();
        return tags;
    }

    // The 0x004, 0x008 and 0x009 rows the viewer wrote, as "0x<event>|value|id_obj|deskribe".
    QStringList viewerRows()
    {
        EventLogger::Wait_Written(30000);
        QStringList rows;
        QSqlQuery q(f->root());
        q.exec(QStringLiteral("select num_event, value_event, id_obj, deskribe from log_work "
                              "where num_event in (4, 8, 9) order by idlog_work"));
        while (q.next())
            rows << QStringLiteral("0x%1|%2|%3|%4")
                        .arg(q.value(0).toUInt(), 0, 16)
                        .arg(q.value(1).toString(), q.value(2).toString(), q.value(3).toString());
        return rows;
    }

    // Kills every session of the viewer's account, as a server does that drops them; returns
    // how many went.
    int killSessions()
    {
        int killed = 0;
        QSqlQuery ids(f->root());
        if (!ids.exec(QStringLiteral("select id from information_schema.processlist "
                                     "where user = '%1'")
                          .arg(m_login)))
            return 0;
        while (ids.next()) {
            QSqlQuery kill(f->root());
            if (kill.exec(QStringLiteral("kill connection %1").arg(ids.value(0).toLongLong())))
                ++killed;
        }
        return killed;
    }

    // Chooses the archive from the menu and waits until the run has ended, its box answered.
    bool runArchive()
    {
        MainWindowTestAccess access(*w);
        child<QAction>(*w, "act_Save_Log_Dlg")->trigger();
        return QTest::qWaitFor([&] { return !access.archiveRunning(); }, 60000);
    }

    QString path(const char *name) const
    {
        return QDir(f->location()).filePath(QString::fromLatin1(name));
    }

    QString periodText() const
    {
        const QString format = QStringLiteral("dd-MM-yyyy hh:mm:ss");
        return QStringLiteral("с ") + child<QDateTimeEdit>(*w, "dateTimeBegin")->dateTime().toString(format) +
               QStringLiteral(" по ") +
               child<QDateTimeEdit>(*w, "dateTimeEnd")->dateTime().toString(format);
    }

private slots:
    void init()
    {
        StartupTestCase::init();
        m_login = f->addUser(password, logRight, 3);
        QVERIFY(addRow("2026-03-01 08:00:00", "a0"));
        QVERIFY(addRow("2026-03-01 09:00:00", "a1"));
        QVERIFY(addRow("2026-03-01 09:30:00", "a2", 7));
        QVERIFY(addRow("2026-03-01 10:00:00", "a3"));
        QVERIFY(addRow("2026-03-01 11:00:00", "a4"));
        w = std::make_unique<MainWindow>();
        w->Set_Login(m_login);
        w->Set_Password(password);
        w->show();
        // The start-up reads the log and the station types on a server beside other tests.
        QTRY_VERIFY_WITH_TIMEOUT(MainWindowTestAccess(*w).startupFinished(), 60000);
        // The viewer's start row is written by the logger's thread. A run whose period ends at
        // its own start would find it written between its read and its delete, delete one row
        // more than it archived and roll back: a fault of the case, not of the run.
        QVERIFY(EventLogger::Wait_Written(30000));
    }

    void cleanup() { w.reset(); }

    // Rows exactly at the dialog's bounds are neither archived nor deleted; without bounds the
    // whole log goes; 0x009 names the viewer's own period and tells whether rows were removed.
    void runs_data()
    {
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QStringList>("archived"); // tags
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("both bounds") << "2026-03-01 09:00:00" << "2026-03-01 10:00:00" << false
                                     << QStringList{"a2"}
                                     << QStringList{"a0", "a1", "a2", "a3", "a4"};
        QTest::newRow("both bounds, removed")
            << "2026-03-01 09:00:00" << "2026-03-01 10:00:00" << true << QStringList{"a2"}
            << QStringList{"a0", "a1", "a3", "a4"};
        QTest::newRow("begin only, removed") << "2026-03-01 09:30:00" << "" << true
                                             << QStringList{"a3", "a4"}
                                             << QStringList{"a0", "a1", "a2"};
        QTest::newRow("end only") << "" << "2026-03-01 09:30:00" << false
                                  << QStringList{"a0", "a1"}
                                  << QStringList{"a0", "a1", "a2", "a3", "a4"};
        QTest::newRow("whole log, removed") << "" << "" << true
                                            << QStringList{"a0", "a1", "a2", "a3", "a4"}
                                            << QStringList{};
    }
    void runs()
    {
        QFETCH(QString, begin);
        QFETCH(QString, end);
        QFETCH(bool, remove);
        QFETCH(QStringList, archived);
        QFETCH(QStringList, kept);
        const QByteArray b = begin.toLatin1(), e = end.toLatin1();
        const QString file = path("week.jrnl");
        ModalAnswerer answerer;
        answerer.answerWith(fillDialog({file, begin.isEmpty() ? nullptr : b.constData(),
                                        end.isEmpty() ? nullptr : e.constData(), remove}));
        const int shown = EventCells(*w).rowCount();
        QVERIFY(runArchive());
        QVERIFY2(answerer.seen().size() == 1, qPrintable(answerer.boxes().join(QStringLiteral("; "))));

        const LogArchive::Contents c = LogArchive::read(readFile(file));
        QVERIFY(!c.cutShort);
        QCOMPARE(c.hostName, QHostInfo::localHostName());
        QCOMPARE(c.interfaceText, HostIdentity::interfaceText(HostIdentity::systemInterfaces()));
        QStringList tags = tagsOf(c);
        // The viewer's own rows of today may go along (an open end is the run's start, to the
        // second); they are not the fixture's.
        QCOMPARE(tags.filter(QRegularExpression("^a")), archived);
        QCOMPARE(logTags(), kept);
        QCOMPARE(viewerRows(),
                 QStringList{QStringLiteral("0x9|%1|%2|").arg(remove ? 1 : 0).arg(periodText())});
        // The table is not reloaded.
        QCOMPARE(EventCells(*w).rowCount(), shown);
    }

    // A select that fails (the working connection killed, and the server refuses the account
    // when it is opened again) or a write that fails (the disk full) leaves an existing archive
    // as it was and deletes nothing.
    void failures_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("logged");
        QTest::newRow("select fails") << "kill" << "Загрузка данных"
                                      << "Ошибка загрузки данных. Резервная копия не создана"
                                      << true;
        QTest::newRow("disk full") << "full" << "Запись данных в файл"
                                   << "Ошибка записи данных в файл" << false;
        QTest::newRow("cannot open") << "open" << "Запись данных в файл"
                                     << "Ошибка открытия файла" << false;
    }
    void failures()
    {
        QFETCH(QString, how);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(bool, logged);
        QString file = path("old.jrnl");
        const QByteArray old("an archive of last week");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        if (how == QLatin1String("open"))
            file = WriteFailure::unopenablePath(f->location(), QStringLiteral("old.jrnl"));
        if (how == QLatin1String("kill")) {
            QSqlQuery *q = MainWindowTestAccess(*w).query();
            QVERIFY(q->exec(QStringLiteral("select connection_id()")) && q->next());
            QVERIFY(exec(QStringLiteral("ALTER USER '%1' ACCOUNT LOCK").arg(m_login)));
            QVERIFY(exec(QStringLiteral("KILL %1").arg(q->value(0).toLongLong())));
        }
        ModalAnswerer answerer;
        answerer.answerWith(fillDialog({file, nullptr, nullptr, true}));
        answerer.answerMessageBox(QMessageBox::Ok);
        {
            std::unique_ptr<WriteFailure::FileSizeLimit> full;
            if (how == QLatin1String("full")) {
                full = std::make_unique<WriteFailure::FileSizeLimit>(40);
                QVERIFY(full->isActive());
            }
            QVERIFY(runArchive());
        }
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(1).title, title);
        QCOMPARE(answerer.seen().at(1).text, text);
        QCOMPARE(readFile(path("old.jrnl")), old);
        QCOMPARE(QDir(f->location()).entryList(QStringList{"old.jrnl*"}, QDir::Files),
                 QStringList{"old.jrnl"});
        QCOMPARE(logTags(), (QStringList{"a0", "a1", "a2", "a3", "a4"}));
        const QStringList rows = viewerRows();
        QCOMPARE(rows.size(), logged ? 1 : 0);
        if (logged)
            QVERIFY2(rows.at(0).startsWith("0x4|1||"), qPrintable(rows.at(0)));
    }

    // Another program writes during the run. A row inside the period makes the delete remove
    // more than the archive holds: rolled back, reported, logged with both counts. A row written
    // now lies after an open end, which is the run's start: neither archived nor deleted.
    void writerDuringTheRun_data()
    {
        QTest::addColumn<bool>("insidePeriod");
        QTest::newRow("row inside the period") << true;
        QTest::newRow("row written now, open end") << false;
    }
    void writerDuringTheRun()
    {
        QFETCH(bool, insidePeriod);
        QSqlDatabase other = DbConnection::open(QStringLiteral("other writer"),
                                                TestDatabase::host(), QStringLiteral("zelkondb"),
                                                QStringLiteral("root"),
                                                TestDatabase::rootPassword());
        QVERIFY(other.isOpen());
        MainWindowTestAccess(*w).setBetweenArchiveStatements([&] {
            QSqlQuery q(other);
            QVERIFY(q.exec(insidePeriod
                               ? QStringLiteral("insert into log_work (date_time_event, deskribe) "
                                                "values ('2026-03-01 09:45:00', 'a-late')")
                               : QStringLiteral("insert into log_work (date_time_event, deskribe) "
                                                "values (now(), 'a-now')")));
        });
        const QString file = path("run.jrnl");
        ModalAnswerer answerer;
        answerer.answerWith(fillDialog({file, "2026-03-01 08:30:00", nullptr, true}));
        answerer.answerMessageBox(QMessageBox::Ok);
        QVERIFY(runArchive());
        other.close();

        const QStringList tags = tagsOf(LogArchive::read(readFile(file))).filter(QRegularExpression("^a"));
        QCOMPARE(tags, (QStringList{"a1", "a2", "a3", "a4"}));
        const QStringList rows = viewerRows();
        QCOMPARE(rows.size(), 1);
        if (insidePeriod) {
            QCOMPARE(answerer.seen().size(), 2);
            QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Загрузка данных"));
            QCOMPARE(answerer.seen().at(1).text, notRemoved);
            QCOMPARE(logTags(), (QStringList{"a0", "a1", "a2", "a3", "a4", "a-late"}));
            // Both counts: the viewer's own rows of today may be among them.
            const QRegularExpressionMatch counts =
                QRegularExpression(QStringLiteral("^0x4\\|1\\|\\|В резервной копии строк: (\\d+), "
                                                  "удалялось строк: (\\d+)\\. Ничего не удалено$"))
                    .match(rows.at(0));
            QVERIFY2(counts.hasMatch(), qPrintable(rows.at(0)));
            QCOMPARE(counts.captured(2).toInt(), counts.captured(1).toInt() + 1);
        } else {
            QCOMPARE(answerer.seen().size(), 1);
            QCOMPARE(logTags(), (QStringList{"a0", "a-now"}));
            QVERIFY2(rows.at(0).startsWith("0x9|1|"), qPrintable(rows.at(0)));
        }
    }

    // The connection goes while the delete runs (killed from another connection while the
    // delete waits for a row that another transaction holds) or while its commit is under way
    // (killed; or the server frozen past the read time-out and thawed after, when it takes the
    // commit whose answer the viewer never got). Every row of the period is then either in the
    // archive and gone from the log, or still in the log; none is in either twice. A lost delete
    // is told as nothing deleted; a lost commit as an outcome the viewer cannot know, with the
    // driver's words in the details. The window answers throughout.
    void cutUnderTheDelete_data()
    {
        QTest::addColumn<QString>("cut");
        QTest::addColumn<QString>("text");
        QTest::newRow("delete killed") << "delete" << notRemoved;
        QTest::newRow("commit killed") << "commit" << unknownOutcome;
        QTest::newRow("commit unanswered, server frozen") << "freeze" << unknownOutcome;
    }
    void cutUnderTheDelete()
    {
        QFETCH(QString, cut);
        QFETCH(QString, text);
        MainWindowTestAccess access(*w);
        // Whatever the row did, the server runs again and the seam is gone.
        const auto restore = qScopeGuard([&] {
            QString error;
            f->server()->thaw(&error);
            access.setBeforeArchiveCommit(nullptr);
        });
        QSqlDatabase holder;
        int killed = 0;
        QString frozen;
        if (cut == QLatin1String("delete")) {
            holder = DbConnection::open(QStringLiteral("row holder"), TestDatabase::host(),
                                        QStringLiteral("zelkondb"), QStringLiteral("root"),
                                        TestDatabase::rootPassword());
            QVERIFY(holder.isOpen() && holder.transaction());
            QSqlQuery hold(holder);
            QVERIFY(hold.exec(QStringLiteral("select idlog_work from log_work where deskribe='a3' "
                                             "for update")));
        } else {
            // On the test's thread, while the run's own thread waits before its commit.
            access.setBeforeArchiveCommit([&] {
                QSemaphore done;
                QMetaObject::invokeMethod(
                    qApp,
                    [&] {
                        if (cut == QLatin1String("commit"))
                            killed = killSessions();
                        else if (!f->server()->freeze(&frozen))
                            frozen += QStringLiteral(" (not frozen)");
                        else
                            frozen = QStringLiteral("frozen");
                        done.release();
                    },
                    Qt::QueuedConnection);
                done.acquire();
            });
        }

        const QString file = path("cut.jrnl");
        ModalAnswerer answerer;
        answerer.answerWith(fillDialog({file, "2026-03-01 08:30:00", "2026-03-01 10:30:00", true}));
        QString details;
        answerer.answerWith(okKeeping(details));
        EventLoopGaps gaps;
        child<QAction>(*w, "act_Save_Log_Dlg")->trigger();
        if (cut == QLatin1String("delete")) {
            // Until the delete waits for the held row on the server, then its connection goes.
            QSqlQuery q(f->root());
            qint64 id = 0;
            QVERIFY(QTest::qWaitFor(
                [&] {
                    if (q.exec(QStringLiteral("select id from information_schema.processlist "
                                              "where user='%1' and info like 'delete from log_work%'")
                                   .arg(m_login)) &&
                        q.next())
                        id = q.value(0).toLongLong();
                    return id != 0 || !access.archiveRunning();
                },
                60000));
            QVERIFY2(id != 0, "the delete never ran");
            QVERIFY(exec(QStringLiteral("kill connection %1").arg(id)));
            holder.rollback();
        }
        QVERIFY(QTest::qWaitFor([&] { return !access.archiveRunning(); }, 60000));
        QString error;
        QVERIFY2(f->server()->thaw(&error), qPrintable(error));
        holder.close();
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("row holder"));
        if (cut == QLatin1String("commit"))
            QVERIFY(killed > 0);
        if (cut == QLatin1String("freeze"))
            QCOMPARE(frozen, QStringLiteral("frozen"));

        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Загрузка данных"));
        QCOMPARE(answerer.seen().at(1).text, text);
        QVERIFY2(details.contains(QStringLiteral("QMYSQL")), qPrintable(details));
        qInfo("%s: the box after %lld ms; the window's longest wait %lld ms; the server said: %s",
              qPrintable(cut), gaps.sinceStart(), gaps.longest(), qPrintable(details));
        // The run cannot be on the window's thread, or it would never have ended: the delete's
        // connection is found and killed by this thread, the commit's hook waits for this
        // thread. A frozen server holds up only the run: the window's loop turns through the
        // read time-out that fills most of the run.
        if (perfRun())
            QVERIFY2(gaps.longest() < 3000, qPrintable(QString::number(gaps.longest())));
        else if (cut == QLatin1String("freeze"))
            QVERIFY2(gaps.longest() < gaps.sinceStart() / 2,
                     qPrintable(QString::number(gaps.longest())));

        // The archive is whole; its rows are gone from the log all together, or none is.
        const LogArchive::Contents c = LogArchive::read(readFile(file));
        QVERIFY(!c.cutShort);
        const QStringList archived = tagsOf(c);
        QCOMPARE(archived, (QStringList{"a1", "a2", "a3"}));
        const QStringList kept = logTags();
        if (cut == QLatin1String("freeze") && kept.size() < 5)
            QCOMPARE(kept, (QStringList{"a0", "a4"}));
        else
            QCOMPARE(kept, (QStringList{"a0", "a1", "a2", "a3", "a4"}));
        // A delete never known to be done is logged as a failure, never as a removal.
        const QStringList rows = viewerRows();
        QCOMPARE(rows.size(), 1);
        QVERIFY2(rows.at(0).startsWith("0x4|1||" + details), qPrintable(rows.at(0)));
        qInfo("%s: the rows are %s", qPrintable(cut),
              kept.size() < 5 ? "archived and deleted" : "still in the log");
    }

    // A server that hangs holds up only the run's own thread: the window answers throughout,
    // and the box comes within the time-out of the run's connection, in the operator's words
    // with the driver's in its details. No file is written and nothing deleted.
    void frozenServer()
    {
        const QString file = path("frozen.jrnl");
        QString error;
        QVERIFY2(f->server()->freeze(&error), qPrintable(error));
        const auto thaw = qScopeGuard([this] {
            QString error;
            f->server()->thaw(&error);
        });
        ModalAnswerer answerer;
        answerer.answerWith(fillDialog({file, nullptr, nullptr, true}));
        QString details;
        answerer.answerWith(okKeeping(details));
        EventLoopGaps gaps;
        QVERIFY(runArchive());
        const qint64 took = gaps.sinceStart();
        QVERIFY2(f->server()->thaw(&error), qPrintable(error));

        qInfo("the box after %lld ms; the window's longest wait %lld ms; the server said: %s",
              took, gaps.longest(), qPrintable(details));
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Загрузка данных"));
        QCOMPARE(answerer.seen().at(1).text,
                 QStringLiteral("Ошибка загрузки данных. Резервная копия не создана"));
        QVERIFY2(details.contains(QStringLiteral("QMYSQL")), qPrintable(details));
        // The window's loop turns while the run waits out the read time-out, which fills most
        // of the run (on the window's thread the wait would be one gap); the box comes once,
        // when the time-out has passed (runArchive waits for it while the machine allows).
        const int timeOut =
            qMax(DbConnection::ConnectTimeoutSeconds, DbConnection::readTimeoutSeconds());
        if (perfRun()) {
            QVERIFY2(gaps.longest() < 3000, qPrintable(QString::number(gaps.longest())));
            QVERIFY2(took < (timeOut + 5) * 1000, qPrintable(QString::number(took)));
        } else {
            QVERIFY2(gaps.longest() < took / 2, qPrintable(QString::number(gaps.longest())));
        }
        QVERIFY(!QFile::exists(file));
        QCOMPARE(logTags(), (QStringList{"a0", "a1", "a2", "a3", "a4"}));
        const QStringList rows = viewerRows();
        QCOMPARE(rows.size(), 1);
        QVERIFY2(rows.at(0).startsWith("0x4|1||"), qPrintable(rows.at(0)));
    }

    // The server restarts under the open window, or drops the viewer's connection between the
    // file and the delete: the run reads on a connection opened again, writes the file whole and
    // deletes the period's rows once, with no box and no restart of the program.
    void connectionLostAndBack_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("server restarted before the run") << "restart";
        QTest::newRow("connection lost after the file is written") << "between";
    }
    void connectionLostAndBack()
    {
        QFETCH(QString, how);
        int killed = 0;
        const PrivateServer::RunningAtEnd serverBack{f->server()};
        if (how == QLatin1String("restart")) {
            f->root().close();
            QString error;
            QVERIFY2(f->server()->stop(&error) && f->server()->start(&error), qPrintable(error));
        } else {
            MainWindowTestAccess(*w).setBetweenArchiveStatements([&] { killed = killSessions(); });
        }
        const QString file = path("again.jrnl");
        ModalAnswerer answerer;
        answerer.answerWith(fillDialog({file, "2026-03-01 08:30:00", "2026-03-01 10:30:00", true}));
        answerer.answerMessageBox(QMessageBox::Ok);
        QVERIFY(runArchive());
        MainWindowTestAccess(*w).setBetweenArchiveStatements(nullptr);

        if (how == QLatin1String("between"))
            QVERIFY(killed > 0);
        QCOMPARE(answerer.seen().size(), 1); // the dialog, no box
        const LogArchive::Contents c = LogArchive::read(readFile(file));
        QVERIFY(!c.cutShort);
        QCOMPARE(tagsOf(c), (QStringList{"a1", "a2", "a3"}));
        QCOMPARE(logTags(), (QStringList{"a0", "a4"}));
        QCOMPARE(viewerRows(),
                 QStringList{QStringLiteral("0x9|1|%1|").arg(periodText())});
    }

    // "Сохранить" without a file keeps the dialog open; a cancelled dialog does nothing.
    void dialogWithoutFile()
    {
        ModalAnswerer answerer;
        answerer.answerWith([](QWidget *dialog) {
            child<QPushButton>(*dialog, "pushButton_2")->click();
            QVERIFY(dialog->isVisible());
            child<QPushButton>(*dialog, "pushButton")->click();
        });
        answerer.answerMessageBox(QMessageBox::Ok);
        child<QAction>(*w, "act_Save_Log_Dlg")->trigger();
        QCOMPARE(answerer.seen().size(), 2);
        bool warned = false;
        for (const ModalAnswerer::Seen &seen : answerer.seen())
            warned = warned || (seen.title == QStringLiteral("Ошибка данных") &&
                                seen.text == QStringLiteral("Не выбран файл, для сохранения"));
        QVERIFY(warned);
        QCOMPARE(viewerRows(), QStringList());
    }

    // An archive shown instead of the database: its computer in the title, its period, its rows
    // decoded and filtered without `log_work`; leaving brings back the host and today.
    void viewing()
    {
        const QString file = path("two-rows.jrnl");
        QVERIFY(QFile::copy(BuildPaths::testData(QStringLiteral("two-rows.jrnl")), file));
        QVERIFY(addRow("2026-03-01 09:30:00", "a-db"));
        const QString hostTitle = w->windowTitle();
        auto *mode = child<QCheckBox>(*w, "chkLogFileShow");
        auto *begin = child<QDateTimeEdit>(*w, "dateTimeBegin");
        auto *end = child<QDateTimeEdit>(*w, "dateTimeEnd");
        child<QLineEdit>(*w, "edtLogFile")->setText(file);
        ModalAnswerer answerer;
        mode->click();
        QVERIFY(mode->isChecked());
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelkon-просмотр логов. Имя компьютера ws-17 "
                                                  "MAC=52:54:00:12:34:56[IP=10.0.0.5]"));
        QCOMPARE(begin->minimumDateTime(), at("2026-03-01 09:00:00"));
        QCOMPARE(begin->maximumDateTime(), at("2026-03-01 10:00:00"));
        QCOMPARE(begin->dateTime(), at("2026-03-01 09:00:00"));
        QCOMPARE(end->dateTime(), at("2026-03-01 10:00:00"));
        QCOMPARE(end->minimumDateTime(), at("2026-03-01 09:00:00"));
        EventCells table(*w);
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(table.text(0, 3), QStringLiteral("Изменение состояния"));
        QCOMPARE(table.text(0, 4), QStringLiteral("Нет связи"));
        QCOMPARE(table.text(1, 3), QStringLiteral("Создание резервной копии "));
        QCOMPARE(table.text(1, 0), QStringLiteral("Просмотр логов"));

        // Filters narrow the file's rows; `log_work` is not read (it is away meanwhile).
        QVERIFY(exec("RENAME TABLE log_work TO log_work_away"));
        auto back = qScopeGuard([this] { exec("RENAME TABLE log_work_away TO log_work"); });
        child<QCheckBox>(*w, "chkEnNPO")->click();
        child<QComboBox>(*w, "comboPO")->setCurrentIndex(4);
        QCOMPARE(table.rowCount(), 1);
        QCOMPARE(table.text(0, 6), QString());
        child<QCheckBox>(*w, "chkEnNPO")->click();
        QCOMPARE(table.rowCount(), 2);
        back.dismiss();
        QVERIFY(exec("RENAME TABLE log_work_away TO log_work"));
        QCOMPARE(answerer.seen().size(), 0);

        mode->click();
        QVERIFY(!mode->isChecked());
        QCOMPARE(w->windowTitle(), hostTitle);
        const QDateTime now = QDateTime::currentDateTime();
        QCOMPARE(begin->dateTime(), QDateTime(now.date(), QTime(0, 0)));
        QVERIFY(end->dateTime().secsTo(now) < 60);
        QCOMPARE(begin->minimumDateTime(), at("2026-03-01 08:00:00"));
        // Today's rows of the database again: the viewer's start rows, once their read is in
        // (the archive's rows stay shown until then).
        const auto todaysRows = [&] {
            if (table.rowCount() < 2)
                return false;
            for (int row = 0; row < table.rowCount(); ++row) {
                if (table.text(row, 6).startsWith(QLatin1Char('a')))
                    return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(todaysRows(), 30000);
    }

    // Another archive chosen while archives are viewed is shown at once, its computer in the
    // title and its rows in the table.
    void viewingAnotherArchive()
    {
        const QString first = path("two-rows.jrnl");
        QVERIFY(QFile::copy(BuildPaths::testData(QStringLiteral("two-rows.jrnl")), first));
        const QString second = path("three-rows.jrnl");
        {
            LogArchive::Writer writer(QStringLiteral("ws-18"),
                                      QStringLiteral("MAC=52:54:00:12:34:57[IP=10.0.0.6]"));
            for (int n = 0; n < 3; ++n) {
                LogArchive::Row row;
                row.user = QStringLiteral("operator1");
                row.numPO = 4;
                row.idObj = QStringLiteral("10.1.2.3");
                row.numEvent = 1025;
                row.valueEvent = 1;
                row.deskribe = QStringLiteral("b%1").arg(n);
                row.date = QStringLiteral("02-03-2026 10:0%1:00").arg(n);
                writer.append(row);
            }
            QFile out(second);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QCOMPARE(out.write(writer.bytes()), qint64(writer.bytes().size()));
        }
        auto *mode = child<QCheckBox>(*w, "chkLogFileShow");
        EventCells table(*w);
        child<QLineEdit>(*w, "edtLogFile")->setText(first);
        ModalAnswerer answerer;
        mode->click();
        QCOMPARE(table.rowCount(), 2);

        answerer.chooseFile(second);
        child<QToolButton>(*w, "btnLogFile")->click();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(child<QLineEdit>(*w, "edtLogFile")->text(), second);
        QVERIFY(mode->isChecked());
        QCOMPARE(w->windowTitle(),
                 HostIdentity::windowTitle(QStringLiteral("ws-18"),
                                           QStringLiteral("MAC=52:54:00:12:34:57[IP=10.0.0.6]")));
        QStringList comments;
        for (int row = 0; row < table.rowCount(); ++row)
            comments << table.text(row, 6);
        QCOMPARE(comments, QStringList({"b0", "b1", "b2"}));
        QCOMPARE(child<QDateTimeEdit>(*w, "dateTimeBegin")->dateTime(), at("2026-03-02 10:00:00"));
        QCOMPARE(child<QDateTimeEdit>(*w, "dateTimeEnd")->dateTime(), at("2026-03-02 10:02:00"));

        // Outside archive viewing a choice only fills the field.
        mode->click();
        QVERIFY(!mode->isChecked());
        const int shown = table.rowCount();
        answerer.chooseFile(first);
        child<QToolButton>(*w, "btnLogFile")->click();
        QCOMPARE(child<QLineEdit>(*w, "edtLogFile")->text(), first);
        QVERIFY(!mode->isChecked());
        QCOMPARE(table.rowCount(), shown);
    }

    void viewingBoxes()
    {
        auto *mode = child<QCheckBox>(*w, "chkLogFileShow");
        EventCells table(*w);
        const int shown = table.rowCount();
        const QString title = w->windowTitle();
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        mode->click();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Просмотр файла лога"));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Не выбран ни один файл"));
        QVERIFY(!mode->isChecked());

        child<QLineEdit>(*w, "edtLogFile")
            ->setText(WriteFailure::unopenablePath(f->location(), QStringLiteral("x.jrnl")));
        answerer.answerMessageBox(QMessageBox::Ok);
        mode->click();
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Загрузка данных файла"));
        QCOMPARE(answerer.seen().at(1).text, QStringLiteral("Ошибка открытия файла"));
        QVERIFY(mode->isChecked());
        QCOMPARE(table.rowCount(), shown);
        QCOMPARE(w->windowTitle(), title);
    }

    // A damaged archive shows the rows read up to the damage.
    void viewingDamaged()
    {
        QByteArray bytes = readFile(BuildPaths::testData(QStringLiteral("two-rows.jrnl")));
        bytes.truncate(216 + 10);
        const QString file = path("cut.jrnl");
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        child<QLineEdit>(*w, "edtLogFile")->setText(file);
        ModalAnswerer answerer;
        child<QCheckBox>(*w, "chkLogFileShow")->click();
        QCOMPARE(MainWindowTestAccess(*w).loadedRows(), 2);
        // The cut row has no date: only the whole one is in the period.
        QCOMPARE(EventCells(*w).rowCount(), 1);
        QCOMPARE(answerer.seen().size(), 0);
    }

    // The report of what the table shows: the filter and class lines numbered (an unticked
    // class closes up the numbering), the rows, the total; stored text is printed as written.
    void report()
    {
        QVERIFY(exec("update log_work set deskribe = 'a2 <b>жирный</b>' where deskribe = 'a2'"));
        auto *begin = child<QDateTimeEdit>(*w, "dateTimeBegin");
        auto *end = child<QDateTimeEdit>(*w, "dateTimeEnd");
        begin->setDateTime(at("2026-03-01 09:00:00"));
        end->setDateTime(at("2026-03-01 09:30:00"));
        child<QCheckBox>(*w, "chkEnUsrF")->click();
        child<QComboBox>(*w, "comboUser")->setCurrentIndex(0); // root: no rows of root here
        child<QCheckBox>(*w, "chkEnUsrF")->click();
        child<QCheckBox>(*w, "chkEnNPO")->click();
        child<QComboBox>(*w, "comboPO")->setCurrentIndex(7);
        child<QCheckBox>(*w, "chkCFG")->click();

        const QString pdf = path("report.pdf");
        MainWindowTestAccess access(*w);
        access.setPreparePrinter([pdf](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
        });
        ModalAnswerer answerer;
        answerer.acceptDialog();
        child<QAction>(*w, "aPrintLog")->trigger();
        QCOMPARE(answerer.seen().size(), 1);

        QString html = access.lastReport();
        const QRegularExpression printed("<P><b>Дата сбора данных:</b> \\d\\d-\\d\\d-\\d{4} "
                                         "\\d\\d:\\d\\d:\\d\\d </p>");
        QVERIFY(html.contains(printed));
        html.replace(printed, QStringLiteral("<DATE>"));
        const QString place = w->windowTitle().remove(QStringLiteral("Zelkon-просмотр логов. "));
        EventCells table(*w);
        QCOMPARE(table.rowCount(), 1);
        QString row = QStringLiteral("<tr><td>1</td>");
        for (int c = 0; c < 7; ++c)
            row += QStringLiteral("<td>") + table.text(0, c).toHtmlEscaped() +
                   QStringLiteral("</td>");
        const QString expected =
            QStringLiteral("<html><title> Отчет </title><body><H2><P align=center>Отчет о событиях "
                           "на период: </P><P align=center> с 01-03-2026 09:00:00 по 01-03-2026 "
                           "09:30:00</P></title></H2><P><b>Место сбора данных:</b> ") +
            place.toHtmlEscaped() +
            QStringLiteral(" </p><P><b>Источник: </b> БД </p><DATE><P><b>Используемые фильтры: "
                           "</b></p><P>1) По ПО: Просмотр логов.</p><P><b>Отображаемые события: "
                           "</b></p><P>1) Системные события.</p><P>2) События карты.</p><P>3) "
                           "События объектов радиосети.</p><P>4) События пользователей.</p><P>5) "
                           "События прототипов.</p><P>6) События локомотивов.</p><Table border=3 "
                           "cellspacing=0 cellpadding=3><caption><b>Таблица событий<></caption>"
                           "<tr><td>№</td><td>ПО</td><td>Пользователь</td><td>Объект</td>"
                           "<td>Событие</td><td>Значение события</td><td>Дата Время</td>"
                           "<td>Комментарии</td></tr>") +
            row +
            QStringLiteral("</tr></Table><P><b>Итого: </b>1</p></body></html>");
        QCOMPARE(html, expected);
        QVERIFY(html.contains(QStringLiteral("a2 &lt;b&gt;жирный&lt;/b&gt;")));

        // The document as it is laid out on the printer's page holds the table's cells in
        // order, the row as written; the total follows the table. Read from the laid-out
        // document, not from the file: a text extraction of the file orders a table's cells
        // by position and breaks them where their lines wrap.
        QVERIFY(QFileInfo(pdf).size() > 0);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        const std::unique_ptr<QTextDocument> laidOut =
            access.reportDocument(access.lastReport(), printer);
        QTextTable *printedTable = nullptr;
        for (QTextFrame *frame : laidOut->rootFrame()->childFrames())
            printedTable = printedTable ? printedTable : qobject_cast<QTextTable *>(frame);
        QVERIFY(printedTable);
        QStringList cells;
        for (int r = 0; r < printedTable->rows(); ++r) {
            for (int c = 0; c < printedTable->columns(); ++c) {
                QTextCursor cell = printedTable->cellAt(r, c).firstCursorPosition();
                cell.setPosition(printedTable->cellAt(r, c).lastCursorPosition().position(),
                                 QTextCursor::KeepAnchor);
                cells << cell.selectedText();
            }
        }
        QStringList expectedCells{"№", "ПО", "Пользователь", "Объект", "Событие",
                                  "Значение события", "Дата Время", "Комментарии", "1"};
        for (int c = 0; c < 7; ++c)
            expectedCells << table.text(0, c);
        QCOMPARE(cells, expectedCells);
        QCOMPARE(cells.last(), QStringLiteral("a2 <b>жирный</b>"));
        QVERIFY(laidOut->toPlainText().endsWith(QStringLiteral("Итого: 1")));
        const QStringList rows = viewerRows();
        QCOMPARE(rows, QStringList{"0x8|0|с 01-03-2026 09:00:00 по 01-03-2026 09:30:00|"});
    }

    // The printed table keeps every word whole ("Мониторинг", not "Мониторин г") and within the
    // page, for rows with the long texts of a real log, on an A4 page either way round.
    void reportKeepsWordsWhole_data()
    {
        QTest::addColumn<int>("turned");
        QTest::newRow("portrait") << int(QPageLayout::Portrait);
        QTest::newRow("landscape") << int(QPageLayout::Landscape);
    }

    void reportKeepsWordsWhole()
    {
        QFETCH(int, turned);
        const auto orientation = QPageLayout::Orientation(turned);
        MainWindowTestAccess access(*w);
        // Long words in every column, as a real log has them: the station's name before its
        // address, the catalogue's texts, a fault described in the comment.
        QVERIFY(exec(QStringLiteral("insert into station (namest, ip1) values "
                                    "('Демонстрационная Железнодорожная', %1)")
                         .arg(77u << 24 | 77u << 16 | 77u << 8 | 10u)));
        const auto tidy = qScopeGuard([this] {
            exec(QStringLiteral("delete from station where ip1=%1")
                     .arg(77u << 24 | 77u << 16 | 77u << 8 | 10u));
        });
        child<QCheckBox>(*w, "chkLogFileShow")->setChecked(true);
        for (int i = 0; i < 3; ++i) {
            access.addRow("operator1", 4, 1, "10.77.77.77?oid=1.3.6.1.4.1.48.2.1 val=12 pro=РС-46М",
                          0x401, 4, "Неисправность сверхвысокочастотного электромагнитного "
                                    "приёмопередатчика",
                          "01-03-2026 09:00:00");
            access.addRow("configurer", 6, 2, "10.77.77.77?pro=РС-46М", 0x206, 1,
                          "Конфигурирование многоканального радиорелейного ретранслятора",
                          "01-03-2026 09:00:01");
        }
        child<QDateTimeEdit>(*w, "dateTimeBegin")->setDateTime(at("2026-03-01 09:00:00"));
        child<QDateTimeEdit>(*w, "dateTimeEnd")->setDateTime(at("2026-03-01 09:00:01"));
        w->on_btnApplyFilter_clicked();
        QVERIFY(EventCells(*w).rowCount() >= 6);

        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("report.pdf"));
        access.setPreparePrinter([pdf, orientation](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPageSize(QPageSize(QPageSize::A4));
            printer.setPageOrientation(orientation);
        });
        ModalAnswerer answerer;
        answerer.acceptDialog();
        child<QAction>(*w, "aPrintLog")->trigger();
        QCOMPARE(answerer.seen().size(), 1);
        QVERIFY(QFileInfo(pdf).size() > 0);

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(orientation);
        const std::unique_ptr<QTextDocument> document =
            access.reportDocument(access.lastReport(), printer);
        QStringList split;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            const QTextLayout *layout = block.layout();
            const QString text = block.text();
            for (int l = 0; l + 1 < layout->lineCount(); ++l) {
                const int end = layout->lineAt(l).textStart() + layout->lineAt(l).textLength();
                if (end > 0 && end < text.size() && text.at(end - 1).isLetterOrNumber() &&
                    text.at(end).isLetterOrNumber())
                    split << text.left(end) + QLatin1Char('|') + text.mid(end);
            }
        }
        QCOMPARE(split, QStringList());
        // Nothing is cut at the page's right edge either.
        QVERIFY(document->documentLayout()->frameBoundingRect(document->rootFrame()).right() <=
                document->pageSize().width() + 1);
        access.setPreparePrinter({});
        child<QCheckBox>(*w, "chkLogFileShow")->setChecked(false);
    }

    // No filter: the single "Нет" line. A cancelled dialog prints and logs nothing; a printer
    // that fails logs nothing and says so.
    void reportCancelledOrFailed()
    {
        MainWindowTestAccess access(*w);
        QString output = path("report.pdf");
        access.setPreparePrinter([&output](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(output);
        });
        ModalAnswerer answerer;
        answerer.rejectDialog();
        child<QAction>(*w, "aPrintLog")->trigger();
        QCOMPARE(answerer.seen().size(), 1);
        QVERIFY(!QFile::exists(output));
        QCOMPARE(access.lastReport(), QString());

        output = WriteFailure::unopenablePath(f->location(), QStringLiteral("report.pdf"));
        answerer.acceptDialog();
        answerer.answerMessageBox(QMessageBox::Ok);
        child<QAction>(*w, "aPrintLog")->trigger();
        QCOMPARE(answerer.seen().size(), 3);
        QCOMPARE(answerer.seen().at(2).title, QStringLiteral("Печать отчета"));
        QCOMPARE(answerer.seen().at(2).text, QStringLiteral("Ошибка печати. Отчет не напечатан"));
        QVERIFY(access.lastReport().contains(
            QStringLiteral("<P><b>Используемые фильтры: </b></p><P>Нет</p>")));
        QCOMPARE(viewerRows(), QStringList());
    }
};

QTEST_MAIN(TestJournalviewArchive)
#include "tst_journalviewarchive.moc"
