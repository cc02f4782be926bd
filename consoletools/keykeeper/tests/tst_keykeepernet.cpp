#include "ConsoleDevice.h"
#include "KeykeeperTestData.h"
#include "ConsoleSimulator.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "NetworkNamespace.h"
#include "PassWind.h"
#include "PasswordBlock.h"
#include "PrivateServer.h"
#include "TestDatabase.h"
#include "eventlog/EventLogger.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QTest>
#include <cstring>
#include <memory>

using KeykeeperTest::blockRecords;
using KeykeeperTest::child;

namespace {

QByteArray consoleRecords()
{
    return KeykeeperTest::consoleRecords(QStringLiteral("Диспетчер"), 2);
}

const QHostAddress kOurs(QStringLiteral("10.79.0.1"));
const QHostAddress kConsole(QStringLiteral("10.79.0.2"));
const QHostAddress kOther(QStringLiteral("10.79.0.3"));

const QList<int> kPassword{2, 8, 14, 40};

QByteArray codesOf(const QList<int> &keys)
{
    QByteArray codes;
    for (const int key : keys)
        codes += char(PassWind::keyCode(key, 0));
    return codes;
}

void typeKeys(QWidget *keyboard, const QList<int> &keys)
{
    for (const int key : keys)
        QTest::mouseClick(keyboard, Qt::LeftButton, Qt::NoModifier,
                          PassWind::keyRect(key).center());
}

// Types `keys` and Enter on the next on-screen keyboard.
void answerKeyboard(ModalAnswerer &answerer, const QList<int> &keys,
                    std::function<void()> beforeEnter = {})
{
    answerer.answerWith([keys, beforeEnter](QWidget *keyboard) {
        typeKeys(keyboard, keys);
        if (beforeEnter)
            beforeEnter();
        typeKeys(keyboard, {PassWind::kEnter});
    });
}

// Picks button `button` of the user choice (its caption into *offered, if given), then types
// `keys` and Enter on the keyboard.
void answerLogin(ModalAnswerer &answerer, int button, const QList<int> &keys,
                 std::function<void()> beforeEnter = {}, QString *offered = nullptr)
{
    answerer.answerWith([button, offered](QWidget *choice) {
        auto *b = choice->findChild<QPushButton *>(QStringLiteral("pushButton_%1").arg(button));
        if (offered)
            *offered = b->text();
        b->click();
    });
    answerKeyboard(answerer, keys, beforeEnter);
}

const QString kDamaged = QStringLiteral("Ошибка! Данные повреждены при передаче.");

} // namespace

