#include "CommandLine.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"

#include "StartupFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The rows the window writes itself: the end of a configurator form and the end of the program.
class TestStationSetupLog : public StartupTestCase
{
    Q_OBJECT
public:
    TestStationSetupLog() : StartupTestCase(QStringLiteral("stationsetuplog")) {}

private slots:
    // Closing a form gives the selection back and logs it with the address shown; only a
    // station from the command line ends the program with its form.
    void closeForm_data()
    {
        QTest::addColumn<QList<QByteArray>>("args");
        QTest::addColumn<bool>("ends");
        QTest::newRow("chosen by the operator") << QList<QByteArray>{"ivanov1", "pw"} << false;
        QTest::newRow("from the command line, type 0")
            << QList<QByteArray>{"ivanov1", "pw", "10.0.0.8", "0"} << false;
        QTest::newRow("from the command line")
            << QList<QByteArray>{"ivanov1", "pw", "10.0.0.8", "4"} << true;
    }
    void closeForm()
    {
        QFETCH(QList<QByteArray>, args);
        QFETCH(bool, ends);
        MainWindow w;
        CommandLine::apply(w, args);
        MainWindowTestAccess a(w);
        a.makeLogger();
        a.setNoEndEvent(true);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QWidget form;
        form.show();
        a.setConfigForm(&form);
        auto *ip = w.findChild<QLineEdit *>(QStringLiteral("edtIP"));
        auto *open = w.findChild<QPushButton *>(QStringLiteral("btnOpen"));
        ip->setText(QStringLiteral("10.0.0.8"));
        ip->setEnabled(false);
        open->setEnabled(false);

        w.Close_Config_Form();
        QVERIFY(ip->isEnabled());
        QVERIFY(open->isEnabled());
        QVERIFY(!form.isVisible());
        QCOMPARE(w.isVisible(), !ends);
        QCOMPARE(f->logRows(),
                 QStringList{QStringLiteral("none|1|") + ip->text() + QStringLiteral("|0x202|0|")});
        QVERIFY(ip->text().startsWith(QStringLiteral("10.")));
    }

    void endEvent_data()
    {
        QTest::addColumn<bool>("noEndEvent");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("logged") << false << QStringList{"none|0| |0x2|0|"};
        QTest::newRow("start abandoned") << true << QStringList();
    }
    void endEvent()
    {
        QFETCH(bool, noEndEvent);
        QFETCH(QStringList, rows);
        {
            MainWindow w;
            MainWindowTestAccess a(w);
            a.makeLogger();
            a.setNoEndEvent(noEndEvent);
        }
        QCOMPARE(f->logRows(), rows);
    }
};

QTEST_MAIN(TestStationSetupLog)
#include "tst_stationsetuplog.moc"
