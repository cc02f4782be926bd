// freshen's local rebuild while the programs of the suite write the event log: a writer that
// calls add_log_work as `logger` every 20 ms, and a program's own event-log writer that hands a
// row over every 20 ms, from before the rebuild until after it. Every call the server accepted
// has its row and its key in the rebuilt database, once, and no row is there without its key.
// The rebuild runs in a process of its own (localdriver), as it does beside running programs.
// And the event log's box names a locked `logger` in words an operator can act on.
#include "LocalSetupFixture.h"

#include "db/ServerWords.h"

#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

namespace {
const quint64 ProbeRun = 4242;
const QString Locked = QStringLiteral("учётная запись logger заблокирована: установка базы данных "
                                      "не завершена — запустите dbinstall");
} // namespace

class TestFreshenLocalLog : public LocalSetupFixture
{
    Q_OBJECT

    // Runs freshen's set-up in localdriver while `tick` runs every 20 ms, with 25 ticks before
    // it and 25 after it; the driver's output.
    QByteArray rebuildWhile(const std::function<void()> &tick, const std::function<int()> &count)
    {
        QTimer timer;
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, tick);
        timer.start();
        // Whether the writer got that far is for the rows checked afterwards to tell.
        const int before = count() + 25;
        (void)QTest::qWaitFor([&] { return count() >= before; }, 60000);
        QProcess driver;
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QSignalSpy finished(&driver, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
        driver.start(BuildPaths::built(QStringLiteral(LOCALDRIVER_BIN)), {appPath(), location()});
        if (!driver.waitForStarted())
            return QByteArray();
        // The rebuild takes as long as it takes; the test waits while it works.
        while (finished.isEmpty() && driver.state() == QProcess::Running)
            finished.wait(300000);
        const int after = count() + 25;
        (void)QTest::qWaitFor([&] { return count() >= after; }, 60000);
        timer.stop();
        return driver.readAllStandardOutput();
    }

private slots:
    // What was seen: of the calls the server accepted beside the rebuild, some lost their row
    // (the table saved before them), some their key (log_keys not carried, or the row written
    // into the new table before the saved rows came in).
    void everyAcceptedCallHasItsRowAndKey()
    {
        QVERIFY(installed());
        const QString probe = QStringLiteral("t_probe");
        QVector<quint64> accepted;
        quint64 serial = 0;
        bool open = false;
        const auto call = [&] {
            ++serial;
            if (!open) {
                open = DbConnection::open(probe, QStringLiteral("localhost"),
                                          QStringLiteral("zelkondb"), QStringLiteral("logger"),
                                          DbConnection::loggerPassword())
                           .isOpen();
                if (!open)
                    return;
            }
            QSqlQuery q(QSqlDatabase::database(probe, false));
            q.prepare(QStringLiteral("call add_log_work(?,?,?,?,?,?,?,?,?,?)"));
            for (const QVariant &v :
                 QVariantList{ProbeRun, serial, QStringLiteral("2026-12-01 10:00:00"),
                              QStringLiteral("probe"), 0, QString(), 9, 4, serial,
                              QStringLiteral("probe %1").arg(serial)})
                q.addBindValue(v);
            if (q.exec())
                accepted << serial;
            else
                open = false;
        };
        const QByteArray said = rebuildWhile(call, [&] { return accepted.size(); });
        {
            QSqlDatabase c = QSqlDatabase::database(probe, false);
            c.close();
        }
        QSqlDatabase::removeDatabase(probe);
        QVERIFY2(said.endsWith("done\n"), said.constData());
        QCOMPARE(version(), QStringLiteral("4"));

        const QStringList rows = column(QStringLiteral(
            "select concat(value_event, 'x', count(*)) from zelkondb.log_work where num_po = 9 "
            "and deskribe like 'probe %' group by value_event order by value_event"));
        const QStringList keys = column(
            QStringLiteral("select serial from zelkondb.log_keys where run = %1 order by serial")
                .arg(ProbeRun));
        QStringList lost, twice, keyless;
        for (quint64 s : qAsConst(accepted)) {
            const QString n = QString::number(s);
            if (!rows.contains(n + QStringLiteral("x1")))
                (rows.filter(QRegularExpression(QStringLiteral("^%1x").arg(s))).isEmpty() ? lost
                                                                                           : twice)
                    << n;
            if (!keys.contains(n))
                keyless << n;
        }
        // No row without its key: a resend after a lost answer would write it twice.
        QStringList unkeyed;
        for (const QString &row : rows) {
            const QString n = row.section(QLatin1Char('x'), 0, 0);
            if (!keys.contains(n))
                unkeyed << n;
        }
        QVERIFY2(lost.isEmpty() && twice.isEmpty() && keyless.isEmpty() && unkeyed.isEmpty(),
                 qPrintable(QStringLiteral("%1 of %2 calls accepted; lost: %3; twice: %4; "
                                           "accepted without key: %5; rows without key: %6")
                                .arg(accepted.size())
                                .arg(serial)
                                .arg(lost.join(QLatin1Char(' ')), twice.join(QLatin1Char(' ')),
                                     keyless.join(QLatin1Char(' ')),
                                     unkeyed.join(QLatin1Char(' ')))));
        QCOMPARE(rows.size(), accepted.size());
        QVERIFY(loggerWorks());
    }

