#include "ConsoleDevice.h"
#include "ConsoleTestImage.h"
#include "ConsoleSimulator.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "TestDatabase.h"
#include "db/DbConnection.h"
#include "eventlog/EventLogger.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QSignalSpy>

using ConsoleTest::child;
using ConsoleTest::consoleImage;

class TestConsoleSetupLink : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ConsoleDevice *m_console = nullptr;
    QString m_slave;

    void openPort(MainWindow &w)
    {
        QTest::mouseClick(child<QRadioButton>(w, "COMradioButton_1"), Qt::LeftButton);
        QVERIFY(w.serialPort());
        QVERIFY(child<QPushButton>(w, "ComReadButton")->isEnabled());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        qputenv("ZELKON_REGISTRY", m_dir.filePath(QStringLiteral("none.ini")).toUtf8());
    }

    void init()
    {
        m_console = new ConsoleDevice(this);
        QString error;
        QVERIFY2(m_console->openSerial(&m_slave, &error), qPrintable(error));
        qputenv("ZELKON_COM1", m_slave.toLocal8Bit());
        m_console->image = consoleImage();
    }

    void cleanup()
    {
        delete m_console;
        m_console = nullptr;
        // A closed pseudo-terminal's number soon belongs to another test's console.
        qunsetenv("ZELKON_COM3");
    }

    void serialRead_data()
    {
        QTest::addColumn<int>("model");
        QTest::newRow("model 9") << 1;
        QTest::newRow("model 3") << 0;
    }
    void serialRead()
    {
        QFETCH(int, model);
        m_console->image[11] = char(model);
        MainWindow w;
        w.show();
        openPort(w);
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        QTest::mouseClick(child<QPushButton>(w, "ComReadButton"), Qt::LeftButton);
        QVERIFY(answerer.waitHandled(1, 10000));
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Информация"));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Параметры успешно считаны из ПС."));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(w.image().data()), 2304).toHex(),
                 m_console->image.toHex());
        const QString title = QStringLiteral("Считано из ПС%1 Пульт ДНЦ (10.0.0.5)")
                                  .arg(model ? QLatin1Char('9') : QLatin1Char('3'));
        QCOMPARE(w.configTitle(), title);
        QTRY_COMPARE(w.windowTitle(), QLatin1Char('"') + title + QLatin1Char('"'));
        QVERIFY(child<QPlainTextEdit>(w, "comments")->toPlainText().startsWith(title + '\n'));
        QCOMPARE(child<QLabel>(w, "StatusInfo")->text(), QStringLiteral("Чтение завершено"));
        QCOMPARE(child<QTableWidget>(w, "AB_tableWidget")->item(0, 1)->text(),
                 QStringLiteral("~e~e~e~e~e~e"));
        QCOMPARE(m_console->received().size(), 1);
        QCOMPARE(m_console->received().at(0).payload.toHex(), QByteArray("09200000"));
        QVERIFY(!m_console->received().at(0).raw);
        QVERIFY(child<QPushButton>(w, "BreakButton")->isHidden());
    }

    void damagedDigestKeepsTheImage()
    {
        m_console->badDigest = true;
        MainWindow w;
        w.show();
        openPort(w);
        const ConfigImage before = w.image();
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        QTest::mouseClick(child<QPushButton>(w, "ComReadButton"), Qt::LeftButton);
        QVERIFY(answerer.waitHandled(1, 10000));
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("ОШИБКА!"));
        QCOMPARE(answerer.seen().at(0).text,
                 QStringLiteral("Ошибка! Данные повреждены.\n\nДанные получены, но не прошли "
                                "проверку на целостность."));
        QVERIFY(w.image() == before);
        QCOMPARE(child<QLabel>(w, "StatusInfo")->text(), QStringLiteral("ОШИБКА!"));
    }

    void silentConsoleGetsBothFramings()
    {
        m_console->silent = true;
        MainWindow w;
        w.show();
        openPort(w);
        QSignalSpy requests(m_console, &ConsoleDevice::payloadReceived);
        auto *status = child<QLabel>(w, "StatusInfo");
        QTest::mouseClick(child<QPushButton>(w, "ComReadButton"), Qt::LeftButton);
        QVERIFY(requests.count() >= 1 || requests.wait(5000));
        QCOMPARE(status->text(), QStringLiteral("Чтение параметров"));
        QVERIFY(requests.wait(5000)); // first time-out: raw, no text yet
        QCOMPARE(status->text(), QStringLiteral("Чтение параметров"));
        QVERIFY(requests.wait(5000)); // second: framed again, with the text
        QCOMPARE(status->text(), QStringLiteral("Нет ответа. Повтор."));
        const QList<ConsoleDevice::Received> got = m_console->received();
        QCOMPARE(got.size(), 3);
        for (const auto &r : got)
            QCOMPARE(r.payload.toHex(), QByteArray("09200000"));
        QVERIFY(!got[0].raw);
        QVERIFY(got[1].raw);
        QVERIFY(!got[2].raw);

        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        QTest::mouseClick(child<QPushButton>(w, "BreakButton"), Qt::LeftButton);
        QVERIFY(answerer.waitHandled(1));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Работа прекращена пользователем."));
        QVERIFY(!child<QPushButton>(w, "ComReadButton")->isHidden());
    }

    void answerOnlyInRawFraming()
    {
        m_console->answers = ConsoleDevice::Framing::RawOnly;
        MainWindow w;
        w.show();
        openPort(w);
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        QTest::mouseClick(child<QPushButton>(w, "ComReadButton"), Qt::LeftButton);
        QVERIFY(answerer.waitHandled(1, 10000));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Параметры успешно считаны из ПС."));
        QCOMPARE(m_console->received().size(), 2);
        QVERIFY(m_console->received().at(1).raw);
    }

    void serialWrite_data()
    {
        QTest::addColumn<bool>("refuse");
        QTest::newRow("written") << false;
        QTest::newRow("refused") << true;
    }
    void serialWrite()
    {
        QFETCH(bool, refuse);
        TestDatabase db(QStringLiteral("cslink"));
        QString error;
        QVERIFY2(db.create(&error), qPrintable(error));
        QVERIFY2(db.grantLogger(&error), qPrintable(error));
        db.writeRegistry();

        m_console->refuseWrite = refuse;
        MainWindow w;
        w.Set_User_Name(QStringLiteral("petrov"));
        w.show();
        QTRY_VERIFY(w.eventLogger());
        openPort(w);
        child<QLineEdit>(w, "RemoteIPEdit")->setText(QStringLiteral("10.0.0.5"));
        w.image().QStrToIP4(QStringLiteral("10.0.0.5"), 16);
        w.Image_To_Ui(-1);
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        QTest::mouseClick(child<QPushButton>(w, "ComWriteButton"), Qt::LeftButton);
        QVERIFY(answerer.waitHandled(1, 10000));

        const QList<ConsoleDevice::Received> got = m_console->received();
        QCOMPARE(got.size(), 2);
        QCOMPARE(got[0].payload.size(), 1284);
        QCOMPARE(got[1].payload.size(), 1060);
        QCOMPARE(got[0].payload.left(4).toHex(), QByteArray("09300000"));
        QCOMPARE(got[1].payload.left(4).toHex(), QByteArray("09310000"));
        const QByteArray image(reinterpret_cast<const char *>(w.image().data()), 2304);
        QCOMPARE(got[0].payload.mid(4, 32),
                 QCryptographicHash::hash(image, QCryptographicHash::Sha256));
        QCOMPARE(got[0].payload.mid(36) + got[1].payload.mid(4), image);

        // The row goes through the event log's writer, which does not keep the window waiting.
        EventLogger::Wait_Written(30000);
        QSqlQuery q(db.root());
        QVERIFY(q.exec(QStringLiteral(
            "select user, type_obj, id_obj, num_po, num_event, value_event, deskribe from log_work")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("petrov"));
        QCOMPARE(q.value(1).toInt(), 2);
        QCOMPARE(q.value(2).toString(), QStringLiteral("10.0.0.5"));
        QCOMPARE(q.value(3).toInt(), 2);
        QCOMPARE(q.value(4).toInt(), 0x206);
        QCOMPARE(q.value(5).toInt(), refuse ? 1 : 2);
        QCOMPARE(q.value(6).toString(), refuse ? QStringLiteral("Ошибка записи параметров")
                                               : QStringLiteral("Конфигурация установлена"));
        QVERIFY(!q.next());
        if (refuse) {
            QCOMPARE(answerer.seen().at(0).title, QStringLiteral("ОШИБКА!"));
            QVERIFY(answerer.seen().at(0).text.startsWith(
                QStringLiteral("Ошибка записи параметров!")));
        } else {
            QCOMPARE(answerer.seen().at(0).text,
                     QStringLiteral("Параметры успешно записаны в ПС.\nПроизводится "
                                    "перезагрузка ПС."));
            QCOMPARE(w.configTitle(), QStringLiteral("Записано в ПС  (10.0.0.5)"));
            QCOMPARE(m_console->written(), image);
        }
    }

    void removedDevice()
    {
        MainWindow w;
        w.show();
        openPort(w);
        m_console->silent = true;
        QTest::mouseClick(child<QPushButton>(w, "ComReadButton"), Qt::LeftButton);
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        m_console->closeSerial();
        QVERIFY(answerer.waitHandled(1, 10000));
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Critical Error"));
        QVERIFY(!w.serialPort());
        QVERIFY(!child<QPushButton>(w, "ComReadButton")->isEnabled());
        QVERIFY(!child<QPushButton>(w, "ComWriteButton")->isEnabled());
        QCOMPARE(child<QLabel>(w, "StatusInfo")->text(), QStringLiteral("ОШИБКА!"));
    }

    void anotherPortClosesTheFirst()
    {
        ConsoleDevice second;
        QString slave2, error;
        QVERIFY2(second.openSerial(&slave2, &error), qPrintable(error));
        qputenv("ZELKON_COM3", slave2.toLocal8Bit());
        MainWindow w;
        w.show();
        openPort(w);
        QPointer<QSerialPort> first = w.serialPort();
        QTest::mouseClick(child<QRadioButton>(w, "COMradioButton_3"), Qt::LeftButton);
        QVERIFY(first.isNull());
        QCOMPARE(QStringLiteral("/dev/") + w.serialPort()->portName(), slave2);
        QCOMPARE(w.comPort(), 3);
    }
};

QTEST_MAIN(TestConsoleSetupLink)
#include "tst_consolesetuplink.moc"
