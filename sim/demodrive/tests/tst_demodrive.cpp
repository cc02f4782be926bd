// The demo's driver (sim/demodrive) plays its steps in a window of the test's own: a context
// menu's entry is chosen, and a menu that lacks it or never opens ends the play with a line
// that says so instead of leaving the program inside the menu.

#include "DemoDrive.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

class TestDemoDrive : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The driver's log so far, line by line.
    static QStringList lines(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void menuStep_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("end");
        QTest::newRow("entry of the menu")
            << "menu stations Параметры станции" << "Параметры станции" << "done";
        QTest::newRow("entry the menu lacks")
            << "menu stations Нет такого" << ""
            << "failed: step 1 (menu stations Нет такого): the menu has no entry \"Нет такого\", "
               "only \"Исключить из мониторинга\", \"Параметры станции\"";
        QTest::newRow("widget without a menu")
            << "menu plain Параметры станции" << ""
            << "failed: step 1 (menu plain Параметры станции) did not happen within 1 s";
    }

    void menuStep()
    {
        QFETCH(QString, step);
        QFETCH(QString, chosen);
        QFETCH(QString, end);
        QWidget window;
        auto *stations = new QListWidget(&window);
        stations->setObjectName(QStringLiteral("stations"));
        stations->addItem(QStringLiteral("Ст. Берёзовка"));
        stations->setContextMenuPolicy(Qt::CustomContextMenu);
        QString picked;
        bool menuShown = false;
        connect(stations, &QWidget::customContextMenuRequested, stations, [&](const QPoint &at) {
            QMenu menu;
            menu.addAction(QStringLiteral("Исключить из мониторинга"));
            menu.addSeparator();
            menu.addAction(QStringLiteral("Параметры станции"));
            menuShown = true;
            if (QAction *a = menu.exec(stations->viewport()->mapToGlobal(at)))
                picked = a->text();
        });
        auto *plain = new QWidget(&window);
        plain->setObjectName(QStringLiteral("plain"));
        plain->setGeometry(0, 200, 100, 100);
        window.resize(300, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QString log = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        qputenv("ZELKON_DEMO_DRIVE_LOG", log.toUtf8());
        qputenv("ZELKON_DEMO_DRIVE_WAIT", "1");
        DemoDriver driver(step);
        // The driver ends its play within its step's time, done or failed.
        QTRY_VERIFY_WITH_TIMEOUT(!lines(log).isEmpty() &&
                                     (lines(log).last() == QLatin1String("done") ||
                                      lines(log).last().startsWith(QLatin1String("failed"))),
                                 60000);
        QCOMPARE(lines(log).last(), end);
        QCOMPARE(picked, chosen);
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(menuShown, step.contains(QLatin1String("stations")));
    }
};

QTEST_MAIN(TestDemoDrive)
#include "tst_demodrive.moc"
