#include "MainWindow.h"
#include "platform/Registry.h"
#include "proto/PrototipeFile.h"

#include "ModalAnswerer.h"
#include "StartupCases.h"
#include "StartupFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolBar>
#include <QUdpSocket>
#include <QTest>

#include <memory>

namespace {
const QString password = QStringLiteral("Monitor-pass 7");

// "Текст" for a label, "[Текст]" for a check box, "<a|b>" for a combo box, "|" for a separator.
QStringList toolBarContents(QToolBar *bar)
{
    QStringList out;
    for (QAction *a : bar->actions()) {
        if (a->isSeparator()) {
            out << QStringLiteral("|");
            continue;
        }
        QWidget *w = bar->widgetForAction(a);
        if (auto *check = qobject_cast<QCheckBox *>(w)) {
            out << QLatin1Char('[') + check->text() + QLatin1Char(']');
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            out << QLatin1Char('<') + items.join(QLatin1Char('|')) + QLatin1Char('>');
        } else if (auto *spin = qobject_cast<QSpinBox *>(w)) {
            out << QStringLiteral("spin %1..%2 %3 step %4 = %5")
                       .arg(spin->minimum())
                       .arg(spin->maximum())
                       .arg(spin->suffix())
                       .arg(spin->singleStep())
                       .arg(spin->value());
        } else if (auto *label = qobject_cast<QLabel *>(w)) {
            out << label->text();
        } else {
            out << QStringLiteral("?");
        }
    }
    return out;
}

} // namespace

// The monitor's start-up against a database of its own on the private server: the shared
// sequence with the monitor's values, then the monitor's own steps.
class TestNetwatchStartup : public StartupTestCase
{
    Q_OBJECT
public:
    TestNetwatchStartup() : StartupTestCase(QStringLiteral("netwatch")) {}

    const StartupCases::Program program =
        StartupCases::program<MainWindow>(QStringLiteral("netwatch"), 1u << 0, password, &started);

private:
    template <typename T> static T *child(QWidget &w, const char *name)
    {
        return w.findChild<T *>(QString::fromLatin1(name));
    }

    // The start-up has run to its end once the tool bar holds the map controls.
    static bool started(QWidget &w)
    {
        return !child<QToolBar>(w, "MainToolBar")->actions().isEmpty();
    }

private slots:
    void completeStart()
    {
        const QString login = f->addUser(password, 1u << 0, 3);
        QVERIFY(f->addProgram(QStringLiteral("B_P_0"), QStringLiteral("1"),
                              StartupFixture::protoFile(3, QStringLiteral("РС-46М"))));
        {
            auto w = std::make_unique<MainWindow>();
            w->Set_Login(login);
            w->Set_Password(password);
            w->show();
            ModalAnswerer answerer;
            QTRY_VERIFY(started(*w));
            QCOMPARE(answerer.seen().size(), 0);

            // The map controls, all disabled until a map is open; the view hidden.
            auto *bar = child<QToolBar>(*w, "MainToolBar");
            QCOMPARE(toolBarContents(bar),
                     QStringList({"Карта сети: ", "", "|", "Версия: ", "", "|", "[Фон]", "|",
                                  "Масштаб:", "spin 1..1000 % step 10 = 100", "|", "[Мониторинг]",
                                  "|", "Круг:", "<>", "Элемент радиосети:", "<>",
                                  "Режим отобр.:", "<Все|Только выделенный круг>"}));
            for (QAction *a : bar->actions()) {
                if (a->isSeparator())
                    continue;
                QWidget *control = bar->widgetForAction(a);
                if (control && !qobject_cast<QLabel *>(control))
                    QVERIFY2(!control->isEnabled(), control->metaObject()->className());
            }
            for (auto *combo : bar->findChildren<QComboBox *>())
                QCOMPARE(combo->currentIndex(), 0);
            auto *view = child<QGraphicsView>(*w, "gvMAPViewer");
            QVERIFY(view->isHidden());
            QVERIFY(view->scene());
            QCOMPARE(view->scene()->items().size(), 0);
            auto *table = child<QTableView>(*w, "tableEvent");
            for (int c = 0; c < 4; ++c)
                QCOMPARE(table->columnWidth(c), 200);
            QVERIFY(child<QAction>(*w, "MAP_Open")->isEnabled());

            // The station socket is bound to a free port.
            auto *socket = w->findChild<QUdpSocket *>();
            QVERIFY(socket);
            QCOMPARE(socket->state(), QAbstractSocket::BoundState);
            QVERIFY(socket->localPort() != 0);
            QCOMPARE(Registry::value(QStringLiteral("Zelkon"), QStringLiteral("B_P_0")),
                     QStringLiteral("1"));
            QCOMPARE(f->logRows(), (QStringList{QStringLiteral("none|0| |0x1|0|"),
                                                login + QStringLiteral("|1||0x3|3|")}));

            // Logged in, closing asks first.
            answerer.answerMessageBox(QMessageBox::No);
            child<QAction>(*w, "act_Exit")->trigger();
            QVERIFY(w->isVisible());
            answerer.answerMessageBox(QMessageBox::Yes);
            child<QAction>(*w, "act_Exit")->trigger();
            QVERIFY(!w->isVisible());
            QCOMPARE(answerer.seen().size(), 2);
            QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Подтверждение"));
            QCOMPARE(answerer.seen().at(0).text,
                     QStringLiteral("Вы уверены что желаете закрыть приложение?"));
        }
        QCOMPARE(f->logRows().value(2), login + QStringLiteral("|0| |0x2|0|"));
    }

    void cancelledLoginClosesWithoutAQuestion()
    {
        {
            MainWindow w;
            ModalAnswerer answerer;
            answerer.rejectDialog();
            w.show();
            QTRY_VERIFY(!w.isVisible());
            QCOMPARE(answerer.seen().size(), 1);
            QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Регистрация"));
        }
        QCOMPARE(f->logRows(), (QStringList{QStringLiteral("none|0| |0x1|0|"),
                                            QStringLiteral("none|0| |0x2|0|")}));
    }

    void serverDownKeepsTheWindowResponsive()
    {
        StartupCases::serverDown(*f, program, QStringLiteral("127.0.0.3"), false);
    }

    void expiredPasswordLeavesAnIncompleteStart()
    {
        const QString login = f->addUser(password, 1, 90);
        MainWindow w;
        w.Set_Login(login);
        w.Set_Password(password);
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        answerer.answerMessageBox(QMessageBox::No); // stay, after all
        w.show();
        QVERIFY(answerer.waitHandled(2));
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Ошибка доступа"));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Пароль просрочен."));
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Подтверждение"));
        QTRY_VERIFY(!child<QAction>(w, "MAP_Open")->isEnabled());
        QVERIFY(w.isVisible());
        QVERIFY(!started(w));
        QVERIFY(!child<QAction>(w, "MAP_Close")->isEnabled());
    }

    void acceptedUpdateStartsFreshen() { StartupCases::acceptedUpdateStartsFreshen(*f, program); }
};

QTEST_MAIN(TestNetwatchStartup)
#include "tst_netwatchstartup.moc"
