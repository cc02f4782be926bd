#include "startup/InstallGroup.h"

#include "ChoiceAnswerer.h"
#include "FreshRegistry.h"
#include "ModalAnswerer.h"
#include "widgets/ZelkonChoise.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(InstallGroupRule)

namespace {

// The rules of the suite's programs, by the name the table uses.
InstallGroupRule rule(const QString &name)
{
    const QStringList both{QStringLiteral("Zelkon"), QStringLiteral("Zelkon-2")};
    if (name == QLatin1String("monitor"))
        return InstallGroup::monitorRule();
    if (name == QLatin1String("configurator"))
        return InstallGroup::configuratorRule();
    InstallGroupRule r;
    if (name == QLatin1String("exact, preferred")) {
        r.names = both;
        r.directory = r.groups = InstallGroupRule::Match::ExactNames;
        r.several = InstallGroupRule::Several::Preferred;
        r.preferred = QStringLiteral("Zelkon-2");
    } else if (name == QLatin1String("leading word, first")) {
        r.directory = InstallGroupRule::Match::LeadingWord;
        r.groups = InstallGroupRule::Match::WordAnywhere;
        r.several = InstallGroupRule::Several::First;
    } else if (name == QLatin1String("word anywhere")) {
        r.directory = r.groups = InstallGroupRule::Match::WordAnywhere;
        r.several = InstallGroupRule::Several::First;
    } else if (name == QLatin1String("numbered answer")) {
        // The choice offers numbers that the program maps to its groups.
        r.names = both;
        r.directory = r.groups = InstallGroupRule::Match::ExactNames;
        r.offered = QStringList{QStringLiteral("1"), QStringLiteral("2")};
        r.answer = [both](const QString &text) {
            const int n = text.toInt();
            return n == 1 || n == 2 ? both.at(n - 1) : QString();
        };
    }
    return r;
}

} // namespace

class TestInstallGroup : public QObject
{
    Q_OBJECT

    FreshRegistry m_registry;
    QTemporaryDir m_dirs;
    QString m_startDir;

private slots:
    void initTestCase() { m_startDir = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(m_startDir); }

