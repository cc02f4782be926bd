#include "db/WorkConnection.h"
#include "platform/Registry.h"
#include "startup/AccountCheck.h"
#include "startup/LoginDialog.h"
#include "startup/StationTypeCache.h"
#include "startup/UpdateCheck.h"

#include "FreshRegistry.h"
#include "ModalAnswerer.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The pieces of the start-up that need no database server.
class TestStartupSteps : public QObject
{
    Q_OBJECT
private:
    FreshRegistry m_registry;
    QTemporaryDir m_dir;

    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private slots:
    void init() { m_registry.next(); }

    void passwordAge_data()
    {
        QTest::addColumn<int>("lifetime");
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<bool>("warn");
        QTest::addColumn<int>("remaining");
        QTest::newRow("90, changed 79 days ago") << 90 << 79 << false << false << 11;
        QTest::newRow("90, changed 80 days ago") << 90 << 80 << false << true << 10;
        QTest::newRow("90, changed 89 days ago") << 90 << 89 << false << true << 1;
        QTest::newRow("90, changed 90 days ago") << 90 << 90 << true << false << 0;
        QTest::newRow("30, changed 25 days ago") << 30 << 25 << false << false << 5;
        QTest::newRow("30, changed 26 days ago") << 30 << 26 << false << true << 4;
        QTest::newRow("5, changed 3 days ago") << 5 << 3 << false << false << 2;
        QTest::newRow("5, changed 4 days ago") << 5 << 4 << false << true << 1;
        QTest::newRow("0, changed today") << 0 << 0 << true << false << 0;
        QTest::newRow("90, date in the future") << 90 << -3 << false << false << 93;
    }

    void passwordAge()
    {
        QFETCH(int, lifetime);
        QFETCH(int, daysAgo);
        QFETCH(bool, expired);
        QFETCH(bool, warn);
        QFETCH(int, remaining);
        // Late in the evening and early the next morning are one calendar day apart.
        const QDateTime now(QDate(2024, 3, 10), QTime(0, 5));
        const QDateTime changed = QDateTime(QDate(2024, 3, 10), QTime(23, 55)).addDays(-daysAgo);
        const AccountCheck::PasswordAge age = AccountCheck::passwordAge(changed, lifetime, now);
        QCOMPARE(age.expired, expired);
        QCOMPARE(age.warn, warn);
        if (!expired)
            QCOMPARE(age.remaining, remaining);
    }

    void expiryWarningText()
    {
        QCOMPARE(AccountCheck::expiryWarningText(10),
                 QStringLiteral("Срок действия пароля истекает через 10 дней. "
                                "Рекомендуется сменить пароль."));
    }