// keykeeper's block over UDP against the simulated console in the device namespace.
class TestKeykeeperNet : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    PrivateServer m_server;
    std::unique_ptr<TestDatabase> m_db;
    ConsoleDevice *m_console = nullptr;

    MainWindow *window()
    {
        auto *w = new MainWindow;
        w->Set_User_Name(QStringLiteral("petrov"));
        child<QLineEdit>(*w, "RemoteIPEdit")->setText(kConsole.toString());
        w->show();
        return w;
    }

    QStringList rows()
    {
        // Rows go through the event log's writer, which does not keep the window waiting.
        EventLogger::Wait_Written(30000);
        QSqlQuery q(m_db->root());
        QStringList out;
        if (!q.exec(QStringLiteral("select num_event, value_event, deskribe, id_obj, user "
                                   "from log_work order by idlog_work")))
            return {q.lastError().text()};
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(q.value(0).toInt(), 0, 16)
                       .arg(q.value(1).toInt())
                       .arg(q.value(2).toString(), q.value(3).toString(), q.value(4).toString());
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QString error;
        QVERIFY2(m_server.start(&error) && m_server.use(&error), qPrintable(error));
        m_db = std::make_unique<TestDatabase>(QStringLiteral("kknet"));
        QVERIFY2(m_db->create(&error) && m_db->grantLogger(&error), qPrintable(error));
        m_db->writeRegistry();
    }

    void cleanupTestCase() { m_db.reset(); }

    void init()
    {
        PasswordBlock::instance().wipe();
        m_console = new ConsoleDevice(this);
        m_console->passwordRecords = consoleRecords();
        m_console->users[3].name = QStringLiteral("Сидоров");
        m_console->setPassword(3, codesOf(kPassword));
        QString error;
        const qintptr fd = NetworkNamespace::deviceUdpSocket(kConsole, ConsoleDevice::kPort,
                                                             &error);
        QVERIFY2(fd >= 0 && m_console->adoptUdp(fd, &error), qPrintable(error));
        // A row the case before handed to the writer lands before the clearing, not among ours.
        EventLogger::Wait_Written(30000);
        QSqlQuery(m_db->root()).exec(QStringLiteral("delete from log_work"));
    }

    void cleanup()
    {
        delete m_console;
        m_console = nullptr;
    }

    // F8, F9, the choice and the password, FA with the proof the console checks, FB unmasked:
    // the names shown. A refused password or a changed byte change nothing.
    void read_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("box");
        QTest::newRow("accepted") << 0 << "Пароли успешно считаны из ПС.";
        QTest::newRow("wrong password") << 1
                                        << "Ошибка! Неверный пароль\nили повреждены данные при "
                                           "передаче.";
        QTest::newRow("refused") << 2
                                 << "Ошибка! Неверный пароль\nили повреждены данные при "
                                    "передаче.";
        QTest::newRow("a changed masked byte") << 3 << kDamaged;
    }
    void read()
    {
        QFETCH(int, fault);
        QFETCH(QString, box);
        m_console->refusePassword = fault == 2;
        m_console->flipMaskedByte = fault == 3;
        QScopedPointer<MainWindow> w(window());
        QTRY_VERIFY(w->eventLogger());
        ModalAnswerer answerer;
        answerLogin(answerer, 4, fault == 1 ? QList<int>{2, 8} : kPassword);
        answerer.answerMessageBox(QMessageBox::Ok);
        child<QPushButton>(*w, "NetReadButton")->click();
        QVERIFY(answerer.waitHandled(3, 20000));
        QCOMPARE(answerer.seen().at(2).text, box);
        const QList<ConsoleDevice::Received> got = m_console->received();
        QCOMPARE(got.size(), 2);
        QCOMPARE(got[0].payload.toHex(), QByteArray("f8000000"));
        QCOMPARE(got[1].payload.size(), 36);
        QCOMPARE(got[1].payload.left(4).toHex(), QByteArray("fa000300"));
        QCOMPARE(got[1].port, ConsoleDevice::kPort);
        if (fault == 0) {
            QCOMPARE(blockRecords().toHex(), consoleRecords().toHex());
            QCOMPARE(child<QLineEdit>(*w, "lineEdit_3")->text(), QStringLiteral("Диспетчер 3"));
            QCOMPARE(child<QLabel>(*w, "StatusNetInfo")->text(), QStringLiteral("Чтение завершено"));
        } else {
            QCOMPARE(blockRecords(), QByteArray(704, '\0'));
            QCOMPARE(child<QLabel>(*w, "StatusNetInfo")->text(), QStringLiteral("Ошибка!"));
        }
        QCOMPARE(rows(), QStringList());
    }

    // FC, unmasked and checked by the console; the row comes with its FD, not before.
    void write()
    {
        std::memset(PasswordBlock::instance().bytes() + 64 * 5, 0x5C, 48);
        QScopedPointer<MainWindow> w(window());
        QTRY_VERIFY(w->eventLogger());
        child<QLineEdit>(*w, "lineEdit_5")->setText(QStringLiteral("Новиков"));
        ModalAnswerer answerer;
        answerLogin(answerer, 4, kPassword, [this] { m_console->silent = true; });
        answerer.answerMessageBox(QMessageBox::Ok);
        child<QPushButton>(*w, "NetWriteButton")->click();
        QVERIFY(m_console->waitReceived(2));
        QCOMPARE(m_console->received().at(1).payload.size(), 740);
        QCOMPARE(m_console->received().at(1).payload.left(4).toHex(), QByteArray("fc000300"));
        QCOMPARE(rows(), QStringList());
        m_console->silent = false;
        QVERIFY(answerer.waitHandled(3, 20000));
        QCOMPARE(answerer.seen().at(2).text, QStringLiteral("Пароли успешно записаны."));
        QCOMPARE(m_console->passwordRecords.toHex(), blockRecords().toHex());
        QCOMPARE(m_console->passwordRecords.mid(4 * 64 + 48, 16),
                 ConsoleSimulator::toCp866(QStringLiteral("Новиков")).leftJustified(16, '\0'));
        QCOMPARE(rows(), QStringList{"208 2 Конфигурация установлена 10.79.0.2 petrov"});
    }

    // A password changed in keykeeper and written is the console's from then on: the next
    // login offers the new name and takes the new password, and the old one is refused.
    void changedPasswordLogsIn()
    {
        const QList<int> newPassword{5, 9, 12, 20, 33};
        m_console->setUser(3, QStringLiteral("Сидоров"), codesOf(kPassword));
        QScopedPointer<MainWindow> w(window());
        QTRY_VERIFY(w->eventLogger());
        ModalAnswerer answerer;
        answerLogin(answerer, 4, kPassword);
        answerer.answerMessageBox(QMessageBox::Ok);
        child<QPushButton>(*w, "NetReadButton")->click();
        QVERIFY(answerer.waitHandled(3, 20000));
        QCOMPARE(answerer.seen().at(2).text, QStringLiteral("Пароли успешно считаны из ПС."));
        QCOMPARE(child<QLineEdit>(*w, "lineEdit_3")->text(), QStringLiteral("Сидоров"));

        // The new password typed twice on the keyboard, and a new name.
        answerKeyboard(answerer, newPassword);
        answerKeyboard(answerer, newPassword);
        child<QPushButton>(*w, "PassBtn_3")->click();
        QVERIFY(answerer.waitHandled(5, 20000));
        child<QLineEdit>(*w, "lineEdit_3")->setText(QStringLiteral("Петров"));

        // Written under the old password, which the console still holds.
        answerLogin(answerer, 4, kPassword);
        answerer.answerMessageBox(QMessageBox::Ok);
        child<QPushButton>(*w, "NetWriteButton")->click();
        QVERIFY(answerer.waitHandled(8, 20000));
        QCOMPARE(answerer.seen().at(7).text, QStringLiteral("Пароли успешно записаны."));

        // The next login: the new name offered, the new password taken.
        QString offered;
        answerLogin(answerer, 4, newPassword, {}, &offered);
        answerer.answerMessageBox(QMessageBox::Ok);
        child<QPushButton>(*w, "NetReadButton")->click();
        QVERIFY(answerer.waitHandled(11, 20000));
        QCOMPARE(offered, QStringLiteral("Петров"));
        QCOMPARE(answerer.seen().at(10).text, QStringLiteral("Пароли успешно считаны из ПС."));
        QCOMPARE(child<QLineEdit>(*w, "lineEdit_3")->text(), QStringLiteral("Петров"));

        // The old password no longer opens the console.
        answerLogin(answerer, 4, kPassword);
        answerer.answerMessageBox(QMessageBox::Ok);
        child<QPushButton>(*w, "NetReadButton")->click();
        QVERIFY(answerer.waitHandled(14, 20000));
        QCOMPARE(answerer.seen().at(13).text,
                 QStringLiteral("Ошибка! Неверный пароль\nили повреждены данные при передаче."));
    }

    // A cancelled choice sends no FA; answers from another host or with byte 3 set, nothing.
    void nothingHappens_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("choice cancelled") << 0;
        QTest::newRow("byte 3 not 0") << 1;
        QTest::newRow("another host") << 2;
    }
    void nothingHappens()
    {
        QFETCH(int, how);
        m_console->wrongByte3 = how == 1;
        m_console->silent = how == 2;
        QScopedPointer<MainWindow> w(window());
        ModalAnswerer answerer;
        if (how == 0) {
            answerer.answerWith([](QWidget *choice) {
                choice->findChild<QPushButton *>(QStringLiteral("CancelButton"))->click();
            });
            child<QPushButton>(*w, "NetReadButton")->click();
            QVERIFY(answerer.waitHandled(1, 20000));
            QTRY_VERIFY(!child<QPushButton>(*w, "NetReadButton")->isHidden());
            QCOMPARE(child<QLabel>(*w, "StatusNetInfo")->text(), QString());
            QCOMPARE(m_console->received().size(), 1);
            return;
        }
        child<QPushButton>(*w, "NetReadButton")->click();
        QVERIFY(m_console->waitReceived(1));
        if (how == 2) {
            QString error;
            const qintptr fd =
                NetworkNamespace::deviceUdpSocket(kOther, ConsoleDevice::kPort, &error);
            QVERIFY2(fd >= 0, qPrintable(error));
            QUdpSocket other;
            QVERIFY(other.setSocketDescriptor(fd, QAbstractSocket::BoundState));
            ConsoleDevice forger;
            other.writeDatagram(QByteArray("PS") + forger.adminList(), kOurs,
                                ConsoleDevice::kPort);
        }
        // The request is repeated: what came was dropped, no dialog opened.
        QVERIFY(m_console->waitReceived(3));
        QCOMPARE(answerer.seen().size(), 0);
        QCOMPARE(child<QLabel>(*w, "StatusNetInfo")->text(), QStringLiteral("Не ответа. Повтор."));
        for (const ConsoleDevice::Received &r : m_console->received())
            QCOMPARE(r.payload.toHex(), QByteArray("f8000000"));
        answerer.answerMessageBox(QMessageBox::Ok);
        child<QPushButton>(*w, "StopButton")->click();
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Работа прекращена пользователем."));
    }

    // Port 17476 held by another socket: a write logs the bind failure and shows its box; an
    // address of 0.0.0.0 sends, asks and logs nothing, and the status line says why.
    void bindFailureAndNoAddress()
    {
        QUdpSocket holder;
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, ConsoleDevice::kPort,
                            QUdpSocket::DontShareAddress));
        QScopedPointer<MainWindow> w(window());
        QTRY_VERIFY(w->eventLogger());
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        child<QPushButton>(*w, "NetWriteButton")->click();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Ошибка функции работы с сетью (bind)"));
        QCOMPARE(rows(), QStringList{"208 1 Ошибка функции работы с сетью 10.79.0.2 petrov"});
        QVERIFY(child<QPushButton>(*w, "StopButton")->isHidden());
        holder.close();

        child<QLineEdit>(*w, "RemoteIPEdit")->setText(QStringLiteral("0.0.0.0"));
        auto *status = child<QLabel>(*w, "StatusNetInfo");
        for (const char *button : {"NetReadButton", "NetWriteButton"}) {
            status->clear();
            child<QPushButton>(*w, button)->click();
            QCOMPARE(status->text(), QStringLiteral("Не задан IP-адрес ПС"));
            QVERIFY(!child<QPushButton>(*w, button)->isHidden());
        }
        QVERIFY(child<QPushButton>(*w, "StopButton")->isHidden());
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(rows().size(), 1);
        QCOMPARE(m_console->received().size(), 0);
    }
};

ZELKON_NETNS_TEST_MAIN(QApplication, TestKeykeeperNet, "--device", "10.79.0.1/24",
                       "10.79.0.2,10.79.0.3")
#include "tst_keykeepernet.moc"