    void directoryName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("unix") << "/opt/Zelkon-2"
                              << "Zelkon-2";
        QTest::newRow("windows") << "C:\\Program Files\\Zelkon-2"
                                 << "Zelkon-2";
        QTest::newRow("mixed") << "D:\\tools/x\\Zelkon"
                               << "Zelkon";
        QTest::newRow("root") << "/"
                              << "";
    }
    void directoryName()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(InstallGroup::directoryName(path), name);
    }

    void accountPrefix_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("first installation") << "Zelkon"
                                            << "";
        QTest::newRow("second") << "Zelkon-2"
                                << "zk2_";
        QTest::newRow("several hyphens") << "Zelkon-north-3"
                                         << "zknorth3_";
        QTest::newRow("word twice") << "ZelkonZelkon"
                                    << "";
        QTest::newRow("word inside") << "Old-Zelkon-7"
                                     << "zkOld7_";
    }
    void accountPrefix()
    {
        QFETCH(QString, group);
        QFETCH(QString, prefix);
        QCOMPARE(InstallGroup::accountPrefix(group), prefix);
    }

    // One row per rule and situation: the registry's groups, the working directory's name, the
    // button pressed in the choice ("-": no choice may appear; "": closed without one), the group
    // found and the buttons offered.
    void find_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("offered");
        const QString first = QStringLiteral("[Zelkon]\nLocation=/opt/zelkon\n");
        const QString second = QStringLiteral("[Zelkon-2]\nLocation=/opt/zelkon-2\n");
        const QString both = second + first; // written out of order: the store sorts
        const QStringList pair{"Zelkon", "Zelkon-2"};

        QTest::newRow("monitor: only Zelkon") << "monitor" << first << "work"
                                              << "-"
                                              << "Zelkon" << QStringList();
        QTest::newRow("monitor: only Zelkon-2") << "monitor" << second << "work"
                                                << "-"
                                                << "Zelkon-2" << QStringList();
        QTest::newRow("monitor: started in Zelkon-2") << "monitor" << first << "Zelkon-2"
                                                      << "-"
                                                      << "Zelkon-2" << QStringList();
        QTest::newRow("monitor: started in Zelkon, both") << "monitor" << both << "Zelkon"
                                                          << "-"
                                                          << "Zelkon" << QStringList();
        QTest::newRow("monitor: other groups ignored")
            << "monitor"
            << "[MySQL AB]\nx=1\n[Zelkon-2]\nLocation=/z\n"
            << "zelkon"
            << "-"
            << "Zelkon-2" << QStringList();
        QTest::newRow("monitor: both, second chosen") << "monitor" << both << "work"
                                                      << "Zelkon-2"
                                                      << "Zelkon-2" << pair;
        QTest::newRow("monitor: both, closed") << "monitor" << both << "work"
                                               << ""
                                               << "Zelkon" << pair;
        QTest::newRow("monitor: a third installation is none") << "monitor"
                                                               << "[Zelkon-3]\nx=1\n"
                                                               << "Zelkon-3"
                                                               << "-"
                                                               << "" << QStringList();
        QTest::newRow("monitor: empty registry") << "monitor"
                                                 << ""
                                                 << "work"
                                                 << "-"
                                                 << "" << QStringList();

        QTest::newRow("configurator: leading word") << "configurator" << first << "Zelkon-Test"
                                                    << "-"
                                                    << "Zelkon-Test" << QStringList();
        QTest::newRow("configurator: word not leading") << "configurator" << first << "Old-Zelkon"
                                                        << "-"
                                                        << "Zelkon" << QStringList();
        QTest::newRow("configurator: one group containing the word")
            << "configurator"
            << "[MyZelkonCopy]\nx=1\n[MySQL AB]\nx=1\n"
            << "tools"
            << "-"
            << "MyZelkonCopy" << QStringList();
        QTest::newRow("configurator: two, second chosen") << "configurator" << both << "tools"
                                                          << "Zelkon-2"
                                                          << "Zelkon-2" << pair;
        QTest::newRow("configurator: three, closed")
            << "configurator"
            << "[Zelkon-B]\nx=1\n[Zelkon-A]\nx=1\n" + first << "tools"
            << ""
            << "Zelkon" << QStringList{"Zelkon", "Zelkon-A", "Zelkon-B"};
        QTest::newRow("configurator: word in another case") << "configurator"
                                                            << "[zelkon]\nx=1\n"
                                                            << "tools"
                                                            << "-"
                                                            << "" << QStringList();

        QTest::newRow("exact, preferred: both") << "exact, preferred" << both << "tools"
                                                << "-"
                                                << "Zelkon-2" << QStringList();
        QTest::newRow("exact, preferred: only the other") << "exact, preferred" << first << "tools"
                                                          << "-"
                                                          << "Zelkon" << QStringList();

        QTest::newRow("leading word, first: two groups") << "leading word, first"
                                                         << "[Zelkon-3]\nx=1\n" + second << "tools"
                                                         << "-"
                                                         << "Zelkon-2" << QStringList();
        QTest::newRow("leading word, first: directory")
            << "leading word, first" << both << "Zelkon-9"
            << "-"
            << "Zelkon-9" << QStringList();

        QTest::newRow("word anywhere: directory") << "word anywhere" << first << "Old-Zelkon"
                                                  << "-"
                                                  << "Old-Zelkon" << QStringList();

        QTest::newRow("numbered answer: 2") << "numbered answer" << both << "tools"
                                            << "2"
                                            << "Zelkon-2" << QStringList{"1", "2"};
        QTest::newRow("numbered answer: 1") << "numbered answer" << both << "tools"
                                            << "1"
                                            << "Zelkon" << QStringList{"1", "2"};
        QTest::newRow("numbered answer: closed") << "numbered answer" << both << "tools"
                                                 << ""
                                                 << "" << QStringList{"1", "2"};
    }

    void find()
    {
        QFETCH(QString, rule);
        QFETCH(QString, ini);
        QFETCH(QString, dir);
        QFETCH(QString, button);
        QFETCH(QString, group);
        QFETCH(QStringList, offered);

        QFile file(m_registry.next());
        if (!ini.isEmpty()) {
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(ini.toUtf8());
            file.close();
        }
        const QString path = m_dirs.filePath(dir);
        QVERIFY(QDir().mkpath(path));
        QVERIFY(QDir::setCurrent(path));

        ModalAnswerer boxes;
        ChoiceAnswerer choice(button);
        QWidget parent;
        QCOMPARE(InstallGroup::find(::rule(rule), &parent), group);
        QCOMPARE(choice.answered(), button != QLatin1String("-"));
        QCOMPARE(choice.offered(), offered);
        QVERIFY(!parent.findChild<ZelkonChoise *>());
        QCOMPARE(boxes.seen().size(), 0);
    }

    void missing()
    {
        ModalAnswerer boxes;
        boxes.answerMessageBox(QMessageBox::Ok);
        InstallGroup::reportMissing(nullptr);
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().at(0).title, QStringLiteral("Ошибка"));
        QCOMPARE(boxes.seen().at(0).text, QStringLiteral("Не удалось определить версию Zelkon-а"));
    }
};

QTEST_MAIN(TestInstallGroup)
#include "tst_installgroup.moc"
