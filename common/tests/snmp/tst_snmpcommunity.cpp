#include "snmp/SnmpCommunity.h"

#include "FreshRegistry.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestSnmpCommunity : public QObject
{
    Q_OBJECT

    FreshRegistry m_registry;

private slots:
    // The registry ("none": no file; "folder": a path that cannot be read as a file), the group
    // the program reads ("": a program without a group of its own) and the community it uses.
    void read_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("community");
        QTest::newRow("set in the program's group")
            << "[Zelkon]\nSnmpCommunity=north\n[Zelkon-2]\nSnmpCommunity=south\n"
            << "Zelkon-2"
            << "south";
        QTest::newRow("absent in the program's group")
            << "[Zelkon]\nSnmpCommunity=north\n[Zelkon-2]\nLocation=/opt\n"
            << "Zelkon-2"
            << "kestrel";
        QTest::newRow("no group of its own reads Zelkon")
            << "[Zelkon]\nSnmpCommunity=north\n[Zelkon-2]\nSnmpCommunity=south\n"
            << ""
            << "north";
        QTest::newRow("empty value") << "[Zelkon]\nSnmpCommunity=\n"
                                     << "Zelkon"
                                     << "kestrel";
        QTest::newRow("value names are case-sensitive") << "[Zelkon]\nsnmpcommunity=north\n"
                                                        << "Zelkon"
                                                        << "kestrel";
        QTest::newRow("no registry file") << "none"
                                          << "Zelkon"
                                          << "kestrel";
        QTest::newRow("registry cannot be read") << "folder"
                                                 << ""
                                                 << "kestrel";
    }
    void read()
    {
        QFETCH(QString, ini);
        QFETCH(QString, group);
        QFETCH(QString, community);
        const QString path = m_registry.next();
        if (ini == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (ini != QLatin1String("none")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(ini.toUtf8());
        }
        QCOMPARE(SnmpCommunity::read(group), community);
    }
};

QTEST_GUILESS_MAIN(TestSnmpCommunity)
#include "tst_snmpcommunity.moc"
