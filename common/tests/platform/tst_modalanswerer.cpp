#include "ModalAnswerer.h"

#include <QInputDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>

class TestModalAnswerer : public QObject
{
    Q_OBJECT
private slots:
    void answersMessageBoxesInOrder()
    {
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::No);
        answerer.answerMessageBoxText(QStringLiteral("Повторить"));
        QWidget parent;
        QCOMPARE(QMessageBox::question(&parent, "Подтверждение", "Закрыть?",
                                       QMessageBox::Yes | QMessageBox::No),
                 QMessageBox::No);
        QMessageBox box(QMessageBox::Warning, "Ошибка", "Нет ответа", QMessageBox::NoButton, &parent);
        QPushButton *retry = box.addButton(QStringLiteral("Повторить"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Прервать"), QMessageBox::RejectRole);
        box.exec();
        QCOMPARE(box.clickedButton(), retry);
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Подтверждение"));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Закрыть?"));
        QCOMPARE(answerer.seen().at(1).answer, QStringLiteral("Повторить"));
    }

    void boxOpenedFromAnAnswerIsAnsweredToo()
    {
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Yes);
        answerer.answerMessageBox(QMessageBox::Ok);
        QMessageBox outer(QMessageBox::Question, "a", "outer", QMessageBox::Yes | QMessageBox::No);
        connect(outer.button(QMessageBox::Yes), &QPushButton::clicked, [] {
            QMessageBox::information(nullptr, "b", "inner");
        });
        QCOMPARE(outer.exec(), int(QMessageBox::Yes));
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(1).text, QStringLiteral("inner"));
    }

    void unexpectedWindowIsClosedAndRecorded()
    {
        ModalAnswerer answerer;
        QMessageBox::warning(nullptr, "лог", "Ошибка соединения: x");
        QInputDialog::getText(nullptr, "Ввод", "Имя");
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("лог"));
        QCOMPARE(answerer.seen().at(1).className, QStringLiteral("QInputDialog"));
    }

    // An unanswered box gets the operator's Escape, never its default button.
    void unexpectedBoxGetsEscapeNotDefault_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<int>("expected");
        QTest::newRow("yes/no, default yes") << int(QMessageBox::Yes | QMessageBox::No)
                                              << int(QMessageBox::Yes) << int(QMessageBox::No);
        QTest::newRow("ok/cancel, default ok") << int(QMessageBox::Ok | QMessageBox::Cancel)
                                                << int(QMessageBox::Ok) << int(QMessageBox::Cancel);
        QTest::newRow("ok alone") << int(QMessageBox::Ok) << int(QMessageBox::Ok)
                                  << int(QMessageBox::Ok);
    }
    void unexpectedBoxGetsEscapeNotDefault()
    {
        QFETCH(int, buttons);
        QFETCH(int, defaultButton);
        QFETCH(int, expected);
        ModalAnswerer answerer;
        const int got = QMessageBox::question(nullptr, "Связь", "Повторить?",
                                              QMessageBox::StandardButtons(buttons),
                                              QMessageBox::StandardButton(defaultButton));
        QCOMPARE(got, expected);
        QCOMPARE(answerer.seen().size(), 1);
    }

    void picksAMenuAction()
    {
        ModalAnswerer answerer;
        answerer.pickMenuAction(QStringLiteral("Исключить из мониторинга"));
        QMenu menu;
        menu.addAction(QStringLiteral("Конфигуратор"));
        menu.addSeparator();
        QAction *exclude = menu.addAction(QStringLiteral("Исключить из мониторинга"));
        QCOMPARE(menu.exec(QPoint(10, 10)), exclude);
        QCOMPARE(answerer.seen().at(0).text,
                 QStringLiteral("Конфигуратор|Исключить из мониторинга"));

        answerer.dismissMenu();
        QCOMPARE(menu.exec(QPoint(10, 10)), static_cast<QAction *>(nullptr));
    }

    void dialogHandledByAFunction()
    {
        ModalAnswerer answerer;
        answerer.answerWith([](QWidget *w) {
            auto *d = qobject_cast<QInputDialog *>(w);
            QVERIFY(d);
            d->setTextValue(QStringLiteral("оператор"));
            d->accept();
        });
        bool ok = false;
        QCOMPARE(QInputDialog::getText(nullptr, "Ввод", "Имя", QLineEdit::Normal, QString(), &ok),
                 QStringLiteral("оператор"));
        QVERIFY(ok);
    }
};

QTEST_MAIN(TestModalAnswerer)
#include "tst_modalanswerer.moc"
