#include "widgets/ExchangeQuestion.h"

#include "ModalAnswerer.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QTest>

class TestExchangeQuestion : public QObject
{
    Q_OBJECT

    static QString ask()
    {
        return QString::number(ExchangeQuestion::ask(nullptr,
                                                     QStringLiteral("Ошибка snmp сообщения"),
                                                     QStringLiteral("Параметры: [Мощность]"),
                                                     QStringLiteral("Недопустимое значение")),
                               16);
    }

private slots:
    // Each button, and the keys, answer with the code of their standard button.
    void answers_data()
    {
        QTest::addColumn<QString>("press"); // a button's text, or "Enter" / "Escape"
        QTest::addColumn<int>("code");
        QTest::newRow("retry") << "Повторить" << 0x80000;
        QTest::newRow("skip") << "Пропустить" << 0x100000;
        QTest::newRow("skip all") << "Пропустить все" << 0x8000;
        QTest::newRow("abort") << "Прервать" << 0x40000;
        QTest::newRow("Enter answers the default") << "Enter" << 0x80000;
        QTest::newRow("Escape answers abort") << "Escape" << 0x40000;
    }
    void answers()
    {
        QFETCH(QString, press);
        QFETCH(int, code);
        ModalAnswerer answerer;
        QStringList texts;
        QString defaultText;
        answerer.answerWith([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY(box);
            for (QAbstractButton *b : box->buttons())
                texts << b->text();
            defaultText = box->defaultButton()->text();
            if (press == QLatin1String("Enter"))
                QTest::keyClick(box, Qt::Key_Return);
            else if (press == QLatin1String("Escape"))
                QTest::keyClick(box, Qt::Key_Escape);
            else
                for (QAbstractButton *b : box->buttons())
                    if (b->text() == press)
                        b->click();
        });
        QCOMPARE(ask(), QString::number(code, 16));
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Ошибка snmp сообщения"));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Параметры: [Мощность]"));
        QCOMPARE(answerer.seen().at(0).informative, QStringLiteral("Недопустимое значение"));
        texts.sort();
        QCOMPARE(texts, QStringList({"Повторить", "Прервать", "Пропустить", "Пропустить все"}));
        QCOMPARE(defaultText, QStringLiteral("Повторить"));
    }

    // Asked without a modal loop: the caller's loop and timers go on while the box is open, and
    // the answer arrives once.
    void askLater()
    {
        QWidget window;
        window.show();
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(5);
        QList<int> answers;
        QPointer<QMessageBox> box = ExchangeQuestion::askLater(
            &window, QStringLiteral("Ошибка"), QStringLiteral("Параметры: [A]"), QString(),
            [&answers](int code) { answers << code; });
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->parentWidget(), &window);
        QTRY_VERIFY(ticks > 5);
        QVERIFY(answers.isEmpty());
        box->button(QMessageBox::YesToAll)->click();
        QTRY_VERIFY(!box);
        QCOMPARE(answers, QList<int>{ExchangeQuestion::SkipAll});
    }

    void askLaterEscape()
    {
        QWidget window;
        window.show();
        QList<int> answers;
        QPointer<QMessageBox> box =
            ExchangeQuestion::askLater(&window, QStringLiteral("Ошибка"), QString(), QString(),
                                       [&answers](int code) { answers << code; });
        QTRY_VERIFY(box && box->isVisible());
        QTest::keyClick(box, Qt::Key_Escape);
        QTRY_VERIFY(!box);
        QCOMPARE(answers, QList<int>{ExchangeQuestion::Abort});
    }

    // The window ends before the operator answered: nothing is called and the box goes with it.
    void windowEndsFirst()
    {
        auto *window = new QWidget;
        window->show();
        int calls = 0;
        QPointer<QMessageBox> box = ExchangeQuestion::askLater(
            window, QStringLiteral("Ошибка"), QString(), QString(), [&calls](int) { ++calls; });
        QTRY_VERIFY(box && box->isVisible());
        delete window;
        QVERIFY(!box);
        QCoreApplication::processEvents();
        QCOMPARE(calls, 0);
    }
};

QTEST_MAIN(TestExchangeQuestion)
#include "tst_exchangequestion.moc"
