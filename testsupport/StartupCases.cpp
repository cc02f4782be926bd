#include "StartupCases.h"

#include "ModalAnswerer.h"

#include "platform/Registry.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace StartupCases {

namespace {
const QString group = QStringLiteral("Zelkon");

QString row(const QString &user, const char *rest)
{
    return user + QLatin1Char('|') + QString::fromUtf8(rest);
}
} // namespace

std::function<void(QWidget *)> loginTyper(const QString &title, const QString &accept,
                                          const QStringList &buttons, const QString &login,
                                          const QString &pass)
{
    return [=](QWidget *dialog) {
        QCOMPARE(dialog->windowTitle(), title);
        const QList<QLineEdit *> edits = dialog->findChildren<QLineEdit *>();
        QCOMPARE(edits.size(), 2);
        edits[0]->setText(login);
        edits[1]->setText(pass);
        QStringList texts;
        QPushButton *button = nullptr;
        for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
            texts << b->text();
            if (b->text() == accept)
                button = b;
        }
        if (!buttons.isEmpty()) {
            texts.sort();
            QStringList sorted = buttons;
            sorted.sort();
            QCOMPARE(texts, sorted);
        }
        QVERIFY(button);
        button->click();
    };
}

void refusedStartRows(const QString &emptyLoginTitle, bool serverRefusals, const char *missingRight,
                      uint rights, const char *otherMissingRight, uint otherRights)
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<uint>("rights"); // "no right": the user's rights
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("middle");
    QTest::newRow("empty login") << "empty" << 0u << emptyLoginTitle << "Ошибка воода логина."
                                 << QStringList{"none|1||0x3|1|"};
    if (serverRefusals) {
        QTest::newRow("wrong password in the dialog")
            << "dialog wrong" << 0u << "Регистрация"
            << "Ошибка соединения: " << QStringList{"L|1||0x3|2|"};
        QTest::newRow("wrong password on the command line")
            << "wrong" << 0u << "Регистрация"
            << "Ошибка соединения: " << QStringList{"L|1||0x3|2|"};
        QTest::newRow("unknown user") << "unknown" << 0u << "Регистрация"
                                      << "Ошибка соединения: " << QStringList{"L|1||0x3|2|"};
        QTest::newRow("no rvsusers row") << "no row" << 0u << "Ошибка идентификации"
                                         << "Пользователь не найден" << QStringList{"L|1||0x3|3|"};
    }
    const auto missing = [](const char *name, uint rights) {
        QTest::newRow(name) << "no right" << rights << "Доступ к ПО"
                            << "Отсутствует доступ к данной программе"
                            << QStringList{"L|1||0x3|3|"};
    };
    missing(missingRight, rights);
    if (otherMissingRight)
        missing(otherMissingRight, otherRights);
}

void refusedStart(StartupFixture &f, const Program &p)
{
    QFETCH(QString, how);
    QFETCH(uint, rights);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QStringList, middle);
    QString login;
    QString pass = p.password;
    if (how == QLatin1String("no row"))
        login = f.addUser(p.password, p.right, 3, false);
    else if (how == QLatin1String("no right"))
        login = f.addUser(p.password, rights, 3);
    else if (how == QLatin1String("unknown"))
        login = QStringLiteral("nobodyhere1");
    else
        login = f.addUser(p.password, p.right, 3);
    if (how.contains(QLatin1String("wrong")))
        pass = QStringLiteral("not the password");
    const bool dialog = how == QLatin1String("empty") || how == QLatin1String("dialog wrong");

    {
        const std::unique_ptr<QWidget> w = p.make();
        ModalAnswerer answerer;
        if (dialog)
            answerer.answerWith(
                p.typeLogin(how == QLatin1String("empty") ? QString() : login, pass));
        else
            p.logIn(*w, login, pass);
        answerer.answerMessageBox(QMessageBox::Ok);
        w->show();
        QTRY_VERIFY(!w->isVisible());
        const QList<ModalAnswerer::Seen> seen = answerer.seen();
        QCOMPARE(seen.size(), dialog ? 2 : 1);
        const ModalAnswerer::Seen &box = seen.last();
        QCOMPARE(box.title, title);
        if (text.endsWith(QLatin1Char(' '))) {
            QVERIFY2(box.text.startsWith(text), qPrintable(box.text));
            QVERIFY2(box.text.size() > text.size(), "the server's own words follow");
        } else {
            QCOMPARE(box.text, text);
        }
        QVERIFY(!p.started(*w));
    }
    QStringList expected{row("none", "0| |0x1|0|")};
    for (QString r : middle)
        expected << r.replace(QLatin1String("L|"), login + QLatin1Char('|'));
    const QString endUser = how == QLatin1String("empty") ? QStringLiteral("none") : login;
    expected << row(endUser, "0| |0x2|0|");
    QCOMPARE(f.logRows(), expected);
}

