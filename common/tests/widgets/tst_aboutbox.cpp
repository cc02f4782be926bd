#include "widgets/AboutBox.h"

#include "platform/Registry.h"

#include "FreshRegistry.h"
#include "ModalAnswerer.h"

#include <QWidget>
#include <QTest>

// The About texts of the suite's programs as their operators read them, written out by hand.
class TestAboutBox : public QObject
{
    Q_OBJECT
private slots:
    void texts_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("text");
        QTest::newRow("monitor")
            << AboutBox::titledLines(QStringLiteral("Zelkon-Мониторинг"),
                                     QStringLiteral("Программа мониторинга объектов радиосети"))
            << QStringLiteral("\n \n\"Zelkon-Мониторинг\" \n \nПрограмма мониторинга объектов "
                              "радиосети \n \n\nВерсия сборки: S 2.4\nВерсия ПО: 1.0.9");
        QTest::newRow("configurator")
            << QStringList{QStringLiteral("АО \"Тарвел\" "),
                           QStringLiteral(" "),
                           QStringLiteral("\"Zelkon-Конфигуратор\" "),
                           QStringLiteral(" "),
                           QStringLiteral("Программа конфигурирования "),
                           QStringLiteral("объектов радиосети "),
                           QStringLiteral(" ")}
            << QStringLiteral("АО \"Тарвел\" \n \n\"Zelkon-Конфигуратор\" \n \nПрограмма "
                              "конфигурирования \nобъектов радиосети \n \nВерсия сборки: S 2.4"
                              "\nВерсия ПО: 1.0.9");
    }
    void texts()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, text);
        QCOMPARE(AboutBox::text(lines, QStringLiteral("S 2.4"), QStringLiteral("1.0.9")), text);

        QWidget window;
        ModalAnswerer answerer;
        AboutBox::show(&window, lines, QStringLiteral("S 2.4"), QStringLiteral("1.0.9"));
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral(" "));
        QCOMPARE(answerer.seen().at(0).text, text);
    }

    // The build text tells the server machine from a workstation by the server address alone.
    void buildText_data()
    {
        QTest::addColumn<QString>("build"); // "<absent>": no value
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("text");
        QTest::newRow("server machine") << "7.1" << "localhost" << "S 7.1";
        QTest::newRow("workstation") << "7.1" << "10.0.0.5" << "C 7.1";
        QTest::newRow("letter case counts") << "7.1" << "LocalHost" << "C 7.1";
        QTest::newRow("empty build") << "" << "localhost" << "S ";
        QTest::newRow("no build") << "<absent>" << "localhost" << "-";
    }

    void buildText()
    {
        QFETCH(QString, build);
        QFETCH(QString, server);
        QFETCH(QString, text);
        FreshRegistry registry;
        registry.next();
        if (build != QLatin1String("<absent>"))
            QVERIFY(Registry::setValue(QStringLiteral("Zelkon-2"), QStringLiteral("Build"), build));
        QCOMPARE(AboutBox::buildText(QStringLiteral("Zelkon-2"), server), text);
    }
};

QTEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
