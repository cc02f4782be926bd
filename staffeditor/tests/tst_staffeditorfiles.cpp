#include "BuildPaths.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "StaffeditorTests.h"
#include "UserListFile.h"

#include "db/DbConnection.h"

#include "ModalAnswerer.h"
#include "PrivateServer.h"
#include "StartupFixture.h"

#include <QTest>
#include <QAbstractButton>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {
const QString title = QStringLiteral("Загрузка пользователей");

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString data(const char *name)
{
    return BuildPaths::testData(QLatin1String(name));
}

UserAccount account(const QString &login, const QStringList &history, uint rights)
{
    UserAccount u;
    u.Set_Id(77);
    u.Set_Login(login);
    u.Set_FIO(QStringLiteral("Файлов Ф. Ф."));
    u.Set_Post(QStringLiteral("Оператор"));
    u.Set_Date_Change_Password(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)));
    for (const QString &p : history)
        u.Add_Password(p);
    u.Set_Rights_Mask(rights);
    return u;
}
} // namespace

// Export and import of `.ulist` files against "zelkondb" on a server of the test's own.
class TestStaffeditorFiles : public StartupTestCase
{
    Q_OBJECT
public:
    TestStaffeditorFiles()
        : StartupTestCase(QStringLiteral("staffeditorfiles"), StartupFixture::Zelkondb)
    {
    }

private:
    QTemporaryDir m_dir;

    static void startAsRoot(MainWindow &w)
    {
        StaffeditorTests::startAs(w, QStringLiteral("root"), TestDatabase::rootPassword());
    }

    bool insertRow(uint id, const UserAccount &u)
    {
        QSqlQuery q(f->root());
        q.prepare(QStringLiteral("insert into rvsusers (idrvsusers, login_user, FIO, post, "
                                 "date_change_password, user_right, lastP) values (?,?,?,?,?,?,?)"));
        q.addBindValue(id);
        q.addBindValue(u.Get_Login());
        q.addBindValue(u.Get_FIO());
        q.addBindValue(u.Get_Post());
        q.addBindValue(u.Get_Date_Change_Password());
        q.addBindValue(u.Get_Rights_Mask());
        q.addBindValue(u.Get_History_Bytes());
        if (!q.exec())
            qWarning("%s", qPrintable(q.lastError().text()));
        return q.isActive();
    }

    int rowCount()
    {
        QSqlQuery q(f->root());
        return q.exec(QStringLiteral("select count(*) from rvsusers")) && q.next()
                   ? q.value(0).toInt()
                   : -1;
    }

    bool accountExists(const QString &login)
    {
        return StaffeditorTests::accountExists(f->root(), login);
    }

