#include "BuildPaths.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"

#include "db/WorkConnection.h"
#include "platform/KillByName.h"
#include "platform/Registry.h"
#include "startup/UpdateCheck.h"

#include "ModalAnswerer.h"
#include "NetworkNamespace.h"
#include "StartupFixture.h"
#include "WriteFailure.h"

#include <QTest>
#include <QSignalSpy>

#include <QScopeGuard>
#include <QLabel>
#include <QLineEdit>
#include <QLinkedList>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionMatch>
#include <QSqlError>
#include <QSqlQuery>
#include <QWidget>

#include <memory>
#include <sys/stat.h>

namespace {
const QString password = QStringLiteral("Обнов-pass 9");
const QString group = QStringLiteral("Zelkon");
const QString endOk = QStringLiteral("Обновление программ успешно завершено");
const QString scanText = QStringLiteral("Провека необходимости обновления");
const QString startText = QStringLiteral("Регистрация на сервере");

QString row(const QString &user, const char *rest)
{
    return user + QLatin1Char('|') + QString::fromUtf8(rest);
}

QString step(const QString &text, int progress)
{
    return text + QLatin1Char('|') + QString::number(progress);
}

int modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QByteArray bytes(int size, int seed)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char(i * seed + 3);
    return data;
}

bool exec(QSqlDatabase db, const QString &statement)
{
    QSqlQuery q(db);
    if (q.exec(statement))
        return true;
    qWarning("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
    return false;
}
} // namespace

// freshen's update run against "zelkondb" of the test's own server. The test is alone in its
// process table, so the kill by name can end only the dummies it started.
class TestFreshen : public StartupTestCase
{
    Q_OBJECT
public:
    TestFreshen() : StartupTestCase(QStringLiteral("freshen"), StartupFixture::Zelkondb)
    {
        qRegisterMetaType<QProcess::ExitStatus>();
    }

private:
    // One whole run of a window given `arguments` (login, password; empty: none). Returns the
    // labels and progress values the window showed, as "text|progress".
    struct Run
    {
        QStringList steps;
        QString label; // at the end
        bool visible = false;
    };

    Run run(const QStringList &arguments, ModalAnswerer &answerer)
    {
        Run result;
        MainWindow w;
        connect(&w, &MainWindow::stateShown, &w, [&](const QString &text, int progress) {
            result.steps << step(text, progress);
        });
        QSignalSpy ended(&w, &MainWindow::runEnded);
        if (!arguments.isEmpty()) {
            w.Set_Login(arguments.value(0));
            w.Set_Password(arguments.value(1));
        }
        w.show();
        if (!ended.wait(60000))
            qWarning("the run did not end; boxes seen: %d", int(answerer.seen().size()));
        result.label = w.findChild<QLabel *>(QStringLiteral("lblState"))->text();
        result.visible = w.isVisible();
        return result;
    }

    // The installation folder of the case (the fixture's, unless the case moves it).
    QString m_install;

    QString file(const QString &name) const { return QDir(m_install).filePath(name); }

    QByteArray read(const QString &name) const
    {
        QFile in(file(name));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }

    bool writeFile(const QString &name, const QByteArray &data, int mode = 0755)
    {
        QFile out(file(name));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(data) != data.size())
            return false;
        out.close();
        return ::chmod(QFile::encodeName(out.fileName()).constData(), mode_t(mode)) == 0;
    }

    // A copy of sleep under a program's name in the installation folder, running.
    QProcess *startDummy(const QString &name)
    {
        const QString path = file(name);
        QFile::remove(path);
        if (!QFile::copy(QStringLiteral("/bin/sleep"), path))
            return nullptr;
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        auto *p = new QProcess(this);
        p->start(path, {QStringLiteral("600")});
        return p->waitForStarted() ? p : nullptr;
    }

    // Whether a program's update check offers an update to `login`.
    bool offered(const QString &login)
    {
        QWidget window;
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("the window did not become active");
        WorkConnection connection(&window);
        connection.configure(Registry::value(group, QStringLiteral("iphost")),
                             MainWindow::databaseName(), login, password);
        UpdateCheck check(&window, &connection);
        check.NeedUpdatePO();
        return check.offer() != nullptr;
    }

    // Installed versions and rows of `programms`.
    void install(const QString &name, const QString &installed, const QString &stored,
                 const QByteArray &data)
    {
        if (!installed.isNull())
            QVERIFY(Registry::setValue(group, name, installed));
        QVERIFY(f->addProgram(name, stored, data));
    }