    // A program's own writer, with its journal on disk, beside the rebuild: every row it handed
    // over is in the rebuilt database once.
    void everyRowOfARunningWriterOnce()
    {
        QVERIFY(installed());
        EventLogger writer(nullptr, EventLogger::Monitor, QStringLiteral("localhost"),
                           QStringLiteral("zelkondb"));
        int sent = 0;
        const auto write = [&] {
            writer.Write_Event(0, QString(), 0x004, quint64(sent),
                               QStringLiteral("writer %1").arg(sent));
            ++sent;
        };
        const QByteArray said = rebuildWhile(write, [&] { return sent; });
        QVERIFY2(said.endsWith("done\n"), said.constData());
        QVERIFY(EventLogger::Wait_Written(120000));
        const QStringList copies = column(QStringLiteral(
            "select concat(value_event, 'x', count(*)) from zelkondb.log_work where num_po = 4 "
            "and deskribe like 'writer %' group by value_event order by value_event"));
        QStringList expected;
        for (int i = 0; i < sent; ++i)
            expected << QStringLiteral("%1x1").arg(i);
        QCOMPARE(copies, expected);
    }

    // `logger` held as an interrupted rebuild leaves it: the writer's box says what is wrong
    // and what to do, not that the server reported an error.
    void lockedLoggerNamed()
    {
        QVERIFY(installed());
        QString error;
        {
            QSqlDatabase admin = root();
            QVERIFY2(DbAccounts::holdLogger(admin, QStringLiteral("zelkondb"), 10000, &error),
                     qPrintable(error));
        }
        QWidget window;
        EventLogger writer(&window, EventLogger::Monitor, QStringLiteral("localhost"),
                           QStringLiteral("zelkondb"));
        writer.Write_Event(0, QString(), 0x004, 1, QStringLiteral("while locked"));
        QTRY_COMPARE_WITH_TIMEOUT(writer.Get_Failure_Reason(), Locked, 30000);
        QVERIFY2(writer.Get_Failure_Text().contains(QLatin1String("account 'logger'")),
                 qPrintable(writer.Get_Failure_Text()));
        QMessageBox *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (box = [] {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
                        return b;
                }
                return static_cast<QMessageBox *>(nullptr);
            }()) != nullptr,
            30000);
        QCOMPARE(box->text(), QStringLiteral("Ошибка соединения: ") + Locked);
        box->close();
        // Let go, the row waits no longer.
        {
            QSqlDatabase admin = root();
            QVERIFY2(DbAccounts::releaseLogger(admin, QStringLiteral("zelkondb"), &error),
                     qPrintable(error));
        }
        QVERIFY(EventLogger::Wait_Written(60000));
        QCOMPARE(column(QStringLiteral("select count(*) from zelkondb.log_work where deskribe = "
                                       "'while locked'")),
                 QStringList{QStringLiteral("1")});
    }
};

QTEST_MAIN(TestFreshenLocalLog)
#include "tst_freshenlocallog.moc"