    QString writeTemp(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    // Imports `path` in the window, pressing `buttons` in the boxes that follow the file
    // dialog, in turn. Returns those boxes.
    static QList<ModalAnswerer::Seen> import(MainWindow &w, const QString &path,
                                             const QStringList &buttons = {})
    {
        ModalAnswerer answerer;
        answerer.chooseFile(path);
        for (const QString &b : buttons)
            answerer.answerMessageBoxText(b);
        w.findChild<QPushButton *>(QStringLiteral("pushButton_5"))->click();
        return answerer.seen().mid(1);
    }

private slots:
    // Golden files laid out by hand: exporting the matching users gives them byte for byte.
    void exportGolden_data()
    {
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QString>("login");
        QTest::addColumn<uint>("id");
        QTest::addColumn<QString>("fio");
        QTest::addColumn<QString>("post");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<uint>("rights");
        QTest::addColumn<QStringList>("history");
        QTest::newRow("Cyrillic name, one password")
            << "cyrillic.ulist" << "petrov01" << 3u << "Петров Пётр" << "Диспетчер"
            << QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6)) << 5u << QStringList{"Жук-pass 1"};
        QTest::newRow("administrator")
            << "admin.ulist" << "admin001" << 1u << "Админов Адам" << "Начальник"
            << QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)) << 0xFFFFu
            << QStringList{"Old-pass-1", "Adm-pass-2"};
        QTest::newRow("no users") << "empty.ulist" << "" << 0u << "" << "" << QDateTime() << 0u
                                  << QStringList();
    }

    void exportGolden()
    {
        QFETCH(QString, golden);
        QFETCH(QString, login);
        QFETCH(uint, id);
        QFETCH(QString, fio);
        QFETCH(QString, post);
        QFETCH(QDateTime, date);
        QFETCH(uint, rights);
        QFETCH(QStringList, history);
        if (!login.isEmpty()) {
            UserAccount u = account(login, history, rights);
            u.Set_FIO(fio);
            u.Set_Post(post);
            u.Set_Date_Change_Password(date);
            QVERIFY(insertRow(id, u));
        }
        MainWindow w;
        ModalAnswerer answerer;
        startAsRoot(w);
        const QString target = m_dir.filePath(QStringLiteral("export-") + golden);
        answerer.chooseFile(target);
        answerer.answerMessageBox(QMessageBox::Ok);
        w.findChild<QPushButton *>(QStringLiteral("pushButton_4"))->click();
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(0).title,
                 QStringLiteral("Выбрать файл пользователей радиосети"));
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Сохранение пользователей"));
        QCOMPARE(answerer.seen().at(1).text, QStringLiteral("Список пользователей успешно сохранен"));
        QCOMPARE(readFile(target), readFile(data(golden.toLatin1().constData())));
        // It carries every password in clear: the owner's alone.
        const QFile::Permissions mode = QFile::permissions(target);
        QVERIFY(mode.testFlag(QFileDevice::ReadOwner) && mode.testFlag(QFileDevice::WriteOwner));
        QCOMPARE(mode & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                         QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                 QFile::Permissions());
        QCOMPARE(f->logRows().size(), 2); // the export writes no row
    }

    // Each golden file imported into an installation without users: the users log in with their
    // newest password and hold their rights' grants; the closing row follows.
    void importGolden_data()
    {
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("readsLog"); // right 2
        QTest::newRow("Cyrillic name") << "cyrillic.ulist" << "petrov01" << "Жук-pass 1" << true;
        QTest::newRow("administrator") << "admin.ulist" << "admin001" << "Adm-pass-2" << true;
        QTest::newRow("no users") << "empty.ulist" << "" << "" << false;
    }

    void importGolden()
    {
        QFETCH(QString, golden);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(bool, readsLog);
        {
            MainWindow w;
            startAsRoot(w);
            QCOMPARE(import(w, data(golden.toLatin1().constData())).size(), 0);
            QCOMPARE(MainWindowTestAccess(w).users().size(), login.isEmpty() ? 0 : 1);
        }
        QStringList rows = f->logRows().mid(2);
        if (login.isEmpty()) {
            QCOMPARE(rows, QStringList{"root|0||0x4|1|"});
            QCOMPARE(rowCount(), 0);
            return;
        }
        QCOMPARE(rows, (QStringList{"root|1|" + login + "|0x601|0|", "root|0||0x4|1|"}));
        QSqlQuery q(f->root());
        QVERIFY(q.exec(QStringLiteral("select date_change_password from rvsusers")));
        QVERIFY(q.next());
        // A new user keeps the file's password date.
        QVERIFY(q.value(0).toDateTime().date().year() == 2026 &&
                q.value(0).toDateTime().date().month() <= 2);
        {
            QSqlDatabase db = DbConnection::open(QStringLiteral("imported"), TestDatabase::host(),
                                                 QStringLiteral("zelkondb"), login, password);
            QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
            QSqlQuery as(db);
            QCOMPARE(as.exec(QStringLiteral("select count(*) from log_work")), readsLog);
            QCOMPARE(as.exec(QStringLiteral("insert into rvsmap (namemap) values ('x')")),
                     golden == QLatin1String("admin.ulist"));
            as.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("imported"));
    }

    // Logins already present: each of the four answers, the sticky choices, a login twice in
    // one file; replaced users take the file's data, password and date.
    void existingLogins()
    {
        const QString a = QStringLiteral("fileusera1"), b = QStringLiteral("fileuserb1"),
                      c = QStringLiteral("fileuserc1"), d = QStringLiteral("fileuserd1"),
                      e = QStringLiteral("fileusere1");
        QVERIFY(insertRow(11, account(a, {"Aaa-pass-1"}, 1)));
        QVERIFY(insertRow(12, account(b, {"Bbb-pass-1"}, 1)));
        QVERIFY(insertRow(13, account(c, {"Ccc-pass-1"}, 1)));
        QVERIFY(insertRow(14, account(d, {"Ddd-pass-1"}, 1)));
        auto fromFile = [](const QString &login, const QString &pass) {
            UserAccount u = account(login, {pass}, 1u << 2);
            u.Set_Post(QStringLiteral("Из файла"));
            return u;
        };
        // a: replace; b: skip; c: replace all (and d after it without a question);
        // e: new, then again (asked? no: replace-all holds).
        QVector<UserAccount> first{fromFile(a, "Aaa-file-2"), fromFile(b, "Bbb-file-2"),
                                   fromFile(c, "Ccc-file-2"), fromFile(d, "Ddd-file-2"),
                                   fromFile(e, "Eee-file-2"), fromFile(e, "Eee-file-3")};
        const QString path = writeTemp(QStringLiteral("first.ulist"), UserListFile::encode(first));
        MainWindow w;
        startAsRoot(w);
        const QList<ModalAnswerer::Seen> boxes =
            import(w, path, {"Заменить", "Пропустить", "Заменить всех совпадающих"});
        QCOMPARE(boxes.size(), 3);
        for (const ModalAnswerer::Seen &box : boxes) {
            QCOMPARE(box.title, title);
            QCOMPARE(box.text, QStringLiteral("Пользователь с тиким логином уже существует."));
            QCOMPARE(box.informative, QStringLiteral("Заменить?"));
        }
        QSqlQuery q(f->root());
        QVERIFY(q.exec(QStringLiteral("select login_user, post, user_right from rvsusers order by "
                                      "login_user")));
        QStringList stored;
        while (q.next())
            stored << q.value(0).toString() + "|" + q.value(1).toString() + "|" + q.value(2).toString();
        QCOMPARE(stored, (QStringList{a + "|Из файла|4", b + "|Оператор|1", c + "|Из файла|4",
                                      d + "|Из файла|4", e + "|Из файла|4"}));
        for (const auto &[login, pass] : {std::pair<QString, QString>{a, "Aaa-file-2"},
                                          {b, "Bbb-pass-1"},
                                          {e, "Eee-file-3"}}) {
            const QString name = QStringLiteral("check_") + login;
            {
                QSqlDatabase db = DbConnection::open(name, TestDatabase::host(),
                                                     QStringLiteral("zelkondb"), login, pass);
                // b kept its row, made by hand without an account on this server.
                QVERIFY2(db.isOpen() == (login != b),
                         qPrintable(login + ": " + db.lastError().text()));
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
        QCOMPARE(table(w)->rowCount(), 5);
        QCOMPARE(f->logRows().last(), QStringLiteral("root|0||0x4|1|"));

        // Skip all at the first question: nothing more changes, no further question.
        QVector<UserAccount> second{fromFile(a, "Aaa-file-9"), fromFile(c, "Ccc-file-9")};
        for (UserAccount &u : second)
            u.Set_Post(QStringLiteral("Второй файл"));
        const QList<ModalAnswerer::Seen> skipped =
            import(w, writeTemp(QStringLiteral("second.ulist"), UserListFile::encode(second)),
                   {"Пропустить всех совпадающих"});
        QCOMPARE(skipped.size(), 1);
        QVERIFY(q.exec(QStringLiteral("select count(*) from rvsusers where post = 'Второй файл'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

    static QTableWidget *table(MainWindow &w)
    {
        return w.findChild<QTableWidget *>(QStringLiteral("tableUsr"));
    }

    // A login twice in one file: added the first time, asked about the second time.
    void loginTwice()
    {
        const QString login = QStringLiteral("twiceuser1");
        QVector<UserAccount> list{account(login, {"Two-pass-1"}, 1), account(login, {"Two-pass-2"}, 5)};
        MainWindow w;
        startAsRoot(w);
        const QList<ModalAnswerer::Seen> boxes =
            import(w, writeTemp(QStringLiteral("twice.ulist"), UserListFile::encode(list)),
                   {"Заменить"});
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(MainWindowTestAccess(w).users().size(), 1);
        QCOMPARE(MainWindowTestAccess(w).users().at(0).Get_Rights_Mask(), 5u);
        QCOMPARE(f->logRows().mid(2),
                 (QStringList{"root|1|" + login + "|0x601|0|", "root|1|" + login + "|0x603|0|",
                              "root|0||0x4|1|"}));
    }

    // Files that cannot be used: nothing is saved, each with its box.
    void badFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("no file chosen") << "none" << "Не выбран ни один файл";
        QTest::newRow("unreadable") << "unreadable" << "Ошибка открытия файла";
        QTest::newRow("truncated") << "truncated" << "Файл пользователей повреждён";
        QTest::newRow("count beyond the data") << "count" << "Файл пользователей повреждён";
        QTest::newRow("bytes left over") << "extra" << "Файл пользователей повреждён";
        QTest::newRow("bad and empty logins, no password")
            << "logins"
            << "Пропущены пользователи с недопустимым логином или без пароля: bad login, \"\", "
               "nopassword1";
    }

    void badFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        const QByteArray good = readFile(data("admin.ulist"));
        QString path;
        if (kind == QLatin1String("unreadable")) {
            // Write-only even for root, who reads every ordinary file.
            path = QStringLiteral("/sys/bus/pci/rescan");
            if (!QFile::exists(path))
                QSKIP("no write-only file on this machine");
        }
        else if (kind == QLatin1String("truncated"))
            path = writeTemp("t.ulist", good.left(good.size() - 1));
        else if (kind == QLatin1String("count"))
            path = writeTemp("c.ulist", QByteArray::fromHex("00000002") + good.mid(4));
        else if (kind == QLatin1String("extra"))
            path = writeTemp("e.ulist", good + QByteArray(1, '\0'));
        else if (kind == QLatin1String("logins")) {
            // Our writer only writes good logins: the bad one is put into its bytes.
            QByteArray bytes = UserListFile::encode({account("badlogin1", {"Bad-pass-1"}, 1),
                                                     account("", {"Empty-pass-1"}, 1),
                                                     account("nopassword1", {}, 1),
                                                     account("goodlogin1", {"Good-pass-1"}, 1)});
            auto utf16 = [](const char *t) {
                QByteArray b;
                for (const char *c = t; *c; ++c)
                    b.append('\0').append(*c);
                return b;
            };
            bytes.replace(utf16("badlogin1"), utf16("bad login"));
            path = writeTemp("l.ulist", bytes);
        }
        MainWindow w;
        startAsRoot(w);
        const QList<ModalAnswerer::Seen> boxes = import(w, path);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.at(0).title, title);
        QCOMPARE(boxes.at(0).text, text);
        if (kind == QLatin1String("logins")) {
            QCOMPARE(MainWindowTestAccess(w).users().size(), 1);
            QVERIFY(!accountExists(QString()));
            QVERIFY(accountExists(QStringLiteral("goodlogin1")));
            QCOMPARE(rowCount(), 1);
        } else {
            QCOMPARE(rowCount(), 0);
            QCOMPARE(MainWindowTestAccess(w).users().size(), 0);
        }
    }

    // An export to a place that cannot be written (no file can be made in /proc, not even by
    // root) leaves no file and says so.
    void unwritableExport()
    {
        const QString target = QStringLiteral("/proc/zelkon-users.ulist");
        MainWindow w;
        ModalAnswerer answerer;
        startAsRoot(w);
        answerer.chooseFile(target);
        answerer.answerMessageBox(QMessageBox::Ok);
        w.findChild<QPushButton *>(QStringLiteral("pushButton_4"))->click();
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Сохранение пользователей"));
        QCOMPARE(answerer.seen().at(1).text, QStringLiteral("Ошибка открытия файла"));
        QVERIFY(!QFile::exists(target));

        answerer.clear();
        answerer.chooseFile(QString());
        answerer.answerMessageBox(QMessageBox::Ok);
        w.findChild<QPushButton *>(QStringLiteral("pushButton_4"))->click();
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(1).text, QStringLiteral("Не выбран ни один файл"));
    }

    // The server stops in the middle of an import (while the operator is asked about a login
    // in use): the user saved before is complete, the one after reports its failure and leaves
    // nothing behind. Last: the log writer's box about the lost server may still come.
    void serverStopsDuringImport()
    {
        const QString before = QStringLiteral("beforestop1"), present = QStringLiteral("present01"),
                      after = QStringLiteral("afterstop1");
        QVERIFY(insertRow(21, account(present, {"Pre-pass-1"}, 1)));
        const QString path = writeTemp(
            QStringLiteral("stop.ulist"),
            UserListFile::encode({account(before, {"Bef-pass-1"}, 1),
                                  account(present, {"Pre-pass-2"}, 1),
                                  account(after, {"Aft-pass-1"}, 1)}));
        MainWindow w;
        startAsRoot(w);
        ModalAnswerer answerer;
        answerer.chooseFile(path);
        QString error;
        bool stopped = false;
        const PrivateServer::RunningAtEnd serverBack{f->server()};
        answerer.answerWith([&](QWidget *box) {
            stopped = f->server()->stop(&error);
            for (QAbstractButton *b : box->findChildren<QAbstractButton *>()) {
                if (b->text() == QStringLiteral("Пропустить"))
                    b->click();
            }
        });
        w.findChild<QPushButton *>(QStringLiteral("pushButton_5"))->click();
        QVERIFY2(stopped, qPrintable(error));
        QVERIFY2(f->server()->start(&error), qPrintable(error));
        f->root().close(); // the fixture's connection went with the server: open it anew
        QString shown;
        for (const ModalAnswerer::Seen &box : answerer.seen()) {
            if (box.title == QStringLiteral("Настройка соединения"))
                shown = box.text;
        }
        QVERIFY2(shown.startsWith(QStringLiteral("Ошибка соединения с сервером. ")) &&
                     shown.size() > 31,
                 qPrintable(shown));
        QCOMPARE(MainWindowTestAccess(w).users().size(), 2);
        QVERIFY(accountExists(before));
        QVERIFY(!accountExists(after));
        QSqlQuery q(f->root());
        QVERIFY(q.exec(QStringLiteral("select login_user from rvsusers order by login_user")));
        QStringList logins;
        while (q.next())
            logins << q.value(0).toString();
        QCOMPARE(logins, (QStringList{before, present}));
        QSqlDatabase db = DbConnection::open(QStringLiteral("before"), TestDatabase::host(),
                                             QStringLiteral("zelkondb"), before,
                                             QStringLiteral("Bef-pass-1"));
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        db.close();
    }
};

QTEST_MAIN(TestStaffeditorFiles)
#include "tst_staffeditorfiles.moc"
