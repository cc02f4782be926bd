#include "ModalAnswerer.h"
#include "services/ServiceProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Records, separated by NUL bytes, its own path, the mode of its folder, where it runs and every
// argument it was given.
const QByteArray RecordingScript = "#!/bin/sh\n"
                                   "printf '%s\\0' \"$0\" \"$(stat -c %a \"$(dirname \"$0\")\")\" "
                                   "\"$PWD\" \"$@\"\n";

// Hangs, with a child of its own, after telling where both can be found.
const QByteArray HangingScript = "#!/bin/sh\n"
                                 "echo $$ > hang.pid\n"
                                 "sleep 60 &\n"
                                 "echo $! > child.pid\n"
                                 "wait\n";

// Leaves a mark in its working directory when it runs at all.
const QByteArray MarkingScript = "#!/bin/sh\ntouch ran\n";

PrototipeMenuItem itemWith(const QString &fileName, const QByteArray &program,
                           const QString &command)
{
    PrototipeMenuItem item;
    item.Set_Kind(9);
    item.Set_Shown(true);
    item.Set_Caption(QStringLiteral("Настройка"));
    item.Set_File_Name(fileName);
    item.Set_Program(program);
    item.Set_Command(command);
    return item;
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

class TestServiceProgram : public QObject
{
    Q_OBJECT
private slots:
    void programGetsTheSubstitutedArgumentsAndIsGoneAfterwards_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("withLogin");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("expectedName");

        QTest::newRow("address and login")
            << "tune.sh"
            << "run <ip> <login>" << true << QStringList{"run", "10.1.1.5", "оператор 1; $(id)"}
            << "tune.sh";
        QTest::newRow("login left as written")
            << "tune.sh"
            << "run <ip> <login>" << false << QStringList{"run", "10.1.1.5", "<login>"}
            << "tune.sh";
        QTest::newRow("address twice, inside arguments")
            << "tune.sh"
            << "--host=<ip>:161 <ip>" << true << QStringList{"--host=10.1.1.5:161", "10.1.1.5"}
            << "tune.sh";
        QTest::newRow("capitals are no placeholder")
            << "tune.sh"
            << "<IP> <Login>" << true << QStringList{"<IP>", "<Login>"} << "tune.sh";
        QTest::newRow("no arguments") << "tune.sh"
                                      << "" << true << QStringList{} << "tune.sh";
        QTest::newRow("a path in the file name stays in the folder")
            << "..\\..\\tools\\tune.bat"
            << "<ip>" << true << QStringList{"10.1.1.5"} << "tune.bat";
    }

    void programGetsTheSubstitutedArgumentsAndIsGoneAfterwards()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, command);
        QFETCH(bool, withLogin);
        QFETCH(QStringList, expected);
        QFETCH(QString, expectedName);

        QTemporaryDir location;
        const PrototipeMenuItem item = itemWith(fileName, RecordingScript, command);
        ServiceProgram program(item, location.path());
        program.substitute(ServiceProgram::ipPlaceholder(), "10.1.1.5");
        if (withLogin)
            program.substitute(ServiceProgram::loginPlaceholder(), "оператор 1; $(id)");
        QCOMPARE(program.arguments(), expected);

        ModalAnswerer answerer;
        const ServiceProgram::Outcome out = program.run();
        QVERIFY(answerer.seen().isEmpty());
        QVERIFY(out.written);
        QVERIFY2(out.process.started, qPrintable(out.process.errorText));
        QVERIFY(!out.process.timedOut);
        QCOMPARE(out.process.exitCode, 0);

        QList<QByteArray> record = out.process.standardOutput.split('\0');
        QCOMPARE(record.takeLast(), QByteArray()); // after the last terminator
        QVERIFY(record.size() >= 3);
        const QString ranAs = QString::fromUtf8(record.takeFirst());
        QCOMPARE(ranAs, out.programPath);
        QCOMPARE(QFileInfo(ranAs).fileName(), expectedName);
        QCOMPARE(record.takeFirst(), QByteArray("700")); // nobody else can reach the folder
        QCOMPARE(QString::fromUtf8(record.takeFirst()), QDir(location.path()).canonicalPath());
        QStringList got;
        for (const QByteArray &arg : record)
            got << QString::fromUtf8(arg);
        QCOMPARE(got, expected);

        QVERIFY(out.removed);
        QVERIFY(!QFile::exists(out.programPath));
        QVERIFY(!QFileInfo::exists(QFileInfo(out.programPath).path()));
        QVERIFY(QDir(location.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }

    void hangingProgramIsKilledAtItsTimeOutAndDeleted()
    {
        QTemporaryDir location;
        const PrototipeMenuItem item = itemWith("hang.sh", HangingScript, "<ip>");
        ServiceProgram program(item, location.path());
        program.substitute(ServiceProgram::ipPlaceholder(), "10.1.1.5");
        program.setTimeout(300);

        const ServiceProgram::Outcome out = program.run();
        QVERIFY(out.written);
        QVERIFY(out.process.started);
        QVERIFY(out.process.timedOut);
        const qint64 script = pidIn(location.filePath("hang.pid"));
        const qint64 child = pidIn(location.filePath("child.pid"));
        QVERIFY(script > 0);
        QVERIFY(child > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!alive(script) && !alive(child), 5000);
        QVERIFY(out.removed);
        QVERIFY(!QFileInfo::exists(QFileInfo(out.programPath).path()));
    }

    void programThatCannotBeWrittenIsNotRun()
    {
        QTemporaryDir location;
        // Longer than any file name may be, so even root cannot write it.
        const PrototipeMenuItem item = itemWith(QString(300, 'x'), MarkingScript, "");
        ServiceProgram program(item, location.path());

        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        const ServiceProgram::Outcome out = program.run();
        QVERIFY(answerer.waitHandled(1));
        QCOMPARE(answerer.seen().at(0).title, QString("Запись данных в файл"));
        QVERIFY(!out.written);
        QVERIFY(!out.process.started);
        QVERIFY(!QFile::exists(location.filePath("ran")));
        QVERIFY(out.removed);
    }

    void missingTemporaryFolderIsReportedAndNothingRuns()
    {
        QTemporaryDir location;
        const QByteArray saved = qgetenv("TMPDIR");
        qputenv("TMPDIR", location.filePath("absent").toLocal8Bit());
        const PrototipeMenuItem item = itemWith("mark.sh", MarkingScript, "");
        ServiceProgram program(item, location.path());

        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        const ServiceProgram::Outcome out = program.run();
        qputenv("TMPDIR", saved);
        QVERIFY(answerer.waitHandled(1));
        QCOMPARE(answerer.seen().at(0).title, QString("Запись данных в файл"));
        QCOMPARE(answerer.seen().at(0).text, QString("Ошибка открытия файла"));
        QVERIFY(!out.written);
        QVERIFY(!out.process.started);
        QVERIFY(!QFile::exists(location.filePath("ran")));
    }
};

QTEST_MAIN(TestServiceProgram)
#include "tst_serviceprogram.moc"