    void loginDialog()
    {
        ModalAnswerer answerer;
        QString shownLogin, shownPassword;
        int echo = -1;
        answerer.answerWith([&](QWidget *w) {
            auto *login = w->findChild<QLineEdit *>(QStringLiteral("edtLogin"));
            auto *password = w->findChild<QLineEdit *>(QStringLiteral("edtPassword"));
            shownLogin = login->text();
            shownPassword = password->text();
            echo = password->echoMode();
            login->setText(QStringLiteral("ivanov1"));
            password->setText(QStringLiteral("pa ss'\"word"));
            w->findChild<QPushButton *>(QStringLiteral("btnAccept"))->click();
        });
        QWidget parent;
        LoginDialog dialog(&parent, QStringLiteral("Регистрация"), QStringLiteral("Вход"));
        dialog.setLogin(QStringLiteral("old"));
        dialog.setPassword(QStringLiteral("secret"));
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Регистрация"));
        QCOMPARE(shownLogin, QStringLiteral("old"));
        QCOMPARE(shownPassword, QStringLiteral("secret"));
        QCOMPARE(echo, int(QLineEdit::Password));
        QCOMPARE(dialog.login(), QStringLiteral("ivanov1"));
        QCOMPARE(dialog.password(), QStringLiteral("pa ss'\"word"));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("btnAccept"))->text(),
                 QStringLiteral("Вход"));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("btnCancel"))->text(),
                 QStringLiteral("Отмена"));
    }

    void cacheNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        QTest::newRow("plain") << "B_P_0" << true;
        QTest::newRow("prefix before the marker") << "XB_P_7" << true;
        QTest::newRow("program row") << "netwatch" << false;
        QTest::newRow("marker in lower case") << "b_p_1" << false;
        QTest::newRow("folder part") << "../B_P_1" << false;
        QTest::newRow("absolute path") << "/tmp/B_P_1" << false;
        QTest::newRow("backslash") << "..\\B_P_1" << false;
        QTest::newRow("NUL inside") << QString::fromUtf8("B_P_1\0x", 7) << false;
    }

    void cacheNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, taken);
        QCOMPARE(StationTypeCache::isCacheName(name), taken);
    }

    void updateInterval_data()
    {
        QTest::addColumn<QString>("aupd");
        QTest::addColumn<int>("ms");
        QTest::newRow("absent") << QString() << 3600000;
        QTest::newRow("5 minutes") << "5" << 300000;
        QTest::newRow("0") << "0" << 3600000;
        QTest::newRow("not a number") << "x" << 3600000;
        QTest::newRow("negative") << "-5" << 3600000;
        QTest::newRow("largest positive product") << "35791" << 2147460000;
        QTest::newRow("product beyond 31 bits") << "35792" << 3600000;
        QTest::newRow("product wraps round to positive") << "71583" << 12704;
    }

    void updateInterval()
    {
        QFETCH(QString, aupd);
        QFETCH(int, ms);
        if (!aupd.isNull())
            Registry::setValue(QStringLiteral("Zelkon-2"), QStringLiteral("aupd"), aupd);
        QCOMPARE(UpdateCheck::intervalMs(QStringLiteral("Zelkon-2")), ms);
    }

    void updateCheckOnAnInactiveWindowOnlyRearms()
    {
        Registry::setValue(QStringLiteral("Zelkon"), QStringLiteral("aupd"), QStringLiteral("7"));
        QWidget window;
        WorkConnection connection(&window); // never configured: a query would fail
        UpdateCheck check(&window, &connection);
        check.NeedUpdatePO();
        QVERIFY(!check.offer());
        QVERIFY(check.timer()->isActive());
        QVERIFY(check.timer()->isSingleShot());
        QCOMPARE(check.timer()->interval(), 7 * 60000);
    }

    void updaterGetsItsArgumentsAsTheyAre()
    {
        // freshen is started detached with the arguments unchanged, never through a shell.
        const QString script = m_dir.filePath(QStringLiteral("freshen"));
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/freshen.args.tmp\"\n"
                "mv \"$(dirname \"$0\")/freshen.args.tmp\" \"$(dirname \"$0\")/freshen.args\"\n");
        f.close();
        QVERIFY(f.setPermissions(f.permissions() | QFile::ExeOwner));
        QWidget window;
        WorkConnection connection(&window);
        UpdateCheck check(&window, &connection);
        check.setLocation(m_dir.path());
        check.setFreshenArguments({QStringLiteral("petrov1"), QStringLiteral("a b;$(x)'")});
        check.ExecAutoUpdater();
        const QString args = m_dir.filePath(QStringLiteral("freshen.args"));
        QTRY_VERIFY(QFile::exists(args));
        QCOMPARE(readAll(args), QByteArray("petrov1\na b;$(x)'\n"));
    }

    void missingUpdaterIsIgnored()
    {
        QWidget window;
        WorkConnection connection(&window);
        UpdateCheck check(&window, &connection);
        check.setLocation(m_dir.filePath(QStringLiteral("nowhere")));
        check.ExecAutoUpdater();
        QTest::qWait(50);
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->windowTitle()));
    }
};

QTEST_MAIN(TestStartupSteps)
#include "tst_startupsteps.moc"
