#include "ConsoleDevice.h"
#include "ConsoleTestImage.h"
#include "MainWindow.h"
#include "eventlog/EventLogger.h"
#include "ModalAnswerer.h"
#include "NetworkNamespace.h"
#include "PassWind.h"
#include "PrivateServer.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QTest>
#include <memory>

using ConsoleTest::child;

namespace {

// The test's side of the veth pair, the console and another host in the device namespace.
const QHostAddress kOurs(QStringLiteral("10.78.0.1"));
const QHostAddress kConsole(QStringLiteral("10.78.0.2"));
const QHostAddress kOther(QStringLiteral("10.78.0.3"));
const QByteArray kConsoleBytes = QByteArray::fromHex("0a4e0002");

QByteArray imageOf(MainWindow &w)
{
    return QByteArray(reinterpret_cast<const char *>(w.image().data()), 2304);
}

// Clicks keys on the on-screen keyboard, then Enter.
void typePassword(QWidget *keyboard, const QList<int> &keys)
{
    for (const int key : keys + QList<int>{PassWind::kEnter})
        QTest::mouseClick(keyboard, Qt::LeftButton, Qt::NoModifier,
                          PassWind::keyRect(key).center());
}

// Key codes of those keys in the Cyrillic layout the keyboard starts in.
QByteArray codesOf(const QList<int> &keys)
{
    QByteArray codes;
    for (const int key : keys)
        codes += char(PassWind::keyCode(key, 0));
    return codes;
}

const QString kDamaged = QStringLiteral(
    "Ошибка! Данные повреждены.\n\nДанные получены, но не прошли проверку на целостность.");

} // namespace

