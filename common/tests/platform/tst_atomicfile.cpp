#include "platform/AtomicFile.h"
#include "platform/KillByName.h"

#include "NetworkNamespace.h"
#include "WriteFailure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QSignalSpy>

#include <sys/stat.h>

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

int modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}
} // namespace

// The atomic file writer and the kill by name that the updater and the backup restore share.
// The test runs in a process table of its own, so the kill can reach nothing but its own
// dummies.
class TestAtomicFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

public:
    TestAtomicFile() { qRegisterMetaType<QProcess::ExitStatus>(); }

private:
    // A copy of sleep under `name` in the test's folder, started with a long delay.
    QProcess *startDummy(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        if (!QFileInfo::exists(path) && !QFile::copy(QStringLiteral("/bin/sleep"), path))
            return nullptr;
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        auto *p = new QProcess(this);
        p->start(path, {QStringLiteral("600")});
        return p->waitForStarted() ? p : nullptr;
    }

private slots:
    void fileIsWrittenWholeOrNotAtAll()
    {
        QByteArray data(2500, '\0');
        for (int i = 0; i < data.size(); ++i)
            data[i] = char(i * 7);
        const QString path = m_dir.filePath(QStringLiteral("B_P_0.proto"));
        QCOMPARE(AtomicFile::write(path, data), AtomicFile::Written);
        QCOMPARE(readAll(path), data);
        QCOMPARE(AtomicFile::write(path, QByteArray()), AtomicFile::Written);
        QCOMPARE(readAll(path), QByteArray());

        // A folder that is a plain file cannot be written into, not even by root.
        QCOMPARE(AtomicFile::write(WriteFailure::unopenablePath(m_dir.path(), "x"), data),
                 AtomicFile::OpenFailed);

        // A target that is a folder is refused before anything is written.
        const QString folder = m_dir.filePath(QStringLiteral("B_P_2.proto"));
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(AtomicFile::write(folder, data), AtomicFile::OpenFailed);
        QVERIFY(QFileInfo(folder).isDir());
    }

    void fileThatCannotBeFinishedKeepsTheOldContent()
    {
        const QString path = m_dir.filePath(QStringLiteral("B_P_3.proto"));
        QCOMPARE(AtomicFile::write(path, "old", 0750), AtomicFile::Written);
        AtomicFile::Result result;
        {
            // The disk runs full half-way through the new content.
            WriteFailure::FileSizeLimit full(1500);
            QVERIFY(full.isActive());
            result = AtomicFile::write(path, QByteArray(2500, 'n'), 0644);
        }
        QCOMPARE(result, AtomicFile::WriteFailed);
        QCOMPARE(readAll(path), QByteArray("old"));
        QCOMPARE(modeOf(path), 0750);
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("B_P_3*")}, QDir::Files),
                 QStringList{QStringLiteral("B_P_3.proto")});
    }

    // The mode asked for is the mode of the new file, whatever the old one had; without one a
    // replaced file keeps its mode.
    void modes_data()
    {
        QTest::addColumn<int>("oldMode"); // -1: no old file
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("result");
        QTest::newRow("new program") << -1 << 0755 << 0755;
        QTest::newRow("program made read-only") << 0755 << 0555 << 0555;
        QTest::newRow("read-only file replaced") << 0444 << 0644 << 0644;
        QTest::newRow("private file") << 0644 << 0600 << 0600;
        QTest::newRow("mode kept") << 0751 << int(AtomicFile::KeepMode) << 0751;
    }

    void modes()
    {
        QFETCH(int, oldMode);
        QFETCH(int, mode);
        QFETCH(int, result);
        const QString path = m_dir.filePath(QStringLiteral("mode-%1").arg(QTest::currentDataTag()));
        if (oldMode >= 0) {
            QCOMPARE(AtomicFile::write(path, "old"), AtomicFile::Written);
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(oldMode)), 0);
        }
        QCOMPARE(AtomicFile::write(path, "new", mode), AtomicFile::Written);
        QCOMPARE(readAll(path), QByteArray("new"));
        QCOMPARE(modeOf(path), result);
    }

    // A running program is replaced by the rename: it keeps running from its old file.
    void runningProgramIsReplaced()
    {
        QProcess *dummy = startDummy(QStringLiteral("replaced"));
        QVERIFY(dummy);
        const QString path = m_dir.filePath(QStringLiteral("replaced"));
        QCOMPARE(AtomicFile::write(path, "#!/bin/sh\n", 0755), AtomicFile::Written);
        QCOMPARE(readAll(path), QByteArray("#!/bin/sh\n"));
        QCOMPARE(dummy->state(), QProcess::Running);
        dummy->kill();
        QVERIFY(dummy->waitForFinished());
    }

    void plainNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("program") << "stationsetup" << true;
        QTest::newRow("station type") << "B_P_12" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("pattern") << ".*" << false;
        QTest::newRow("folder") << "../netwatch" << false;
        QTest::newRow("blank") << "net watch" << false;
        QTest::newRow("option") << "-9" << false;
        QTest::newRow("suffix") << "netwatch.exe" << false;
        QTest::newRow("line feed") << "netwatch\n" << false;
        QTest::newRow("cyrillic") << "монитор" << false;
    }

    void plainNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(KillByName::isPlainName(name), plain);
    }

    // Exactly the named programs end: a name that only starts like one of them stays.
    void killEndsExactlyTheNamedPrograms()
    {
        QProcess *first = startDummy(QStringLiteral("dummyone"));
        QProcess *second = startDummy(QStringLiteral("dummyone"));
        QProcess *other = startDummy(QStringLiteral("dummytwo"));
        QProcess *longer = startDummy(QStringLiteral("dummyonemore"));
        QVERIFY(first && second && other && longer);
        QSignalSpy firstEnded(first, SIGNAL(finished(int, QProcess::ExitStatus)));
        QSignalSpy secondEnded(second, SIGNAL(finished(int, QProcess::ExitStatus)));

        const QString script = m_dir.filePath(QStringLiteral("fkill.sh"));
        const ServiceScript::Result r =
            KillByName::run(script, {QStringLiteral("dummyone"), QStringLiteral("absent")});
        QCOMPARE(r.stage, ServiceScript::Result::Ran);
        QVERIFY(r.process.started);
        QVERIFY(!r.process.timedOut);
        QVERIFY(firstEnded.count() == 1 || firstEnded.wait());
        QVERIFY(secondEnded.count() == 1 || secondEnded.wait());
        QCOMPARE(other->state(), QProcess::Running);
        QCOMPARE(longer->state(), QProcess::Running);
        QVERIFY(!QFileInfo::exists(script));
        for (QProcess *p : {other, longer}) {
            p->kill();
            QVERIFY(p->waitForFinished());
        }
    }

    // A pattern among the names stops the whole kill: no script, nothing ended.
    void killRefusesPatterns()
    {
        QProcess *dummy = startDummy(QStringLiteral("dummythree"));
        QVERIFY(dummy);
        const QString script = m_dir.filePath(QStringLiteral("fkill.sh"));
        const ServiceScript::Result r =
            KillByName::run(script, {QStringLiteral("dummythree"), QStringLiteral("dummy.*")});
        QCOMPARE(r.stage, ServiceScript::Result::OpenFailed);
        QVERIFY(r.errorText.contains(QStringLiteral("dummy.*")));
        QVERIFY(!r.process.started);
        QVERIFY(!QFileInfo::exists(script));
        QCOMPARE(dummy->state(), QProcess::Running);
        dummy->kill();
        QVERIFY(dummy->waitForFinished());
    }
};

ZELKON_NETNS_TEST_MAIN(QCoreApplication, TestAtomicFile, "--pid")

#include "tst_atomicfile.moc"
