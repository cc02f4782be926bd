#include "CommandLine.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"

#include "ModalAnswerer.h"
#include "StartupFixture.h"
#include "WriteFailure.h"

#include <QTest>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <csignal>
#include <memory>

namespace {
// Shell metacharacters that a shell would act on: they must reach the program as typed.
const QString password = QStringLiteral("p'a\"s $(touch pwned); `id` & | > * ~");
constexpr uint stationConfiguration = 1u << 4;
constexpr int typeNumber = 7;
const QString typeName = QStringLiteral("РС-47 своя программа");

// Records, separated by NUL bytes, its own path, where it runs and every argument.
const QByteArray RecordingScript = "#!/bin/sh\n"
                                   "printf '%s\\0' \"$0\" \"$PWD\" \"$@\" > \"$PWD/args.rec\"\n";
// Hangs, with a child of its own, after telling where both can be found.
const QByteArray HangingScript = "#!/bin/sh\n"
                                 "echo $$ > hang.pid\n"
                                 "sleep 60 &\n"
                                 "echo $! > child.pid\n"
                                 "wait\n";

PrototipeMenuItem item(qint32 kind, bool shown, const QString &fileName, const QByteArray &program,
                       const QString &command)
{
    PrototipeMenuItem m;
    m.Set_Kind(kind);
    m.Set_Shown(shown);
    m.Set_Caption(QStringLiteral("Настройка"));
    m.Set_File_Name(fileName);
    m.Set_Program(program);
    m.Set_Command(command);
    return m;
}

qint64 pidIn(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
}

bool alive(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
}
} // namespace

// Counts the close events of the window it watches: closing the last window ends a program.
class CloseCatcher : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// A station type that brings its own configurator program: stationsetup runs the first shown
// one of them instead of building its form, without a shell, and deletes it again.
class TestStationSetupTypeProgram : public StartupTestCase
{
    Q_OBJECT
public:
    TestStationSetupTypeProgram() : StartupTestCase(QStringLiteral("stationsetup-typeprogram")) {}

private:
    std::unique_ptr<MainWindow> w;
    QString login;

    MainWindowTestAccess a() { return MainWindowTestAccess(*w); }
    template <typename T> T *child(const char *name)
    {
        return w->findChild<T *>(QString::fromLatin1(name));
    }
    QString row(const char *rest) const { return login + QLatin1Char('|') + QString::fromUtf8(rest); }
    QString location() const { return f->location(); }

    // The type: a hidden configurator program (it would leave "hidden-ran"), a program of the
    // monitor's menu, and then `shown`.
    void writeType(const PrototipeMenuItem &shown)
    {
        StationPrototype type;
        type.Set_Type_Number(typeNumber);
        type.Set_Name(typeName);
        OIDPrototipe p;
        p.Set_OID(QStringLiteral("1.3.6.1.4.1.99.1.0"));
        p.Set_Key(255);
        p.Set_Type(2);
        type.Add_Parameter(p);
        type.Add_Menu_Item(item(2, false, QStringLiteral("hidden.sh"),
                                "#!/bin/sh\ntouch hidden-ran\n", QString()));
        type.Add_Menu_Item(item(9, true, QStringLiteral("menu.sh"), "#!/bin/sh\ntouch menu-ran\n",
                                QString()));
        type.Add_Menu_Item(shown);
        QFile out(QDir(location()).filePath(QStringLiteral("B_P_0.proto")));
        QVERIFY(out.open(QIODevice::WriteOnly));
        const QByteArray bytes = StartupFixture::protoFile({type});
        QVERIFY(!bytes.isEmpty());
        QCOMPARE(out.write(bytes), qint64(bytes.size()));
    }

    void start(const QList<QByteArray> &station, int timeoutMs = 30000,
               QObject *filter = nullptr)
    {
        login = f->addUser(password, stationConfiguration, 3);
        QVERIFY(!login.isEmpty());
        w = std::make_unique<MainWindow>();
        if (filter)
            w->installEventFilter(filter);
        a().setTypeProgramTimeout(timeoutMs);
        CommandLine::apply(*w, QList<QByteArray>{login.toUtf8(), password.toUtf8()} + station);
        w->show();
        QTRY_VERIFY(a().exchangeTimer());
    }

    // The operator opens a station of the type.
    void openByOperator(const QString &address)
    {
        auto *types = child<QComboBox>("comboTypeRVS");
        types->setCurrentIndex(types->findText(typeName));
        QVERIFY(types->currentIndex() >= 0);
        child<QLineEdit>("edtIP")->setText(address);
        child<QPushButton>("btnOpen")->click();
    }