private slots:
    void init()
    {
        StartupTestCase::init();
        m_install = f->location();
    }

    void form()
    {
        MainWindow w;
        QCOMPARE(w.objectName(), QStringLiteral("MainWindow"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Автообновление Zelkon"));
        QCOMPARE(w.size(), QSize(271, 121));
        auto *bar = w.findChild<QProgressBar *>(QStringLiteral("progressBar"));
        QVERIFY(bar);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        QCOMPARE(bar->cursor().shape(), Qt::CrossCursor);
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lblState"))->text(), QString());
        auto *button = w.findChild<QPushButton *>(QStringLiteral("pushButton"));
        QCOMPARE(button->text(), QStringLiteral("Выход"));
        QVERIFY(!w.menuWidget());
        w.show();
        button->click();
        QVERIFY(!w.isVisible());
    }

    void constructorReads_data()
    {
        QTest::addColumn<QString>("iphost"); // null: absent
        QTest::addColumn<QString>("mainP");  // null: absent
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("lifetime");
        QTest::newRow("nothing") << QString() << QString() << "localhost" << 90;
        QTest::newRow("client") << "10.1.2.3" << QString::number(45 << 8) << "10.1.2.3" << 45;
    }

    void constructorReads()
    {
        QFETCH(QString, iphost);
        QFETCH(QString, mainP);
        QFETCH(QString, host);
        QFETCH(int, lifetime);
        auto reg = Registry::openGroup(group);
        reg->remove(QStringLiteral("iphost"));
        if (!iphost.isNull())
            reg->setValue(QStringLiteral("iphost"), iphost);
        if (!mainP.isNull())
            reg->setValue(QStringLiteral("MainP"), mainP);
        reg->sync();
        MainWindow w; // destroyed before its run starts
        MainWindowTestAccess access(w);
        QCOMPARE(access.hostName(), host);
        QCOMPARE(access.passwordLifetime(), lifetime);
    }

    // A program, the configuration, the trap service and a station type differ: each is put in
    // place in the server's order with the labels and bar values of the run.
    void updateRun()
    {
        const QString login = f->addUser(password, 0, 3);
        const QByteArray program = bytes(2500, 7);
        const QByteArray config = bytes(300, 5);
        const QByteArray courier("new courier");
        const QByteArray station = bytes(1100, 3);
        install(QStringLiteral("netwatch"), QStringLiteral("1.0"), QStringLiteral("1.1"), program);
        install(QStringLiteral("journalview"), QStringLiteral("2.0"), QStringLiteral("2.0"),
                "unchanged");
        install(QStringLiteral("proto"), QString(), QStringLiteral("7"), config);
        install(QStringLiteral("trapcourier"), QStringLiteral("3"), QStringLiteral("4"), courier);
        install(QStringLiteral("B_P_1"), QStringLiteral("1"), QStringLiteral("2"), station);
        QVERIFY(writeFile(QStringLiteral("journalview"), "old journalview"));
        QVERIFY(writeFile(QStringLiteral("trapcourier"), "old courier"));
        QVERIFY(writeFile(QStringLiteral("B_P_1.proto"), "old station type", 0644));

        // The trap service's stand-in, behind a wrapper that notes which trapcourier it saw.
        QVERIFY(QFile::link(BuildPaths::built(QStringLiteral(CONTROLLER_BIN)),
                            file(QStringLiteral("controller.real"))));
        QVERIFY(f->writeScript(QStringLiteral("controller"),
                               "printf '%s|%s\\n' \"$*\" \"$(cat trapcourier)\" >> controller.seen\n"
                               "exec \"$(dirname \"$0\")/controller.real\" \"$@\"\n"));
        QProcess *dummy = startDummy(QStringLiteral("netwatch"));
        QVERIFY(dummy);
        QSignalSpy dummyEnded(dummy, SIGNAL(finished(int, QProcess::ExitStatus)));

        ModalAnswerer answerer;
        const Run r = run({login, password}, answerer);
        QCOMPARE(answerer.seen().size(), 0);
        QCOMPARE(r.steps, (QStringList{step(startText, 0), step(scanText, 10),
                                       step(QStringLiteral("Обновление программы:netwatch"), 10),
                                       step(QStringLiteral("Обновление конфигурации"), 32),
                                       step(QStringLiteral("Обновление программы:trapcourier"), 54),
                                       step(QStringLiteral("Обновление программы:B_P_1"), 76),
                                       step(endOk, 100)}));
        QCOMPARE(r.label, endOk);
        QVERIFY(r.visible);

        QVERIFY(dummyEnded.count() == 1 || dummyEnded.wait());
        QCOMPARE(read(QStringLiteral("netwatch")), program);
        QCOMPARE(modeOf(file(QStringLiteral("netwatch"))), 0755);
        QCOMPARE(read(QStringLiteral("proto.type")), config);
        QCOMPARE(read(QStringLiteral("trapcourier")), courier);
        QCOMPARE(modeOf(file(QStringLiteral("trapcourier"))), 0755);
        // The station type goes where the start-up's cache reads it, with the mode it had.
        QCOMPARE(read(QStringLiteral("B_P_1.proto")), station);
        QCOMPARE(modeOf(file(QStringLiteral("B_P_1.proto"))), 0644);
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("B_P_1"))));
        QCOMPARE(read(QStringLiteral("journalview")), QByteArray("old journalview"));
        const QStringList names{"netwatch", "journalview", "proto", "trapcourier", "B_P_1"};
        const QStringList versions{"1.1", "2.0", "7", "4", "2"};
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(Registry::value(group, names[i]), versions[i]);

        // The service stopped and removed before trapcourier's file changed, installed and
        // started after it.
        QCOMPARE(read(QStringLiteral("controller.seen")),
                 QByteArray("courierd -t|old courier\ncourierd -u|old courier\n"
                            "-i trapcourier|new courier\ncourierd -s|new courier\n"));
        QCOMPARE(read(QStringLiteral("controller.log")),
                 QByteArray("courierd -t\ncourierd -u\n-i trapcourier\ncourierd -s\n"));
        const QStringList left = QDir(f->location()).entryList({"*.sh", "*.tmp", "*.new"});
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
        QCOMPARE(f->logRows(), (QStringList{row("none", "0| |0x1|0|"), row("none", "1||0x3|3|")}));
    }

    void nothingToUpdate()
    {
        const QString login = f->addUser(password, 0, 3);
        install(QStringLiteral("netwatch"), QStringLiteral("1.0"), QStringLiteral("1.0"), "x");
        ModalAnswerer answerer;
        const Run r = run({login, password}, answerer);
        QCOMPARE(r.steps,
                 (QStringList{step(startText, 0), step(scanText, 10), step(endOk, 100)}));
        QCOMPARE(answerer.seen().size(), 0);
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("netwatch"))));
    }

    // Who may update, and what each refusal shows and writes.
    void logins_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("box");    // "title|text" of the one box, empty for none
        QTest::addColumn<QStringList>("rows"); // L: the login
        QTest::addColumn<bool>("updated");
        QTest::newRow("login dialog")
            << "dialog" << "" << QStringList{"none|0| |0x1|0|", "L|1||0x3|3|"} << true;
        QTest::newRow("dialog cancelled") << "cancel" << "" << QStringList{"none|0| |0x1|0|"}
                                          << false;
        QTest::newRow("login only")
            << "login only" << "Регистрация|Не введен логин и/или пароль."
            << QStringList{"none|0| |0x1|0|", "none|1||0x3|1|"} << false;
        QTest::newRow("wrong password")
            << "wrong" << "Регистрация|Ошибка регистрации(" << QStringList{"none|0| |0x1|0|",
                                                                      "none|1||0x3|2|"}
            << false;
        QTest::newRow("root") << "root" << "" << QStringList{"none|0| |0x1|0|", "none|1||0x3|3|"}
                              << true;
        QTest::newRow("no rvsusers row")
            << "no row" << "Ошибка идентификации|Пользователь не найден"
            << QStringList{"none|0| |0x1|0|", "none|1||0x3|3|"} << false;
        QTest::newRow("password near expiry")
            << "near expiry"
            << "Предупреждение|Срок действия пароля истекает через 5 дней. Рекомендуется сменить "
               "пароль."
            << QStringList{"none|0| |0x1|0|", "none|1||0x3|3|"} << true;
        QTest::newRow("password expired")
            << "expired" << "Ошибка доступа|Пароль просрочен."
            << QStringList{"none|0| |0x1|0|", "none|1||0x3|3|"} << false;
        // The operator declines to change the address: nothing is logged anywhere.
        QTest::newRow("server unreachable")
            << "dead server" << " |Связь с сервером не установлена." << QStringList{} << false;
        QTest::newRow("scan fails")
            << "scan fails" << "Загрузка данных|Ошибка Соединения с сервером."
            << QStringList{"none|0| |0x1|0|", "none|1||0x3|3|",
                           "none|0||0x4|1|Table 'zelkondb.programms' doesn't exist*"}
            << false;
    }

    void logins()
    {
        QFETCH(QString, how);
        QFETCH(QString, box);
        QFETCH(QStringList, rows);
        QFETCH(bool, updated);
        const int age = how == QLatin1String("near expiry") ? 85
                        : how == QLatin1String("expired")   ? 90
                                                            : 3;
        const QString login =
            how == QLatin1String("root")
                ? QStringLiteral("root")
                : f->addUser(password, 0, age, how != QLatin1String("no row"));
        install(QStringLiteral("netwatch"), QStringLiteral("1"), QStringLiteral("2"), "new");
        QStringList arguments{login, password};
        if (how == QLatin1String("root"))
            arguments[1] = TestDatabase::rootPassword();
        else if (how == QLatin1String("login only"))
            arguments = QStringList{login};
        else if (how == QLatin1String("wrong"))
            arguments[1] = QStringLiteral("not the password");
        else if (how == QLatin1String("dialog") || how == QLatin1String("cancel"))
            arguments.clear();
        if (how == QLatin1String("dead server"))
            QVERIFY(Registry::setValue(group, QStringLiteral("iphost"), QStringLiteral("127.0.0.2")));
        const bool renamed = how == QLatin1String("scan fails");
        if (renamed)
            QVERIFY(exec(f->root(), QStringLiteral("rename table programms to programms_away")));
        auto back = qScopeGuard([&] {
            if (renamed)
                exec(f->root(), QStringLiteral("rename table programms_away to programms"));
        });

        ModalAnswerer answerer;
        QString dialogTitle;
        if (how == QLatin1String("dialog")) {
            answerer.answerWith([&](QWidget *dialog) {
                dialogTitle = dialog->windowTitle();
                const QList<QLineEdit *> edits = dialog->findChildren<QLineEdit *>();
                QCOMPARE(edits.size(), 2);
                QCOMPARE(edits[1]->echoMode(), QLineEdit::Password);
                edits[0]->setText(login);
                edits[1]->setText(password);
                for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
                    if (b->text() == QStringLiteral("Зарегистрироваться"))
                        b->click();
                }
            });
        } else if (how == QLatin1String("cancel")) {
            answerer.answerWith([&](QWidget *dialog) {
                dialogTitle = dialog->windowTitle();
                for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
                    if (b->text() == QStringLiteral("Отмена"))
                        b->click();
                }
            });
        }
        const Run r = run(arguments, answerer);
        if (!dialogTitle.isNull())
            QCOMPARE(dialogTitle, QStringLiteral("Регистрация"));
        const int dialogs = dialogTitle.isNull() ? 0 : 1;
        if (box.isEmpty()) {
            QCOMPARE(answerer.seen().size(), dialogs);
        } else {
            QCOMPARE(answerer.seen().size(), dialogs + 1);
            const ModalAnswerer::Seen &seen = answerer.seen().last();
            QCOMPARE(seen.title, box.section(QLatin1Char('|'), 0, 0));
            QVERIFY2(seen.text.startsWith(box.section(QLatin1Char('|'), 1)),
                     qPrintable(seen.text));
        }
        // A row ending in '*' is matched up to there (the server's words follow).
        const QStringList written = f->logRows();
        QCOMPARE(written.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            QString expected = rows[i];
            if (expected.startsWith(QLatin1String("L|")))
                expected.replace(0, 1, login);
            if (expected.endsWith(QLatin1Char('*')))
                QVERIFY2(written[i].startsWith(expected.chopped(1)), qPrintable(written[i]));
            else
                QCOMPARE(written[i], expected);
        }
        QCOMPARE(r.visible, updated);
        if (updated)
            QCOMPARE(read(QStringLiteral("netwatch")), QByteArray("new"));
        QCOMPARE(Registry::value(group, QStringLiteral("netwatch")),
                 updated ? QStringLiteral("2") : QStringLiteral("1"));
        if (!updated)
            QVERIFY(!QFileInfo::exists(file(QStringLiteral("netwatch"))));
    }

    // An item that cannot be put in place keeps the old file and the old version, is counted in
    // the end text and logged (0x004) with the file it names, and the next item is still
    // updated. Each box names its file.
    void failedItems_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("boxes"); // "title|text" of each box, {x}: the folder's x
        QTest::addColumn<QString>("why");       // the end text's reason, %1 the target file
        const QString open =
            QStringLiteral("Сохранение прототипов|Ошибка открытия файла {%1}");
        const QString kill = QStringLiteral("|Ошибка открытия файла остановки процессов {fkill.sh}");
        const QString write = QStringLiteral("Сохранение прототипов|Ошибка записи файла {netwatch}");
        const QString written = QStringLiteral("ошибка записи файла %1");
        const QString opened = QStringLiteral("файл %1 не открывается для записи");
        QTest::newRow("file size limit mid-write") << "full" << QStringList{write} << written;
        // The installation folder on a tiny disk that fills up while the program is written.
        QTest::newRow("small disk full mid-write") << "small disk" << QStringList{write} << written;
        QTest::newRow("target is a folder")
            << "folder" << QStringList{open.arg("netwatch")} << opened;
        // Nothing can be made in the installation folder: both items fail.
        QTest::newRow("installation folder below a regular file")
            << "below a file"
            << QStringList{kill, open.arg("netwatch"), kill, open.arg("chartmaker")} << opened;
        // A folder of the installation that is mounted read-only.
        QTest::newRow("read-only installation folder")
            << "read-only"
            << QStringList{kill, open.arg("netwatch"), kill, open.arg("chartmaker")} << opened;
    }

    void failedItems()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, boxes);
        QFETCH(QString, why);
        const QString login = f->addUser(password, 0, 3);
        install(QStringLiteral("netwatch"), QStringLiteral("1"), QStringLiteral("2"),
                bytes(8000, 11));
        install(QStringLiteral("chartmaker"), QStringLiteral("1"), QStringLiteral("2"), "chart");
        const bool smallDisk = how == QLatin1String("small disk");
        if (smallDisk) {
            m_install = WriteFailure::smallDisk() + QStringLiteral("/zelkon");
            QVERIFY(QDir().mkpath(m_install));
            QVERIFY(Registry::setValue(group, QStringLiteral("Location"), m_install));
        }
        auto clean = qScopeGuard([&] {
            if (smallDisk)
                QDir(m_install).removeRecursively();
        });
        QVERIFY(writeFile(QStringLiteral("netwatch"), "old netwatch"));
        QVERIFY(writeFile(QStringLiteral("chartmaker"), "old chart"));
        if (how == QLatin1String("folder")) {
            QVERIFY(QFile::remove(file(QStringLiteral("netwatch"))));
            QVERIFY(QDir().mkpath(file(QStringLiteral("netwatch"))));
        } else if (how == QLatin1String("below a file")) {
            QVERIFY(Registry::setValue(group, QStringLiteral("Location"),
                                       WriteFailure::unopenablePath(f->location(), "zelkon")));
        }

        ModalAnswerer answerer;
        for (int i = 0; i < boxes.size(); ++i)
            answerer.answerMessageBox(QMessageBox::Ok);
        Run r;
        {
            std::unique_ptr<WriteFailure::FileSizeLimit> full;
            if (how == QLatin1String("full")) {
                full = std::make_unique<WriteFailure::FileSizeLimit>(4000);
                QVERIFY(full->isActive());
            }
            // One free page: the kill script fits, the 8000 bytes of the program do not.
            std::unique_ptr<WriteFailure::Ballast> ballast;
            if (smallDisk) {
                ballast = std::make_unique<WriteFailure::Ballast>(m_install, 4096);
                QVERIFY(ballast->isActive());
            }
            std::unique_ptr<WriteFailure::ReadOnlyMount> readOnly;
            if (how == QLatin1String("read-only")) {
                readOnly = std::make_unique<WriteFailure::ReadOnlyMount>(m_install);
                QVERIFY(readOnly->isActive());
            }
            r = run({login, password}, answerer);
        }
        const QString folder = Registry::value(group, QStringLiteral("Location"));
        for (QString &box : boxes) {
            const int from = box.indexOf(QLatin1Char('{'));
            if (from >= 0)
                box.replace(from, box.size() - from,
                            QDir(folder).filePath(box.mid(from + 1, box.size() - from - 2)));
        }
        QStringList seen;
        for (const ModalAnswerer::Seen &box : answerer.seen())
            seen << box.title + QLatin1Char('|') + box.text;
        QCOMPARE(seen, boxes);
        const bool bothFail = how == QLatin1String("below a file") || how == QLatin1String("read-only");
        QStringList ending{QStringLiteral("Обновление программ завершено с ошибками: %1")
                               .arg(bothFail ? 2 : 1)};
        QStringList logged;
        for (const QString &item : bothFail ? QStringList{"netwatch", "chartmaker"}
                                            : QStringList{"netwatch"}) {
            ending << QStringLiteral("Не обновлено «%1»: ").arg(item) +
                          why.arg(QDir(folder).filePath(item));
            logged << QStringLiteral("none|0||0x4|1|%1: ").arg(item) +
                          why.arg(QDir(folder).filePath(item));
        }
        QCOMPARE(r.label.split(QLatin1Char('\n')), ending);
        QCOMPARE(f->logRows().filter(QStringLiteral("|0x4|")), logged);
        QCOMPARE(r.steps.last(), step(r.label, 100));
        QVERIFY(r.visible);
        if (how != QLatin1String("folder"))
            QCOMPARE(read(QStringLiteral("netwatch")), QByteArray("old netwatch"));
        QCOMPARE(Registry::value(group, QStringLiteral("netwatch")), QStringLiteral("1"));
        QCOMPARE(read(QStringLiteral("chartmaker")),
                 bothFail ? QByteArray("old chart") : QByteArray("chart"));
        QCOMPARE(Registry::value(group, QStringLiteral("chartmaker")),
                 bothFail ? QStringLiteral("1") : QStringLiteral("2"));
        // No temporary file is left behind.
        QCOMPARE(QDir(m_install).entryList(QDir::Files | QDir::Hidden),
                 (how == QLatin1String("folder")
                      ? QStringList{"chartmaker"}
                      : how == QLatin1String("below a file")
                            ? QStringList{"chartmaker", "netwatch", "not-a-folder"}
                            : QStringList{"chartmaker", "netwatch"}));
    }

    // The trap service's scripts cannot be made: the stop is reported, the program is not
    // replaced, and without its start script the window closes at the end of the run.
    void trapServiceScriptsCannotBeWritten()
    {
        const QString login = f->addUser(password, 0, 3);
        install(QStringLiteral("trapcourier"), QStringLiteral("3"), QStringLiteral("4"), "new");
        QVERIFY(Registry::setValue(group, QStringLiteral("Location"),
                                   WriteFailure::unopenablePath(f->location(), "zelkon")));
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        answerer.answerMessageBox(QMessageBox::Ok);
        const Run r = run({login, password}, answerer);
        QStringList seen;
        for (const ModalAnswerer::Seen &box : answerer.seen())
            seen << box.title + QLatin1Char('|') + box.text;
        QCOMPARE(seen, (QStringList{"|Ошибка открытия файла 2.sh",
                                    "Сохранение прототипов|Ошибка открытия файла " +
                                        QDir(Registry::value(group, QStringLiteral("Location")))
                                            .filePath(QStringLiteral("trapcourier"))}));
        QCOMPARE(r.label, QStringLiteral("Обновление программ завершено с ошибками: 1\n"
                                         "Не обновлено «trapcourier»: служба ловушек не "
                                         "остановлена: файл 2.sh не открывается"));
        QVERIFY(!r.visible);
        QCOMPARE(Registry::value(group, QStringLiteral("trapcourier")), QStringLiteral("3"));
    }

    // A row without a file (empty or NULL): skipped before its program is ended, named in one
    // line of the end text, the old file kept, and nothing recorded: the registry keeps the
    // version installed. The update check does not offer it; a run started all the same names
    // it again. Once the file is mended under the same version it is offered and installed.
    void unusableRowsSkipped_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("empty prog_data") << "empty";
        QTest::newRow("NULL prog_data") << "null";
    }

    void unusableRowsSkipped()
    {
        QFETCH(QString, how);
        const QString login = f->addUser(password, 0, 3);
        install(QStringLiteral("netwatch"), QStringLiteral("1"), QStringLiteral("2"), "");
        if (how == QLatin1String("null"))
            QVERIFY(exec(f->root(), QStringLiteral("update programms set prog_data=NULL "
                                                   "where name_prog='netwatch'")));
        install(QStringLiteral("chartmaker"), QStringLiteral("1"), QStringLiteral("2"), "chart");
        QProcess *running = startDummy(QStringLiteral("netwatch"));
        QVERIFY(running);
        const QByteArray old = read(QStringLiteral("netwatch"));
        const QString skipped =
            endOk + QStringLiteral("\nПропущена строка «netwatch»: в строке нет файла");

        ModalAnswerer answerer;
        Run r = run({login, password}, answerer);
        QCOMPARE(answerer.seen().size(), 0);
        QCOMPARE(r.label, skipped);
        QCOMPARE(read(QStringLiteral("netwatch")), old);
        QCOMPARE(running->state(), QProcess::Running);
        QCOMPARE(Registry::value(group, QStringLiteral("netwatch")), QStringLiteral("1"));
        QCOMPARE(read(QStringLiteral("chartmaker")), QByteArray("chart"));

        QVERIFY(!offered(login));
        r = run({login, password}, answerer);
        QCOMPARE(r.label, skipped);
        QCOMPARE(Registry::value(group, QStringLiteral("netwatch")), QStringLiteral("1"));

        // The file mended, the version as it was: offered and installed.
        QVERIFY(exec(f->root(), QStringLiteral("update programms set prog_data='fixed' "
                                               "where name_prog='netwatch'")));
        QVERIFY(offered(login));
        running->kill();
        QVERIFY(running->waitForFinished());
        r = run({login, password}, answerer);
        QCOMPARE(r.label, endOk);
        QCOMPARE(read(QStringLiteral("netwatch")), QByteArray("fixed"));
        QCOMPARE(Registry::value(group, QStringLiteral("netwatch")), QStringLiteral("2"));
    }

    // Names that no program can have (a folder, an extension, blanks, a pattern) are skipped
    // and named with the reason; nothing outside the installation folder is written, no
    // process is ended for them, nothing is recorded, and the update check does not offer them.
    void unsafeNames()
    {
        const QString login = f->addUser(password, 0, 3);
        QTemporaryDir outside;
        const QString escaped = QStringLiteral("../") + QFileInfo(outside.path()).fileName() +
                                QStringLiteral("/evil");
        const QStringList names{escaped,
                                QStringLiteral("a/b"),
                                QStringLiteral(".*"),
                                QStringLiteral("net watch"),
                                QStringLiteral("/tmp/abs"),
                                QStringLiteral("notes.txt")};
        for (const QString &name : names)
            install(name, QString(), QStringLiteral("1"), "payload");
        install(QStringLiteral("netwatch"), QString(), QStringLiteral("1"), "good");
        QProcess *bystander = startDummy(QStringLiteral("bystander"));
        QVERIFY(bystander);

        ModalAnswerer answerer;
        const Run r = run({login, password}, answerer);
        QStringList lines = r.label.split(QLatin1Char('\n'));
        QCOMPARE(lines.takeFirst(), endOk);
        QCOMPARE(lines.size(), names.size());
        for (const QString &name : names)
            QVERIFY2(lines.contains(QStringLiteral("Пропущена строка «%1»: нет программы с таким "
                                                   "именем (имя программы — латинские буквы, "
                                                   "цифры и «_», без папки и расширения)")
                                        .arg(name)),
                     qPrintable(name));
        QCOMPARE(answerer.seen().size(), 0);
        QCOMPARE(read(QStringLiteral("netwatch")), QByteArray("good"));
        QVERIFY(QDir(outside.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/abs")));
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("notes.txt"))));
        for (const QString &name : names)
            QVERIFY2(Registry::value(group, name).isNull(), qPrintable(name));
        QVERIFY(!offered(login));
        QCOMPARE(bystander->state(), QProcess::Running);
        bystander->kill();
        QVERIFY(bystander->waitForFinished());
    }

    // A row for the updater itself: its file is replaced, the running updater is not ended.
    void updaterRowIsNotKilled()
    {
        const QString login = f->addUser(password, 0, 3);
        QProcess *running = startDummy(QStringLiteral("freshen"));
        QVERIFY(running);
        install(QStringLiteral("freshen"), QStringLiteral("1"), QStringLiteral("2"), "new freshen");
        ModalAnswerer answerer;
        const Run r = run({login, password}, answerer);
        QCOMPARE(r.label, endOk);
        QCOMPARE(read(QStringLiteral("freshen")), QByteArray("new freshen"));
        QCOMPARE(Registry::value(group, QStringLiteral("freshen")), QStringLiteral("2"));
        QCOMPARE(running->state(), QProcess::Running);
        running->kill();
        QVERIFY(running->waitForFinished());
    }

    // A program's update check starts the real freshen from the installation folder with
    // login, password and a third argument; it logs in and brings the programs up to date. Its
    // event rows go through its own writer, after the files and versions: here they are held
    // back by a transaction that locks the log until the version is written.
    void startedByTheUpdateCheck()
    {
        const QString login = f->addUser(password, 0, 3);
        QVERIFY(QFile::link(BuildPaths::built(QStringLiteral(FRESHEN_BIN)),
                            file(QStringLiteral("freshen"))));
        install(QStringLiteral("netwatch"), QStringLiteral("1"), QStringLiteral("2"), "updated");
        QSqlDatabase holder = QSqlDatabase::cloneDatabase(f->root(), QStringLiteral("logHolder"));
        const auto closed = qScopeGuard([&] {
            holder.close();
            holder = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("logHolder"));
        });
        QVERIFY2(holder.open(), qPrintable(holder.lastError().text()));
        QSqlQuery hold(holder);
        QVERIFY(hold.exec(QStringLiteral("start transaction")));
        QVERIFY(hold.exec(QStringLiteral("select idlog_work from log_work for update")));
        QWidget window;
        WorkConnection connection(&window);
        UpdateCheck check(&window, &connection);
        check.setLocation(f->location());
        check.setFreshenArguments({login, password, QStringLiteral("Zelkon-2")});
        check.ExecAutoUpdater();
        QTRY_COMPARE_WITH_TIMEOUT(Registry::value(group, QStringLiteral("netwatch")),
                                  QStringLiteral("2"), 60000);
        QCOMPARE(read(QStringLiteral("netwatch")), QByteArray("updated"));
        QVERIFY(hold.exec(QStringLiteral("commit")));
        QTRY_COMPARE_WITH_TIMEOUT(
            f->logRows(), (QStringList{row("none", "0| |0x1|0|"), row("none", "1||0x3|3|")}),
            30000);
        // The updater waits for its operator; end it.
        QCOMPARE(KillByName::run(file(QStringLiteral("fkill.sh")), {QStringLiteral("freshen")})
                     .stage,
                 ServiceScript::Result::Ran);
    }

    // The server goes away while the programs are brought: the end text names each item that
    // was not brought and why, in the system's words; the server's own words are behind the
    // details of one box at the end and in the event log's rows (written once the server is
    // back); the old files and versions stay. Runs last: the server comes back for nothing
    // after it.
    void serverGoesAwayMidRun()
    {
        const QString login = f->addUser(password, 0, 3);
        install(QStringLiteral("netwatch"), QStringLiteral("1"), QStringLiteral("2"),
                bytes(8000, 11));
        install(QStringLiteral("chartmaker"), QStringLiteral("1"), QStringLiteral("2"), "chart");
        QVERIFY(writeFile(QStringLiteral("netwatch"), "old netwatch"));
        QVERIFY(writeFile(QStringLiteral("chartmaker"), "old chart"));

        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        QString label;
        {
            MainWindow w;
            QSignalSpy ended(&w, &MainWindow::runEnded);
            bool stopped = false;
            connect(&w, &MainWindow::stateShown, &w, [&](const QString &text, int) {
                if (stopped || !text.startsWith(QStringLiteral("Обновление программы:")))
                    return;
                stopped = true;
                QString error;
                QVERIFY2(f->server()->stop(&error), qPrintable(error));
            });
            w.Set_Login(login);
            w.Set_Password(password);
            w.show();
            QVERIFY(ended.wait(60000));
            QVERIFY(stopped);
            label = w.findChild<QLabel *>(QStringLiteral("lblState"))->text();
            QString error;
            QVERIFY2(f->server()->start(&error), qPrintable(error));
        }

        QStringList lines = label.split(QLatin1Char('\n'));
        QCOMPARE(lines.takeFirst(), QStringLiteral("Обновление программ завершено с ошибками: 2"));
        QCOMPARE(lines.size(), 2);
        const QRegularExpression reason(QStringLiteral(
            "^Не обновлено «(netwatch|chartmaker)»: (сервер базы данных недоступен|соединение с "
            "сервером базы данных потеряно)$"));
        QStringList named;
        for (const QString &line : lines) {
            const QRegularExpressionMatch m = reason.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line));
            named << m.captured(1);
        }
        named.sort();
        QCOMPARE(named, (QStringList{"chartmaker", "netwatch"}));

        QList<ModalAnswerer::Seen> boxes;
        for (const ModalAnswerer::Seen &box : answerer.seen()) {
            if (box.title == QStringLiteral("Загрузка данных"))
                boxes << box;
        }
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().text,
                 QStringLiteral("Не все программы обновлены:\n") + lines.join(QLatin1Char('\n')));
        // The server's words, item by item.
        const QStringList details = boxes.first().details.split(QLatin1Char('\n'));
        QCOMPARE(details.size(), 2);
        for (const QString &line : details)
            QVERIFY2(line.contains(QRegularExpression(QStringLiteral(": .*[A-Za-z]{4}"))),
                     qPrintable(line));

        QCOMPARE(read(QStringLiteral("netwatch")), QByteArray("old netwatch"));
        QCOMPARE(read(QStringLiteral("chartmaker")), QByteArray("old chart"));
        QCOMPARE(Registry::value(group, QStringLiteral("netwatch")), QStringLiteral("1"));
        QCOMPARE(Registry::value(group, QStringLiteral("chartmaker")), QStringLiteral("1"));
        QStringList failures;
        {
            // The fixture's connection went with the server.
            QSqlDatabase gone = f->root();
            gone.close();
        }
        const QStringList rows = f->logRows();
        for (const QString &row : rows) {
            if (row.contains(QStringLiteral("|0||0x4|1|")))
                failures << row;
        }
        QVERIFY2(failures.size() == 2, qPrintable(rows.join(QLatin1Char('\n'))));
    }
};

int main(int argc, char *argv[])
{
    // The process table first: it gives the test a new process id, which the small disk's mount
    // (over a folder named here, so it needs no helper process) keeps.
    NetworkNamespace::enter(argc, argv, {QStringLiteral("--pid")});
    const QString disk = QDir::tempPath() + QStringLiteral("/freshen-small-disk");
    QDir().mkpath(disk);
    WriteFailure::enterSmallDisk(argc, argv, 256 * 1024, disk);
    QApplication app(argc, argv);
    TestFreshen tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_freshen.moc"
