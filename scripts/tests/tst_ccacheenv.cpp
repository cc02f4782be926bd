// scripts/ccache-env: a compile cache that cannot be used costs one warning line and the build
// goes on without it; a full one only stores nothing more.
#include "BuildPaths.h"
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QStandardPaths>

#include <unistd.h>

class TestCcacheEnv : public QObject
{
    Q_OBJECT
private slots:
    void faultyCache_data()
    {
        QTest::addColumn<QString>("setUp");   // bash, run in the case's folder $T
        QTest::addColumn<bool>("mounts");     // needs a mount namespace (root)
        QTest::addColumn<bool>("warns");
        QTest::newRow("usable") << "export CCACHE_DIR=$T/cache" << false << false;
        QTest::newRow("damaged settings")
            << "export CCACHE_DIR=$T/cache; mkdir -p $CCACHE_DIR;"
               " echo 'this is not a setting' >$CCACHE_DIR/ccache.conf"
            << false << true;
        QTest::newRow("below a regular file")
            << "touch $T/plain; export CCACHE_DIR=$T/plain/cache" << false << true;
        QTest::newRow("read-only disk")
            << "mkdir $T/ro && mount -t tmpfs -o size=1m,ro tmpfs $T/ro; export CCACHE_DIR=$T/ro"
            << true << true;
        QTest::newRow("full disk")
            << "mkdir $T/full && mount -t tmpfs -o size=64k tmpfs $T/full &&"
               " (dd if=/dev/zero of=$T/full/fill bs=1k count=64 2>/dev/null || true);"
               " export CCACHE_DIR=$T/full"
            << true << false;
    }

    void faultyCache()
    {
        QFETCH(QString, setUp);
        QFETCH(bool, mounts);
        QFETCH(bool, warns);
        if (QStandardPaths::findExecutable("ccache").isEmpty())
            QSKIP("ccache is not installed");
        if (mounts && geteuid() != 0)
            QSKIP("mounting a read-only or full disk needs root");

        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QFile src(tmp.filePath("unit.cpp"));
        QVERIFY(src.open(QIODevice::WriteOnly));
        src.write("int unit() { return 1; }\n");
        src.close();

        const QString script = setUp + QStringLiteral(
            "\ncd \"$T\" && source \"$TOP/scripts/ccache-env\" && zelkon_ccache_env test &&"
            " ccache c++ -c unit.cpp -o unit.o");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &name : env.keys()) {
            if (name.startsWith("CCACHE_"))
                env.remove(name);
        }
        env.insert("T", tmp.path());
        env.insert("TOP", BuildPaths::sourceRoot());
        p.setProcessEnvironment(env);
        if (mounts)
            p.start("unshare", {"--mount", "bash", "-c", script});
        else
            p.start("bash", {"-c", script});
        QVERIFY(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(QFileInfo(tmp.filePath("unit.o")).size() > 0, qPrintable(err));

        const QStringList lines = err.split('\n', Qt::SkipEmptyParts);
        if (warns) {
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines[0].startsWith("test: warning: the compile cache ")
                         && lines[0].endsWith("; building without it"),
                     qPrintable(lines[0]));
        } else {
            QVERIFY2(lines.isEmpty(), qPrintable(err));
        }
        // A usable cache holds the result afterwards.
        if (!mounts && !warns)
            QVERIFY(!QDir(tmp.filePath("cache")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCcacheEnv)
#include "tst_ccacheenv.moc"