    // The NUL-separated record the recording script left: its path, its folder and arguments.
    QStringList record()
    {
        QFile in(QDir(location()).filePath(QStringLiteral("args.rec")));
        if (!in.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> parts = in.readAll().split('\0');
        parts.removeLast();
        QStringList out;
        for (const QByteArray &p : parts)
            out << QString::fromUtf8(p);
        return out;
    }

    // Neither the hidden program nor the monitor's ran, and no form was built.
    void checkOnlyShownRan()
    {
        QVERIFY(!QFile::exists(QDir(location()).filePath(QStringLiteral("hidden-ran"))));
        QVERIFY(!QFile::exists(QDir(location()).filePath(QStringLiteral("menu-ran"))));
        QVERIFY(!QFile::exists(QDir(location()).filePath(QStringLiteral("pwned"))));
        QVERIFY(a().widgets().isEmpty());
        QVERIFY(a().configForm());
        QVERIFY(!a().configForm()->isVisible());
    }

private slots:
    void cleanup()
    {
        if (w)
            a().setNoEndEvent(true);
        w.reset();
    }

    // From the command line: the second kind-2 item (the first is hidden) gets the address, the
    // login and the password inside its arguments unchanged, runs in the installation folder
    // from a folder of its own, is gone afterwards, and stationsetup ends.
    void fromCommandLine()
    {
        writeType(item(2, true, QStringLiteral("tune.sh"), RecordingScript,
                       QStringLiteral("<ip> <login> \"<password>\" --host=<ip>:161 <IP>")));
        CloseCatcher closed;
        start({"10.1.2.3", QByteArray::number(typeNumber)}, 30000, &closed);
        QTRY_COMPARE(closed.count, 1);

        QStringList got = record();
        QVERIFY2(got.size() >= 2, qPrintable(got.join('|')));
        const QString ranAs = got.takeFirst();
        QCOMPARE(got.takeFirst(), QDir(location()).canonicalPath());
        QCOMPARE(got, (QStringList{"10.1.2.3", login, password, "--host=10.1.2.3:161", "<IP>"}));
        QCOMPARE(QFileInfo(ranAs).fileName(), QStringLiteral("tune.sh"));
        QVERIFY(!QFileInfo::exists(ranAs));
        QVERIFY(!QFileInfo::exists(QFileInfo(ranAs).path()));
        QVERIFY(!QFileInfo(ranAs).path().startsWith(location()));
        checkOnlyShownRan();
        QVERIFY(!w->isVisible());
        QCOMPARE(f->logRows().mid(2), (QStringList{row("1|10.1.2.3|0x201|0|"),
                                                   row("1|10.1.2.3|0x202|0|")}));
    }

    // A file name with a folder part writes nothing outside the program's own folder.
    void fileNameWithFolders_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("slashes") << "../../escape.sh";
        QTest::newRow("backslashes") << "..\\..\\escape.sh";
        QTest::newRow("absolute") << "/tmp/escape.sh";
    }
    void fileNameWithFolders()
    {
        QFETCH(QString, fileName);
        writeType(item(2, true, fileName, RecordingScript, QStringLiteral("<ip>")));
        start({});
        const QDir parent = QFileInfo(location()).dir();
        openByOperator(QStringLiteral("10.0.0.8"));

        QStringList got = record();
        QVERIFY2(got.size() == 3, qPrintable(got.join('|')));
        QCOMPARE(QFileInfo(got.at(0)).fileName(), QStringLiteral("escape.sh"));
        QVERIFY(QFileInfo(got.at(0)).path() != QDir(location()).canonicalPath());
        QVERIFY(!QFileInfo::exists(got.at(0)));
        QCOMPARE(got.at(2), QStringLiteral("10.0.0.8"));
        QVERIFY(!QFile::exists(QDir(location()).filePath(QStringLiteral("escape.sh"))));
        QVERIFY(!QFile::exists(parent.filePath(QStringLiteral("escape.sh"))));
        QVERIFY(!QFile::exists(QFileInfo(parent.path()).dir().filePath(QStringLiteral("escape.sh"))));
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/escape.sh")));
        checkOnlyShownRan();
        // The operator's window works on.
        QVERIFY(w->isVisible());
        QVERIFY(child<QPushButton>("btnOpen")->isEnabled());
        QCOMPARE(f->logRows().mid(2), (QStringList{row("1|10.0.0.8|0x201|0|"),
                                                   row("1|10.0.0.8|0x202|0|")}));
    }

    // A program that hangs is killed, with what it started, at the end of the wait.
    void hangingProgram()
    {
        writeType(item(2, true, QStringLiteral("hang.sh"), HangingScript, QString()));
        start({}, 300);
        openByOperator(QStringLiteral("10.0.0.9"));
        const qint64 script = pidIn(QDir(location()).filePath(QStringLiteral("hang.pid")));
        const qint64 child = pidIn(QDir(location()).filePath(QStringLiteral("child.pid")));
        QVERIFY(script > 0);
        QVERIFY(child > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!alive(script) && !alive(child), 5000);
        checkOnlyShownRan();
        QVERIFY(this->child<QPushButton>("btnOpen")->isEnabled());
        QCOMPARE(f->logRows().last(), row("1|10.0.0.9|0x202|0|"));
    }

    // A program that cannot be written whole is reported in the item's words and not run.
    void unwritableProgram()
    {
        const QByteArray program = "#!/bin/sh\ntouch ran\n#" + QByteArray(4096, 'x') + "\n";
        writeType(item(2, true, QStringLiteral("big.sh"), program, QString()));
        start({});
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        {
            WriteFailure::FileSizeLimit full(64);
            QVERIFY(full.isActive());
            openByOperator(QStringLiteral("10.0.0.10"));
        }
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Запись данных в файл"));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Ошибка записи данных в файл"));
        QVERIFY(!QFile::exists(QDir(location()).filePath(QStringLiteral("ran"))));
        checkOnlyShownRan();
        QVERIFY(child<QPushButton>("btnOpen")->isEnabled());
        QCOMPARE(f->logRows().last(), row("1|10.0.0.10|0x202|0|"));
    }
};

QTEST_MAIN(TestStationSetupTypeProgram)
#include "tst_stationsetuptypeprogram.moc"
