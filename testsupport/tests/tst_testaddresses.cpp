// A test's station addresses come from the block it declared, and the configuration refuses a
// block that two tests declare.
#include "BuildPaths.h"
#include "TestAddresses.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QRegularExpression>

class TestTestAddresses : public QObject
{
    Q_OBJECT

    struct Configured
    {
        int exitCode = -1;
        QString output;
        QString tests; // the CTest file it wrote
    };

    // One build folder for every configuration, so that the compiler is looked at once.
    QTemporaryDir build;

    Configured configure(const QString &first, const QString &second)
    {
        QFile::remove(build.filePath(QStringLiteral("CTestTestfile.cmake")));
        QProcess cmake;
        cmake.setProcessChannelMode(QProcess::MergedChannels);
        cmake.start(QStringLiteral(CMAKE_COMMAND),
                    {QStringLiteral("-S"), BuildPaths::testData(QStringLiteral("blocks")),
                     QStringLiteral("-B"), build.path(),
                     QStringLiteral("-DZELKON_TARGETS=") +
                         BuildPaths::source(QStringLiteral("cmake/ZelkonTargets.cmake")),
                     QStringLiteral("-DFIRST=") + first, QStringLiteral("-DSECOND=") + second});
        Configured c;
        if (!cmake.waitForFinished(120000))
            return c;
        c.exitCode = cmake.exitStatus() == QProcess::NormalExit ? cmake.exitCode() : -1;
        c.output = QString::fromUtf8(cmake.readAll());
        QFile tests(build.filePath(QStringLiteral("CTestTestfile.cmake")));
        if (tests.open(QIODevice::ReadOnly))
            c.tests = QString::fromUtf8(tests.readAll());
        return c;
    }

private slots:
    // This test declared 127.254.
    void addressesOfTheDeclaredBlock()
    {
        QCOMPARE(TestAddresses::block(), QStringLiteral("127.254"));
        QCOMPARE(TestAddresses::address(0, 1), QStringLiteral("127.254.0.1"));
        QCOMPARE(TestAddresses::hostAddress(255, 255), QHostAddress("127.254.255.255"));
    }

    void addressOrReason_data()
    {
        QTest::addColumn<QString>("declared");
        QTest::addColumn<int>("third");
        QTest::addColumn<int>("fourth");
        QTest::addColumn<QString>("expected"); // the address, or words of the reason
        QTest::addColumn<bool>("valid");
        QTest::newRow("first") << "127.10" << 0 << 1 << "127.10.0.1" << true;
        QTest::newRow("last") << "127.255" << 255 << 255 << "127.255.255.255" << true;
        QTest::newRow("none declared") << "" << 0 << 1 << "declared no address block" << false;
        QTest::newRow("third too large") << "127.10" << 256 << 1 << "127.10.256.1 is outside"
                                         << false;
        QTest::newRow("fourth negative") << "127.10" << 0 << -1 << "127.10.0.-1 is outside"
                                         << false;
        QTest::newRow("not loopback") << "10.1" << 0 << 1 << "\"10.1\", not a block" << false;
        QTest::newRow("block 0") << "127.0" << 0 << 1 << "\"127.0\", not a block" << false;
        QTest::newRow("block 256") << "127.256" << 0 << 1 << "\"127.256\", not a block" << false;
        QTest::newRow("three octets") << "127.10.1" << 0 << 1 << "not a block" << false;
    }

    void addressOrReason()
    {
        QFETCH(QString, declared);
        QFETCH(int, third);
        QFETCH(int, fourth);
        QFETCH(QString, expected);
        QFETCH(bool, valid);
        QString address, error;
        QCOMPARE(TestAddresses::addressIn(declared, third, fourth, &address, &error), valid);
        if (valid) {
            QCOMPARE(address, expected);
        } else {
            QVERIFY2(error.contains(expected), qPrintable(error));
            QVERIFY(address.isEmpty());
        }
    }

    // The whole configuration stops at the second claim of a block, naming both tests; blocks
    // of their own reach each test's environment.
    void blocksAtConfiguration_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("own blocks") << "7" << "8" << "";
        QTest::newRow("one block") << "7" << "7"
                                   << "tst_first and tst_second both declare the address block "
                                      "127.7";
        QTest::newRow("one block written twice") << "7" << "07"
                                                 << "tst_first and tst_second both declare the "
                                                    "address block 127.7";
        QTest::newRow("not a block") << "7" << "300" << "tst_second declares the address block "
                                                        "\"300\"";
        QTest::newRow("no number") << "x" << "8" << "tst_first declares the address block \"x\"";
    }

    void blocksAtConfiguration()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, refusal);
        const Configured c = configure(first, second);
        if (refusal.isEmpty()) {
            QVERIFY2(c.exitCode == 0, qPrintable(c.output));
            QVERIFY2(c.tests.contains(QStringLiteral("ZELKON_ADDRESS_BLOCK=127.7")),
                     qPrintable(c.tests));
            QVERIFY2(c.tests.contains(QStringLiteral("ZELKON_ADDRESS_BLOCK=127.8")),
                     qPrintable(c.tests));
        } else {
            QVERIFY2(c.exitCode > 0, qPrintable(c.output));
            // CMake wraps its message; the words are compared without the line breaks.
            QString flat = c.output;
            flat.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
            QVERIFY2(flat.contains(refusal), qPrintable(c.output));
        }
    }
};

QTEST_GUILESS_MAIN(TestTestAddresses)
#include "tst_testaddresses.moc"
