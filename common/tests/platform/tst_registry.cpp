#include "platform/Registry.h"

#include <QTemporaryDir>
#include <QTest>

class TestRegistry : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void init()
    {
        static int n = 0;
        qputenv("ZELKON_REGISTRY", path(QStringLiteral("reg%1.ini").arg(++n)).toUtf8());
    }

    void defaultPath()
    {
        qunsetenv("ZELKON_REGISTRY");
        QCOMPARE(Registry::filePath(), QStringLiteral("/etc/zelkon/registry.ini"));
    }

    void absentFileIsAnEmptyRegistry()
    {
        QString error;
        QVERIFY(Registry::check(&error));
        QVERIFY(error.isEmpty());
        QVERIFY(Registry::softwareGroups().isEmpty());
        QVERIFY(Registry::value("Zelkon", "Location").isNull());
    }

    void groupsChildGroupsAndValuesRoundTrip()
    {
        const QString cyr = QStringLiteral("Карта участка «Север» — 1");
        Registry::setValue("Zelkon", "Location", "/opt/zelkon");
        Registry::setValue("Zelkon", "LastMap", cyr);
        Registry::setValue("Zelkon-2", "MainP", "4294967295");
        Registry::setValue("MySQL AB/MySQL Server 5.6", "DataLocation", "/var/lib/mysql");
        {
            auto g = Registry::openGroup("Zelkon");
            g->beginGroup("Versions");
            g->setValue("netwatch", "12");
            g->endGroup();
        }
        // A fresh reader sees exactly what was written.
        QCOMPARE(Registry::softwareGroups(),
                 (QStringList{"MySQL AB", "Zelkon", "Zelkon-2"}));
        QCOMPARE(Registry::value("Zelkon", "LastMap"), cyr);
        QCOMPARE(Registry::value("Zelkon-2", "MainP"), QStringLiteral("4294967295"));
        QCOMPARE(Registry::value("MySQL AB/MySQL Server 5.6", "DataLocation"),
                 QStringLiteral("/var/lib/mysql"));
        QCOMPARE(Registry::openGroup("Zelkon")->childGroups(), QStringList{"Versions"});
        QCOMPARE(Registry::value("Zelkon/Versions", "netwatch"), QStringLiteral("12"));
        QCOMPARE(Registry::openGroup("MySQL AB")->childGroups(),
                 QStringList{"MySQL Server 5.6"});
        // Names are case-sensitive: another spelling is another (absent) value.
        QVERIFY(Registry::value("Zelkon", "location").isNull());
        QVERIFY(Registry::value("Zelkon", "Absent").isNull());
        // An empty value stays apart from an absent one.
        Registry::setValue("Zelkon", "Empty", "");
        QVERIFY(!Registry::value("Zelkon", "Empty").isNull());
        QVERIFY(Registry::value("Zelkon", "Empty").isEmpty());
        // Cyrillic is stored as UTF-8 text, readable by a person.
        QFile f(Registry::filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains(cyr.toUtf8()));
    }

    void unreadableOrDamagedFileIsReported_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("directory");
        QTest::newRow("directory in its place") << QByteArray() << true;
        QTest::newRow("unterminated group") << QByteArray("[Zelkon\nLocation=/x\n") << false;
        QTest::newRow("binary garbage") << QByteArray("[Zel\0\xff\xfe\n\x01=\n[", 12) << false;
    }

    void unreadableOrDamagedFileIsReported()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, directory);
        const QString p = Registry::filePath();
        if (directory) {
            QVERIFY(QDir().mkpath(p));
        } else {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QString error;
        QVERIFY(!Registry::check(&error));
        QVERIFY2(error.contains(p), qPrintable(error));
        // Reading goes on without a crash; absent values read as absent.
        QVERIFY(Registry::value("Nowhere", "Location").isNull());
    }

    // A write tells whether the store took it: a file below a regular file (tests run as root,
    // whom modes do not stop) cannot be written.
    void writeReportsWhetherItWasStored()
    {
        QVERIFY(Registry::setValue("Zelkon", "MainP", "19421696"));
        QCOMPARE(Registry::value("Zelkon", "MainP"), QStringLiteral("19421696"));

        QFile blocker(path(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("ZELKON_REGISTRY", path(QStringLiteral("blocker/reg.ini")).toUtf8());
        QVERIFY(!Registry::setValue("Zelkon", "MainP", "19421696"));
        QVERIFY(Registry::value("Zelkon", "MainP").isNull());
    }
};

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
