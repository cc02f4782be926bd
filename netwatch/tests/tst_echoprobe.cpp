#include "BuildPaths.h"
#include "EchoProbe.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QSignalSpy>

// The echo scanner runner against a stand-in echosweep (tests/data/echosweep) that answers from
// files in its working directory.
class TestEchoProbe : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void wholeLinesMatchWholeAddresses();
    void argumentsReachTheProgramUnchanged();
    void lineCutAcrossReadsCountsOnceComplete();
    void nextRoundKeepsTheRunningScannersAnswers();
    void thirdRoundEndsTheOldestRun();
    void missingScannerAnswersNothing();
    void endingKeepsWhatWasPrinted();
    void emptyListEndsRunningScanners();

private:
    void write(const QString &name, const QStringList &lines);
    QStringList calls();
    static QString stub() { return BuildPaths::testData(QStringLiteral("echosweep")); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestEchoProbe::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestEchoProbe::write(const QString &name, const QStringList &lines)
{
    QFile file(m_dir->filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (const QString &line : lines)
        file.write(line.toLatin1() + '\n');
}

QStringList TestEchoProbe::calls()
{
    QFile file(m_dir->filePath(QStringLiteral("calls")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestEchoProbe::wholeLinesMatchWholeAddresses()
{
    write(QStringLiteral("answers"), {"10.0.0.12", "192.168.100.200"});
    EchoProbe probe;
    probe.start(stub(), {"10.0.0.1", "10.0.0.12", "192.168.100.200", "10.0.0.2", "10.0.0.120"},
                m_dir->path());
    QVERIFY(!probe.finished());
    QTRY_VERIFY(probe.finished());

    QVERIFY(probe.answered(QStringLiteral("10.0.0.12")));
    QVERIFY(probe.answered(QStringLiteral("192.168.100.200")));
    // Contained in an answering address, yet silent.
    QVERIFY(!probe.answered(QStringLiteral("10.0.0.1")));
    QVERIFY(!probe.answered(QStringLiteral("10.0.0.2")));
    QVERIFY(!probe.answered(QStringLiteral("0.0.1")));
    QVERIFY(!probe.answered(QStringLiteral("10.0.0.120")));
    QCOMPARE(probe.output(), QStringLiteral("10.0.0.12      \n192.168.100.200\n"));
}

void TestEchoProbe::argumentsReachTheProgramUnchanged()
{
    EchoProbe probe;
    const QStringList addresses = {"10.0.0.1", "10.0.0.2;touch pwned", "$(touch pwned2)"};
    probe.start(stub(), addresses, m_dir->path());
    QTRY_VERIFY(probe.finished());
    QCOMPARE(calls(), QStringList{addresses.join(QLatin1Char(' '))});
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("pwned"))));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("pwned2"))));
}

void TestEchoProbe::lineCutAcrossReadsCountsOnceComplete()
{
    write(QStringLiteral("answers"), {"10.0.0.12"});
    write(QStringLiteral("split"), {"10.0.0.1"});
    EchoProbe probe;
    probe.start(stub(), {"10.0.0.12", "10.0.0.1"}, m_dir->path());
    QTRY_VERIFY(probe.answered(QStringLiteral("10.0.0.12")));
    probe.readOutput();
    // "10.0.0.1" has been printed without its line end: it might still become 10.0.0.12x.
    QVERIFY(!probe.answered(QStringLiteral("10.0.0.1")));

    write(QStringLiteral("release"), {});
    QTRY_VERIFY(probe.finished());
    QVERIFY(probe.answered(QStringLiteral("10.0.0.1")));
}

void TestEchoProbe::nextRoundKeepsTheRunningScannersAnswers()
{
    write(QStringLiteral("answers"), {"10.0.0.2"});
    write(QStringLiteral("late"), {"10.0.0.1"});
    EchoProbe probe;
    QSignalSpy ended(&probe, &EchoProbe::runEnded);
    probe.start(stub(), {"10.0.0.1", "10.0.0.2"}, m_dir->path());
    QTRY_VERIFY(probe.answered(QStringLiteral("10.0.0.2")));

    // The next round: its answers start afresh, the first scanner goes on.
    probe.start(stub(), {"10.0.0.2"}, m_dir->path());
    QVERIFY(!probe.answered(QStringLiteral("10.0.0.2")));
    QTRY_VERIFY(probe.answered(QStringLiteral("10.0.0.2")));
    QCOMPARE(ended.count(), 0);

    write(QStringLiteral("release"), {});
    QTRY_VERIFY(probe.finished());
    QCOMPARE(ended.count(), 2);
    // Printed by the first run after the second had started.
    QVERIFY(probe.answered(QStringLiteral("10.0.0.1")));
    QCOMPARE(calls().size(), 2);
}

void TestEchoProbe::thirdRoundEndsTheOldestRun()
{
    write(QStringLiteral("late"), {"10.0.0.1", "10.0.0.2", "10.0.0.3"});
    EchoProbe probe;
    QSignalSpy ended(&probe, &EchoProbe::runEnded);
    probe.start(stub(), {"10.0.0.1"}, m_dir->path());
    probe.start(stub(), {"10.0.0.2"}, m_dir->path());
    QTRY_COMPARE(calls().size(), 2);
    QCOMPARE(ended.count(), 0);
    probe.start(stub(), {"10.0.0.3"}, m_dir->path());
    QCOMPARE(ended.count(), 1);

    write(QStringLiteral("release"), {});
    QTRY_VERIFY(probe.finished());
    QCOMPARE(ended.count(), 3);
    QVERIFY(!probe.answered(QStringLiteral("10.0.0.1")));
    QVERIFY(probe.answered(QStringLiteral("10.0.0.2")));
    QVERIFY(probe.answered(QStringLiteral("10.0.0.3")));
}

void TestEchoProbe::missingScannerAnswersNothing()
{
    EchoProbe probe;
    QSignalSpy ended(&probe, &EchoProbe::runEnded);
    probe.start(m_dir->filePath(QStringLiteral("echosweep")), {"10.0.0.1"}, m_dir->path());
    QTRY_VERIFY(probe.finished());
    QCOMPARE(ended.count(), 1);
    QVERIFY(!probe.answered(QStringLiteral("10.0.0.1")));
    QVERIFY(probe.output().isEmpty());
}

void TestEchoProbe::endingKeepsWhatWasPrinted()
{
    write(QStringLiteral("answers"), {"10.0.0.2"});
    write(QStringLiteral("late"), {"10.0.0.1"});
    EchoProbe probe;
    probe.start(stub(), {"10.0.0.1", "10.0.0.2"}, m_dir->path());
    QTRY_VERIFY(probe.answered(QStringLiteral("10.0.0.2")));
    probe.endAll();
    QVERIFY(probe.finished());
    QVERIFY(probe.answered(QStringLiteral("10.0.0.2")));
    QVERIFY(!probe.answered(QStringLiteral("10.0.0.1")));
}

void TestEchoProbe::emptyListEndsRunningScanners()
{
    write(QStringLiteral("late"), {"10.0.0.1"});
    EchoProbe probe;
    probe.start(stub(), {"10.0.0.1"}, m_dir->path());
    QTRY_COMPARE(calls().size(), 1);
    probe.start(stub(), {}, m_dir->path());
    QVERIFY(probe.finished());
    QCOMPARE(calls().size(), 1);
}

QTEST_GUILESS_MAIN(TestEchoProbe)
#include "tst_echoprobe.moc"
