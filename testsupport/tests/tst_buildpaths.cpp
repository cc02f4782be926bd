// Tests, fixtures and benchmarks find the build and source folders from their own executable,
// wherever the clone lies, and say what they looked for when there is none.
#include "BuildPaths.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QRegularExpression>

class TestBuildPaths : public QObject
{
    Q_OBJECT
private slots:
    void fromThisTest()
    {
        const QString build = BuildPaths::buildRoot();
        QVERIFY(QFile::exists(build + QStringLiteral("/CMakeCache.txt")));
        QVERIFY(QFile::exists(
            BuildPaths::source(QStringLiteral("testsupport/buildpaths/BuildPaths.h"))));
        QCOMPARE(BuildPaths::testData(QStringLiteral("blocks")),
                 BuildPaths::source(QStringLiteral("testsupport/tests/data/blocks")));
        QVERIFY(QFileInfo(BuildPaths::testData(QStringLiteral("blocks"))).isDir());
        QCOMPARE(BuildPaths::built(QStringLiteral("bin/x")), build + QStringLiteral("/bin/x"));
    }

    // Programs and some benchmarks land in bin/, others in their own folder.
    void fromOtherExecutables_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("program") << "bin/netwatch";
        QTest::newRow("benchmark in bin") << "bin/bench_echosweep";
        QTest::newRow("benchmark in its folder") << "bench/netwatch-poll/bench_netwatch_poll";
        QTest::newRow("test driver") << "dbinstall/tests/upgradedriver";
    }
    void fromOtherExecutables()
    {
        QFETCH(QString, relative);
        const QString build = BuildPaths::buildRoot();
        QCOMPARE(BuildPaths::buildRootOf(build + QLatin1Char('/') + relative), build);
        QCOMPARE(BuildPaths::sourceRootOf(build), BuildPaths::sourceRoot());
    }

    // A build folder whose source file is missing or names no folder.
    void sourceNotFound_data()
    {
        QTest::addColumn<bool>("written");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("no file") << false << QByteArray() << "cannot be read";
        QTest::newRow("empty") << true << QByteArray("\n") << "which is no folder";
        QTest::newRow("gone") << true << QByteArray("/nonexistent/clone\n") << "which is no folder";
    }
    void sourceNotFound()
    {
        QFETCH(bool, written);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryDir build;
        QVERIFY(build.isValid());
        if (written) {
            QFile file(build.filePath(QStringLiteral("zelkon-source-dir")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(content), qint64(content.size()));
        }
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QRegularExpression::escape(build.filePath(
                                                    QStringLiteral("zelkon-source-dir"))) +
                                                ".*" + message));
        QCOMPARE(BuildPaths::sourceRootOf(build.path()), QString());
    }

    // A copy of this test outside any build folder: one line on stderr, empty paths, no crash.
    void outsideTheBuild()
    {
        if (qEnvironmentVariableIsSet("BUILDPATHS_COPY")) {
            QCOMPARE(BuildPaths::buildRoot(), QString());
            QCOMPARE(BuildPaths::sourceRoot(), QString());
            QCOMPARE(BuildPaths::source(QStringLiteral("db/base.sql")), QString());
            QCOMPARE(BuildPaths::built(QStringLiteral("bin/netwatch")), QString());
            QCOMPARE(BuildPaths::testData(QStringLiteral("blocks")), QString());
            return;
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("../CMakeCache.txt"))));
        const QString copy = dir.filePath(QStringLiteral("tst_buildpaths"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BUILDPATHS_COPY"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.start(copy, {QStringLiteral("outsideTheBuild")});
        QVERIFY(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(out));
        const QString line =
            QStringLiteral("no build folder (one holding CMakeCache.txt) above ") + copy + '\n';
        QVERIFY2(out.count(line) == 1, qPrintable(out));
    }
};

QTEST_GUILESS_MAIN(TestBuildPaths)
#include "tst_buildpaths.moc"