// consolesetup against the simulated console over UDP: tool and console both hold port 17476,
// the console in the device namespace beside the test's own.
class TestConsoleSetupNet : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ConsoleDevice *m_console = nullptr;
    PrivateServer m_server;
    std::unique_ptr<TestDatabase> m_db;

    MainWindow *window()
    {
        auto *w = new MainWindow;
        child<QLineEdit>(*w, "RemoteIPEdit")->setText(kConsole.toString());
        w->show();
        return w;
    }


    void netRead(MainWindow &w, ModalAnswerer &answerer, int boxes)
    {
        answerer.answerMessageBox(QMessageBox::Ok);
        child<QPushButton>(w, "NetReadButton")->click();
        QVERIFY(answerer.waitHandled(boxes, 10000));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        // The event-log rows go to a server inside this namespace.
        QString error;
        QVERIFY2(m_server.start(&error) && m_server.use(&error), qPrintable(error));
        m_db = std::make_unique<TestDatabase>(QStringLiteral("csnet"));
        QVERIFY2(m_db->create(&error), qPrintable(error));
        QVERIFY2(m_db->grantLogger(&error), qPrintable(error));
        m_db->writeRegistry();
    }

    void cleanupTestCase() { m_db.reset(); }

    void init()
    {
        m_console = new ConsoleDevice(this);
        m_console->image = ConsoleTest::consoleImage(kConsoleBytes);
        QString error;
        const qintptr fd = NetworkNamespace::deviceUdpSocket(kConsole, ConsoleDevice::kPort,
                                                             &error);
        QVERIFY2(fd >= 0 && m_console->adoptUdp(fd, &error), qPrintable(error));
    }

    void cleanup()
    {
        delete m_console;
        m_console = nullptr;
        // The window saves the port it used and the next window opens it again: a closed
        // pseudo-terminal's number soon belongs to another test's console.
        qunsetenv("ZELKON_COM1");
        QSettings(QSettings::UserScope, QStringLiteral("Tarvel"),
                  QStringLiteral("PS_KALVIS Customizer"))
            .remove(QStringLiteral("COMport"));
    }

    // The console as the demo serves it (consolesim's own image) holds the address it answers
    // on: a file saved after a read carries it, and opening that file points the network
    // buttons at the console again.
    void savedFileCarriesTheConsoleAddress()
    {
        m_console->image = ConsoleDevice::imageAt(kConsole);
        const QString path = m_dir.filePath(QStringLiteral("demo.ps_kal"));
        {
            QScopedPointer<MainWindow> w(window());
            ModalAnswerer answerer;
            netRead(*w, answerer, 1);
            QCOMPARE(child<QLineEdit>(*w, "IP_IPEdit")->text(), kConsole.toString());
            answerer.chooseFile(path);
            child<QPushButton>(*w, "FileWriteButton")->click();
            QVERIFY(answerer.waitHandled(2));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The image follows the file's 256-byte head; the console's own address is its byte 16.
        QCOMPARE(file.readAll().mid(256 + 16, 4).toHex(), kConsoleBytes.toHex());

        QScopedPointer<MainWindow> w(new MainWindow);
        child<QLineEdit>(*w, "RemoteIPEdit")->setText(QStringLiteral("0.0.0.0"));
        w->show();
        ModalAnswerer answerer;
        answerer.chooseFile(path);
        child<QPushButton>(*w, "FileReadButton")->click();
        QVERIFY(answerer.waitHandled(1));
        QCOMPARE(child<QLineEdit>(*w, "RemoteIPEdit")->text(), kConsole.toString());
        m_console->clearReceived();
        netRead(*w, answerer, 2);
        QCOMPARE(answerer.seen().last().text, QStringLiteral("Параметры успешно считаны из ПС."));
        QCOMPARE(m_console->received().size(), 1);
        QCOMPARE(child<QLabel>(*w, "StatusInfo")->text(), QStringLiteral("Чтение завершено"));
    }

    void readLeavesFromTheConsolePort()
    {
        QScopedPointer<MainWindow> w(window());
        ModalAnswerer answerer;
        netRead(*w, answerer, 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Информация"));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Параметры успешно считаны из ПС."));
        QCOMPARE(imageOf(*w).toHex(), m_console->image.toHex());
        QCOMPARE(w->configTitle(), QStringLiteral("Считано из ПС9 Пульт ДНЦ (10.78.0.2)"));
        QVERIFY(child<QPlainTextEdit>(*w, "comments")->toPlainText().startsWith(
            w->configTitle() + '\n'));
        QCOMPARE(m_console->received().size(), 1);
        QCOMPARE(m_console->received().at(0).payload.toHex(), QByteArray("09200000"));
        QCOMPARE(m_console->received().at(0).port, ConsoleDevice::kPort);
        QVERIFY(child<QPushButton>(*w, "BreakButton")->isHidden());
    }

    // The network's magic holds eleven bytes, the line's ten.
    void reservedByteTen_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::addColumn<bool>("passes");
        QTest::newRow("UDP") << false << false;
        QTest::newRow("RS-232") << true << true;
    }
    void reservedByteTen()
    {
        QFETCH(bool, serial);
        QFETCH(bool, passes);
        m_console->image[10] = 1;
        QString slave, error;
        QVERIFY2(m_console->openSerial(&slave, &error), qPrintable(error));
        qputenv("ZELKON_COM1", slave.toLocal8Bit());
        QScopedPointer<MainWindow> w(window());
        const QByteArray before = imageOf(*w);
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        if (serial) {
            QTest::mouseClick(child<QRadioButton>(*w, "COMradioButton_1"), Qt::LeftButton);
            child<QPushButton>(*w, "ComReadButton")->click();
        } else {
            child<QPushButton>(*w, "NetReadButton")->click();
        }
        QVERIFY(answerer.waitHandled(1, 10000));
        QCOMPARE(answerer.seen().at(0).text,
                 passes ? QStringLiteral("Параметры успешно считаны из ПС.") : kDamaged);
        QCOMPARE(imageOf(*w), passes ? m_console->image : before);
    }

    void damagedDigestKeepsTheImage()
    {
        m_console->badDigest = true;
        QScopedPointer<MainWindow> w(window());
        const QByteArray before = imageOf(*w);
        ModalAnswerer answerer;
        netRead(*w, answerer, 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("ОШИБКА!"));
        QCOMPARE(answerer.seen().at(0).text, kDamaged);
        QCOMPARE(imageOf(*w), before);
        QCOMPARE(child<QLabel>(*w, "StatusInfo")->text(), QStringLiteral("ОШИБКА!"));
        QVERIFY(child<QPushButton>(*w, "BreakButton")->isHidden());
    }

    // A second block alone completes the read with whatever first half the window holds, and
    // the digest in that half decides.
    void secondBlockAlone_data()
    {
        QTest::addColumn<bool>("readBefore");
        QTest::addColumn<bool>("changeSecondHalf");
        QTest::addColumn<bool>("passes");
        QTest::newRow("earlier first half, same image") << true << false << true;
        QTest::newRow("earlier first half, changed image") << true << true << false;
        QTest::newRow("no earlier read") << false << false << false;
    }
    void secondBlockAlone()
    {
        QFETCH(bool, readBefore);
        QFETCH(bool, changeSecondHalf);
        QFETCH(bool, passes);
        QScopedPointer<MainWindow> w(window());
        ModalAnswerer answerer;
        int boxes = 0;
        if (readBefore) {
            netRead(*w, answerer, ++boxes);
            QCOMPARE(answerer.seen().last().text,
                     QStringLiteral("Параметры успешно считаны из ПС."));
        }
        const QByteArray before = imageOf(*w);
        m_console->secondBlockOnly = true;
        if (changeSecondHalf)
            m_console->image[2000] = 'x';
        netRead(*w, answerer, ++boxes);
        QCOMPARE(answerer.seen().last().text,
                 passes ? QStringLiteral("Параметры успешно считаны из ПС.") : kDamaged);
        QCOMPARE(imageOf(*w), passes ? m_console->image : before);
    }

    // A complete, well-formed answer from the wrong host is not taken; the console's own is.
    void datagramsFromAnotherHostChangeNothing()
    {
        m_console->silent = true;
        QString error;
        const qintptr fd =
            NetworkNamespace::deviceUdpSocket(kOther, ConsoleDevice::kPort, &error);
        QVERIFY2(fd >= 0, qPrintable(error));
        QUdpSocket other;
        QVERIFY(other.setSocketDescriptor(fd, QAbstractSocket::BoundState));
        QByteArray forged = m_console->image;
        forged.replace(276, 12, QByteArray("FORGED").leftJustified(12, '\0'));
        const QByteArray buffer = QCryptographicHash::hash(forged, QCryptographicHash::Sha256) +
                                  forged;

        QScopedPointer<MainWindow> w(window());
        const QByteArray before = imageOf(*w);
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        child<QPushButton>(*w, "NetReadButton")->click();
        QVERIFY(m_console->waitReceived(1));
        for (const QByteArray &datagram :
             {QByteArray("PS\x09\x21\x00\x00", 6) + buffer.left(1280),
              QByteArray("PS\x09\x22\x00\x00", 6) + buffer.mid(1280),
              QByteArray("PS\x09\x3F\x00", 5)})
            other.writeDatagram(datagram, kOurs, ConsoleDevice::kPort);
        // The resend comes a period later, long after the forged answer was read and dropped.
        QVERIFY(m_console->waitReceived(2));
        QCOMPARE(answerer.seen().size(), 0);
        QCOMPARE(imageOf(*w), before);
        QCOMPARE(child<QLabel>(*w, "StatusInfo")->text(), QStringLiteral("Нет ответа. Повтор."));

        m_console->silent = false;
        QVERIFY(answerer.waitHandled(1, 10000));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Параметры успешно считаны из ПС."));
        QCOMPARE(imageOf(*w), m_console->image);
    }

    void importantChangeQuestion_data()
    {
        QTest::addColumn<QString>("ownAddress");
        QTest::addColumn<QString>("admin");
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("answer");
        const QString same = kConsole.toString();
        const QString us = kOurs.toString();
        const QString own = QStringLiteral(" - Собственный IP-адрес ПС\n");
        const QString access = QStringLiteral(" - IP-адрес Администратора\n");
        QTest::newRow("nothing important") << same << us << QString() << 0;
        QTest::newRow("own address changes, cancel")
            << "10.78.0.9" << us << own << int(QMessageBox::Cancel);
        QTest::newRow("access lost, cancel")
            << same << "10.78.0.9" << access << int(QMessageBox::Cancel);
        QTest::newRow("both, closed") << "10.78.0.9" << "" << own + access
                                      << int(QMessageBox::Escape);
        QTest::newRow("both, yes") << "10.78.0.9" << "" << own + access
                                   << int(QMessageBox::Yes);
    }
    void importantChangeQuestion()
    {
        QFETCH(QString, ownAddress);
        QFETCH(QString, admin);
        QFETCH(QString, list);
        QFETCH(int, answer);
        m_console->silent = true;
        QScopedPointer<MainWindow> w(window());
        child<QLineEdit>(*w, "IP_IPEdit")->setText(ownAddress);
        for (const char *name : {"Admin1_IPEdit", "Admin2_IPEdit", "Admin3_IPEdit",
                                 "ServMon_IPEdit", "ServMo2_IPEdit", "ServMo3_IPEdit"})
            child<QLineEdit>(*w, name)->setText(QString());
        child<QLineEdit>(*w, "ServMo3_IPEdit")->setText(admin);
        ModalAnswerer answerer;
        if (answer == int(QMessageBox::Escape))
            answerer.answerWith([](QWidget *box) { box->close(); });
        else if (answer)
            answerer.answerMessageBox(QMessageBox::StandardButton(answer));
        child<QPushButton>(*w, "NetWriteButton")->click();

        const bool asked = !list.isEmpty();
        QCOMPARE(answerer.seen().size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Предупреждение"));
            QCOMPARE(answerer.seen().at(0).text,
                     QStringLiteral("ВНИМАНИЕ!\nВы пытаетесь изменить важные параметры для "
                                    "ПС:\n\n%1\nУверены, что хотите записать конфигурацию?")
                         .arg(list));
        }
        const bool sent = !asked || answer == int(QMessageBox::Yes);
        QCOMPARE(child<QPushButton>(*w, "BreakButton")->isHidden(), !sent);
        if (!sent) {
            // Nothing went out: the next thing the console hears is a read request.
            child<QPushButton>(*w, "NetReadButton")->click();
            QVERIFY(m_console->waitReceived(1));
            QCOMPARE(m_console->received().at(0).payload.toHex(), QByteArray("09200000"));
        } else {
            QVERIFY(m_console->waitReceived(1));
            QCOMPARE(m_console->received().at(0).payload.toHex(), QByteArray("f8000000"));
            QCOMPARE(child<QLabel>(*w, "StatusInfo")->text(),
                     QStringLiteral("Запрос списка админ-ов"));
        }
        QCOMPARE(m_console->received().at(0).port, ConsoleDevice::kPort);
        answerer.answerMessageBox(QMessageBox::Ok);
        child<QPushButton>(*w, "BreakButton")->click();
    }

    void administratorListRequestIsRepeated()
    {
        m_console->silent = true;
        QScopedPointer<MainWindow> w(window());
        child<QLineEdit>(*w, "IP_IPEdit")->setText(kConsole.toString());
        child<QLineEdit>(*w, "Admin1_IPEdit")->setText(kOurs.toString());
        child<QPushButton>(*w, "NetWriteButton")->click();
        QVERIFY(m_console->waitReceived(3));
        for (const ConsoleDevice::Received &r : m_console->received()) {
            QCOMPARE(r.payload.toHex(), QByteArray("f8000000"));
            QCOMPARE(r.port, ConsoleDevice::kPort);
        }
        QCOMPARE(child<QLabel>(*w, "StatusInfo")->text(), QStringLiteral("Нет ответа. Повтор."));

        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        child<QPushButton>(*w, "BreakButton")->click();
        QVERIFY(answerer.waitHandled(1));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Работа прекращена пользователем."));
        QVERIFY(!child<QPushButton>(*w, "NetWriteButton")->isHidden());
    }

    // A window that will write to the console with nothing important changing, its logger up.
    MainWindow *writer()
    {
        MainWindow *w = window();
        w->Set_User_Name(QStringLiteral("petrov"));
        child<QLineEdit>(*w, "IP_IPEdit")->setText(kConsole.toString());
        child<QLineEdit>(*w, "Admin1_IPEdit")->setText(kOurs.toString());
        return w;
    }

    int logRows()
    {
        // Rows go through the event log's writer, which does not keep the window waiting.
        EventLogger::Wait_Written(30000);
        QSqlQuery q(m_db->root());
        return q.exec(QStringLiteral("select count(*) from log_work")) && q.next()
                   ? q.value(0).toInt()
                   : -1;
    }

    // The list offers MASTER and the named administrators; the chosen button signs as user
    // r - 1 with that user's key, which the console checks against its own.
    void signedWrite_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("rightPassword");
        QTest::newRow("MASTER") << 1 << true;
        QTest::newRow("administrator 4") << 5 << true;
        QTest::newRow("administrator 4, wrong password") << 5 << false;
    }
    void signedWrite()
    {
        QFETCH(int, button);
        QFETCH(bool, rightPassword);
        const QList<int> password{1, 7, 36, 44};
        const int user = button - 1;
        m_console->users[1].name = QStringLiteral("Иванов");
        m_console->users[4].name = QStringLiteral("Петров");
        m_console->setPassword(user, codesOf(password));
        QScopedPointer<MainWindow> w(writer());
        QTRY_VERIFY(w->eventLogger());
        const int rowsBefore = logRows();

        QStringList captions;
        QList<bool> enabled;
        ModalAnswerer answerer;
        answerer.answerWith([&](QWidget *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Ваше имя ?"));
            for (int k = 1; k <= 12; ++k) {
                auto *b = dialog->findChild<QPushButton *>(QStringLiteral("pushButton_%1").arg(k));
                captions << b->text();
                enabled << b->isEnabled();
            }
            dialog->findChild<QPushButton *>(QStringLiteral("pushButton_%1").arg(button))->click();
        });
        answerer.answerWith([&](QWidget *keyboard) {
            QCOMPARE(keyboard->windowTitle(), QStringLiteral("PassWind"));
            typePassword(keyboard, rightPassword ? password : QList<int>{1, 7, 36});
        });
        answerer.answerMessageBox(QMessageBox::Ok);
        child<QPushButton>(*w, "NetWriteButton")->click();
        QVERIFY(answerer.waitHandled(3, 20000));

        QCOMPARE(captions.mid(0, 6), (QStringList{"MASTER", "Иванов", "", "", "Петров", ""}));
        QCOMPARE(enabled, (QList<bool>{true, true, false, false, true, false, false, false,
                                       false, false, false, false}));
        const QList<ConsoleDevice::Received> got = m_console->received();
        QCOMPARE(got.size(), 3);
        QCOMPARE(got[0].payload.toHex(), QByteArray("f8000000"));
        QCOMPARE(got[1].payload.size(), 1284);
        QCOMPARE(got[2].payload.size(), 1060);
        QCOMPARE(got[1].payload.left(4), QByteArray("\x09\x30", 2) + char(user) + '\0');
        QCOMPARE(got[2].payload.left(4), QByteArray("\x09\x31", 2) + char(user) + '\0');
        QCOMPARE(m_console->signedBy, user);
        if (rightPassword) {
            QCOMPARE(answerer.seen().at(2).text,
                     QStringLiteral("Параметры успешно записаны в ПС.\nПроизводится "
                                    "перезагрузка ПС."));
            QCOMPARE(m_console->written(), imageOf(*w));
            QCOMPARE(w->configTitle(), QStringLiteral("Записано в ПС  (10.78.0.2)"));
        } else {
            QCOMPARE(answerer.seen().at(2).title, QStringLiteral("ОШИБКА!"));
            QVERIFY(answerer.seen().at(2).text.startsWith(
                QStringLiteral("Ошибка записи параметров!")));
            QVERIFY(m_console->written().isEmpty());
        }
        // Network writes leave no row, whatever the answer.
        QCOMPARE(logRows(), rowsBefore);
        QVERIFY(child<QPushButton>(*w, "BreakButton")->isHidden());
    }

    // A forged list gives its box and asks nothing; cancelling either dialog sends nothing.
    void nothingSentWithoutThePassword_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("damaged list") << 0;
        QTest::newRow("choice cancelled") << 1;
        QTest::newRow("choice closed") << 2;
        QTest::newRow("keyboard closed") << 3;
    }
    void nothingSentWithoutThePassword()
    {
        QFETCH(int, how);
        if (how == 0)
            m_console->listAnswer = ConsoleDevice::ListAnswer::WrongDigest;
        m_console->setPassword(0, codesOf({1}));
        QScopedPointer<MainWindow> w(writer());
        ModalAnswerer answerer;
        if (how == 0)
            answerer.answerMessageBox(QMessageBox::Ok);
        else if (how == 1)
            answerer.answerWith([](QWidget *d) {
                d->findChild<QPushButton *>(QStringLiteral("CancelButton"))->click();
            });
        else if (how == 2)
            answerer.answerWith([](QWidget *d) { d->close(); });
        else
            answerer.answerWith([](QWidget *d) {
                d->findChild<QPushButton *>(QStringLiteral("pushButton_1"))->click();
            });
        if (how == 3)
            answerer.answerWith([](QWidget *keyboard) {
                QTest::mouseClick(keyboard, Qt::LeftButton, Qt::NoModifier,
                                  PassWind::keyRect(1).center());
                keyboard->close();
            });
        child<QPushButton>(*w, "NetWriteButton")->click();
        QVERIFY(answerer.waitHandled(how == 3 ? 2 : 1, 20000));
        if (how == 0) {
            QCOMPARE(answerer.seen().at(0).text, kDamaged);
            QCOMPARE(child<QLabel>(*w, "StatusInfo")->text(), QStringLiteral("ОШИБКА!"));
        }
        QTRY_VERIFY(!child<QPushButton>(*w, "NetWriteButton")->isHidden());
        QCOMPARE(PassWind::typedLength(), 0);
        // Only the list request went out: the next thing the console hears is a read.
        m_console->clearReceived();
        answerer.answerMessageBox(QMessageBox::Ok);
        child<QPushButton>(*w, "NetReadButton")->click();
        QVERIFY(m_console->waitReceived(1));
        QCOMPARE(m_console->received().at(0).payload.toHex(), QByteArray("09200000"));
    }

    // A short list is dropped and the request repeated; a list sent twice leads to one write.
    void shortAndRepeatedLists()
    {
        m_console->listAnswer = ConsoleDevice::ListAnswer::Short;
        m_console->setPassword(0, codesOf({2, 3}));
        QScopedPointer<MainWindow> w(writer());
        ModalAnswerer answerer;
        child<QPushButton>(*w, "NetWriteButton")->click();
        QVERIFY(m_console->waitReceived(2));
        QCOMPARE(answerer.seen().size(), 0);
        QCOMPARE(m_console->received().at(1).payload.toHex(), QByteArray("f8000000"));

        m_console->listAnswer = ConsoleDevice::ListAnswer::Repeated;
        answerer.answerWith([](QWidget *d) {
            d->findChild<QPushButton *>(QStringLiteral("pushButton_1"))->click();
        });
        answerer.answerWith([](QWidget *keyboard) { typePassword(keyboard, {2, 3}); });
        answerer.answerMessageBox(QMessageBox::Ok);
        QVERIFY(answerer.waitHandled(3, 20000));
        QCOMPARE(answerer.seen().at(2).text,
                 QStringLiteral("Параметры успешно записаны в ПС.\nПроизводится перезагрузка ПС."));
        QCOMPARE(m_console->written(), imageOf(*w));
    }
};

ZELKON_NETNS_TEST_MAIN(QApplication, TestConsoleSetupNet, "--device", "10.78.0.1/24",
                       "10.78.0.2,10.78.0.3")
#include "tst_consolesetupnet.moc"