void rootStarts(StartupFixture &f, const Program &p)
{
    {
        const std::unique_ptr<QWidget> w = p.make();
        p.logIn(*w, QStringLiteral("root"), TestDatabase::rootPassword());
        ModalAnswerer answerer;
        w->show();
        QTRY_VERIFY(p.started(*w));
        QCOMPARE(answerer.seen().size(), 0);
        if (p.hasRight)
            QVERIFY(!p.hasRight(*w));
    }
    QCOMPARE(f.logRows(), (QStringList{row("none", "0| |0x1|0|"), row("root", "1||0x3|3|"),
                                       row("root", "0| |0x2|0|")}));
}

void passwordAgeColumns()
{
    QTest::addColumn<int>("lifetime");
    QTest::addColumn<int>("age");
    QTest::addColumn<int>("left");
}

void passwordAge(StartupFixture &f, const Program &p)
{
    QFETCH(int, lifetime);
    QFETCH(int, age);
    QFETCH(int, left);
    if (lifetime >= 0)
        Registry::setValue(group, QStringLiteral("MainP"),
                           QString::number(uint(lifetime << 8) | p.mainPBits));
    const QString login = f.addUser(p.password, p.right, age);
    const std::unique_ptr<QWidget> w = p.make();
    p.logIn(*w, login, p.password);
    ModalAnswerer answerer;
    answerer.answerMessageBox(QMessageBox::Ok);
    w->show();
    if (left >= 0) {
        QTRY_VERIFY(p.started(*w));
        QCOMPARE(answerer.seen().size(), left > 0 ? 1 : 0);
        if (left > 0) {
            QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Предупреждение"));
            QCOMPARE(answerer.seen().at(0).text,
                     QStringLiteral("Срок действия пароля истекает через %1 дней. "
                                    "Рекомендуется сменить пароль.")
                         .arg(left));
        }
    } else {
        QTRY_VERIFY(!w->isVisible());
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Ошибка доступа"));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Пароль просрочен."));
        QVERIFY(!p.started(*w));
    }
}

void serverDownColumns()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("hostpick");
}

void serverDownRows()
{
    serverDownColumns();
    QTest::newRow("declined") << "127.0.0.3" << false;
    QTest::newRow("address unset, declined") << "0.0.0.0" << false;
    QTest::newRow("hostpick finds the server") << "127.0.0.3" << true;
}

void serverDown(StartupFixture &f, const Program &p)
{
    QFETCH(QString, address);
    QFETCH(bool, hostpick);
    serverDown(f, p, address, hostpick);
}

void serverDown(StartupFixture &f, const Program &p, const QString &address, bool hostpick)
{
    // Nothing listens on 127.0.0.3: the probe is refused. 0.0.0.0 is an address never set.
    Registry::setValue(group, QStringLiteral("iphost"), address);
    const QString login = f.addUser(p.password, p.right, 3);
    if (hostpick)
        QVERIFY(f.writeScript(QStringLiteral("hostpick"),
                              "sed -i 's/^iphost=.*/iphost=127.0.0.1/' \"$ZELKON_REGISTRY\"\n"));
    {
        const std::unique_ptr<QWidget> w = p.make();
        p.logIn(*w, login, p.password);
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(5);
        ModalAnswerer answerer;
        int ticksWhileAsked = -1;
        answerer.answerWith([&](QWidget *box) {
            const int before = ticks;
            QTRY_VERIFY(ticks > before + 3); // the question waits, the loop goes on
            ticksWhileAsked = ticks - before;
            qobject_cast<QMessageBox *>(box)
                ->button(hostpick ? QMessageBox::Yes : QMessageBox::No)
                ->click();
        });
        w->show();
        if (hostpick) {
            QTRY_VERIFY(p.started(*w));
            QCOMPARE(f.logRows().size(), 2); // the start and the login; the end comes later
        } else {
            QTRY_VERIFY(!w->isVisible());
        }
        QVERIFY(ticksWhileAsked > 3);
        if (p.serverAnswered) {
            p.serverAnswered(*w, hostpick);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral(" "));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Связь с сервером не установлена."));
        QCOMPARE(answerer.seen().at(0).informative, QStringLiteral("Изменить IP адрес сервера?"));
    }
    if (hostpick)
        QCOMPARE(f.logRows().size(), 3);
    else
        QCOMPARE(f.logRows(), QStringList()); // neither a start nor an end
}

void acceptedUpdateStartsFreshen(StartupFixture &f, const Program &p)
{
    Registry::setValue(group, p.name, QStringLiteral("1.0"));
    QVERIFY(f.addProgram(p.name, QStringLiteral("1.1"), "exe"));
    QVERIFY(f.writeFreshenStub());
    const QString login = f.addUser(p.password, p.right, 3);
    const std::unique_ptr<QWidget> w = p.make();
    p.logIn(*w, login, p.password);
    w->show();
    QApplication::setActiveWindow(w.get());
    QTRY_VERIFY(p.started(*w));
    QVERIFY(StartupFixture::acceptUpdateOffer());
    QTRY_COMPARE(f.readFile(QStringLiteral("freshen.args")),
                 (login + QLatin1Char('\n') + p.password + QLatin1Char('\n')).toUtf8());
    QVERIFY(w->isVisible());
}

} // namespace StartupCases
