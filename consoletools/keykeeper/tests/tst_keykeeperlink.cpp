#include "ConsoleDevice.h"
#include "KeykeeperTestData.h"
#include "ConsoleSimulator.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "PasswordBlock.h"
#include "TestDatabase.h"
#include "eventlog/EventLogger.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QSignalSpy>
#include <cstring>

using KeykeeperTest::blockRecords;
using KeykeeperTest::child;

namespace {

QByteArray consoleRecords()
{
    return KeykeeperTest::consoleRecords(QStringLiteral("Админ"), 3);
}

const QString kDamaged = QStringLiteral("Ошибка! Данные повреждены при передаче.");

} // namespace

// keykeeper's block over RS-232 against the simulated console on a pseudo-terminal.
class TestKeykeeperLink : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ConsoleDevice *m_console = nullptr;

    void openPort(MainWindow &w)
    {
        child<QRadioButton>(w, "COMradioButton_1")->click();
        QVERIFY(w.serialPort());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        qputenv("ZELKON_REGISTRY", m_dir.filePath(QStringLiteral("none.ini")).toUtf8());
    }

    void init()
    {
        PasswordBlock::instance().wipe();
        m_console = new ConsoleDevice(this);
        QString slave, error;
        QVERIFY2(m_console->openSerial(&slave, &error), qPrintable(error));
        qputenv("ZELKON_COM1", slave.toLocal8Bit());
        m_console->passwordRecords = consoleRecords();
    }

    void cleanup()
    {
        delete m_console;
        m_console = nullptr;
    }

    // An all-zero block goes out as one 772-byte payload: FC 00 00 00, the nonce, then
    // SHA-256 of 704 zero bytes XOR k1, and k2 .. k23 themselves. Each answer gives its box and
    // one row.
    void write_data()
    {
        QTest::addColumn<bool>("refuse");
        QTest::newRow("written") << false;
        QTest::newRow("refused") << true;
    }
    void write()
    {
        QFETCH(bool, refuse);
        TestDatabase db(QStringLiteral("kklink"));
        QString error;
        QVERIFY2(db.create(&error) && db.grantLogger(&error), qPrintable(error));
        db.writeRegistry();
        m_console->refuseWrite = refuse;
        MainWindow w;
        w.Set_User_Name(QStringLiteral("petrov"));
        w.show();
        QTRY_VERIFY(w.eventLogger());
        child<QLineEdit>(w, "RemoteIPEdit")->setText(QStringLiteral("10.0.0.5"));
        openPort(w);
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        child<QPushButton>(w, "ComWriteButton")->click();
        QVERIFY(answerer.waitHandled(1, 10000));

        QCOMPARE(m_console->received().size(), 1);
        const QByteArray sent = m_console->received().at(0).payload;
        QCOMPARE(sent.size(), 772);
        QCOMPARE(sent.left(4).toHex(), QByteArray("fc000000"));
        QByteArray chain;
        QByteArray k = sent.mid(4, 32);
        for (int j = 0; j < 23; ++j)
            chain += (k = QCryptographicHash::hash(k, QCryptographicHash::Sha256));
        QByteArray expected = chain;
        const QByteArray check =
            QCryptographicHash::hash(QByteArray(704, '\0'), QCryptographicHash::Sha256);
        for (int i = 0; i < 32; ++i)
            expected[i] = char(expected.at(i) ^ check.at(i));
        QCOMPARE(sent.mid(36).toHex(), expected.toHex());

        QCOMPARE(answerer.seen().at(0).text, refuse ? QStringLiteral("Ошибка записи паролей!")
                                                    : QStringLiteral("Пароли успешно записаны."));
        QCOMPARE(m_console->passwordRecords,
                 refuse ? consoleRecords() : QByteArray(704, '\0'));
        EventLogger::Wait_Written(30000);
        QSqlQuery q(db.root());
        QVERIFY(q.exec(QStringLiteral("select user, id_obj, num_po, num_event, value_event, "
                                      "deskribe from log_work")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("petrov"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("10.0.0.5"));
        QCOMPARE(q.value(2).toInt(), 2);
        QCOMPARE(q.value(3).toInt(), 0x208);
        QCOMPARE(q.value(4).toInt(), refuse ? 1 : 2);
        QCOMPARE(q.value(5).toString(), refuse ? QStringLiteral("Ошибка записи паролей")
                                               : QStringLiteral("Конфигурация установлена"));
        QVERIFY(!q.next());
    }

    void read_data()
    {
        QTest::addColumn<bool>("flip");
        QTest::newRow("accepted") << false;
        QTest::newRow("one masked byte changed") << true;
    }
    void read()
    {
        QFETCH(bool, flip);
        m_console->flipMaskedByte = flip;
        std::memset(PasswordBlock::instance().bytes(), 0x21, 768);
        const QByteArray before(reinterpret_cast<const char *>(PasswordBlock::instance().bytes()),
                                768);
        MainWindow w;
        w.show();
        openPort(w);
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        child<QPushButton>(w, "ComReadButton")->click();
        QVERIFY(answerer.waitHandled(1, 10000));
        QCOMPARE(m_console->received().at(0).payload.toHex(), QByteArray("fa000000"));
        if (flip) {
            QCOMPARE(answerer.seen().at(0).text, kDamaged);
            QCOMPARE(child<QLabel>(w, "StatusComInfo")->text(), QStringLiteral("Ошибка!"));
            // Only the names went from the fields into the block, as before every transfer.
            QCOMPARE(blockRecords().mid(0, 48), before.mid(64, 48));
        } else {
            QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Пароли успешно считаны из ПС."));
            QCOMPARE(blockRecords().toHex(), consoleRecords().toHex());
            QCOMPARE(child<QLineEdit>(w, "lineEdit_1")->text(), QStringLiteral("Админ 1"));
            QCOMPARE(child<QLineEdit>(w, "lineEdit_3")->text(), QString());
            QCOMPARE(child<QPushButton>(w, "PassBtn_1")->text(), QStringLiteral("Изменить пароль"));
            QVERIFY(!child<QPushButton>(w, "DelBtn_3")->isEnabled());
        }
        QCOMPARE(before.left(64), QByteArray(reinterpret_cast<const char *>(
                                                 PasswordBlock::instance().bytes()), 64));
        QVERIFY(child<QPushButton>(w, "StopButton")->isHidden());
    }

    // Without answers the request alternates raw and framed every period, "Не ответа. Повтор."
    // from the second time-out on; an FD during the read is dropped.
    void silentConsoleAndAnAnswerOutOfStep()
    {
        m_console->silent = true;
        MainWindow w;
        w.show();
        openPort(w);
        QSignalSpy requests(m_console, &ConsoleDevice::payloadReceived);
        auto *status = child<QLabel>(w, "StatusComInfo");
        child<QPushButton>(w, "ComReadButton")->click();
        QVERIFY(requests.count() >= 1 || requests.wait(15000));
        QCOMPARE(status->text(), QStringLiteral("Чтение паролей"));
        m_console->inject(QByteArray("\xFD\x00\x00", 3), false);
        QVERIFY(requests.wait(15000));
        QCOMPARE(status->text(), QStringLiteral("Чтение паролей"));
        QVERIFY(requests.wait(15000));
        QCOMPARE(status->text(), QStringLiteral("Не ответа. Повтор."));
        const QList<ConsoleDevice::Received> got = m_console->received();
        QCOMPARE(got.size(), 3);
        QVERIFY(!got[0].raw);
        QVERIFY(got[1].raw);
        QVERIFY(!got[2].raw);
        QVERIFY(!child<QPushButton>(w, "StopButton")->isHidden());

        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        m_console->silent = false;
        QVERIFY(answerer.waitHandled(1, 10000));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Пароли успешно считаны из ПС."));
    }

    void removedDevice()
    {
        MainWindow w;
        w.show();
        openPort(w);
        m_console->silent = true;
        child<QPushButton>(w, "ComReadButton")->click();
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        m_console->closeSerial();
        QVERIFY(answerer.waitHandled(1, 10000));
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Critical Error"));
        QVERIFY(!w.serialPort());
        QVERIFY(!child<QPushButton>(w, "ComReadButton")->isEnabled());
        QCOMPARE(child<QLabel>(w, "StatusComInfo")->text(), QStringLiteral("Ошибка!"));
        answerer.answerMessageBox(QMessageBox::Ok);
        child<QPushButton>(w, "StopButton")->click();
        QVERIFY(answerer.waitHandled(2));
        QCOMPARE(answerer.seen().at(1).text, QStringLiteral("Работа прекращена пользователем."));
    }
};

QTEST_MAIN(TestKeykeeperLink)
#include "tst_keykeeperlink.moc"
