#include "CommandLine.h"
#include "DemoNetwork.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "RepeaterAddresses.h"
#include "RepeaterPacket.h"
#include "eventlog/EventLogger.h"

#include "ModalAnswerer.h"
#include "NetworkNamespace.h"
#include "RepeaterSimulator.h"
#include "StartupFixture.h"

#include <QTest>
#include <QTemporaryDir>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableWidget>
#include <QWidget>
#include <QSqlError>

namespace {
const QHostAddress kRepeater(QStringLiteral("10.78.0.2"));
// The demo's addresses in this test's network: РТ Ключи is <block>.0.4.
const QString kDemoBlock = QStringLiteral("10.78");
const QHostAddress kDemoRepeater(QStringLiteral("10.78.0.4"));
const QString kPassword = QStringLiteral("Шаблон-pass 5");
constexpr quint32 kPrototype = 7;

QStringList boxes(const ModalAnswerer &answerer)
{
    QStringList seen;
    for (const ModalAnswerer::Seen &s : answerer.seen())
        if (s.className == QLatin1String("QMessageBox"))
            seen << s.title + QStringLiteral(" / ") + s.text;
    return seen;
}

QPushButton *button(QWidget *dialog, const QString &text)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The list dialog's table as "id|date|note" lines.
QStringList tableRows(QTableWidget *table)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << table->item(r, 0)->text() + "|" + table->item(r, 2)->text();
    return out;
}

void selectRow(QTableWidget *table, int row)
{
    table->selectRow(row);
}

// A template blob as the window stores it: the packet of `config` with kind 0x88.
QByteArray templateBytes(const RepiterConfig &config, quint16 packetId)
{
    QByteArray bytes = RepeaterPacket::encode(config, packetId);
    bytes[1] = RepeaterPacket::kKindConfig;
    return bytes;
}
} // namespace

// Repeater templates through the window against a private server (the prototype query names
// zelkondb) and the simulated repeater in the device namespace.
class TestRelaysetupTemplates : public StartupTestCase
{
    Q_OBJECT
public:
    TestRelaysetupTemplates()
        : StartupTestCase(QStringLiteral("relaytpl"), StartupFixture::Zelkondb)
    {
    }

private:
    RepeaterSimulator *m_sim = nullptr;
    RepeaterSimulator *m_demoSim = nullptr;
    QString m_login;

    bool exec(const QString &statement)
    {
        QSqlQuery q(f->root());
        if (!q.exec(statement)) {
            qWarning("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
            return false;
        }
        return true;
    }

    quint32 insertTemplate(quint32 number, const QString &note, const QByteArray &data)
    {
        QSqlQuery q(f->root());
        q.prepare(QStringLiteral("INSERT INTO zelkondb.rvsprototipeshablon(num_rvsprototipe, "
                                 "date_time, description, shablon_data) VALUES (?, "
                                 "'2021-03-02 09:05:03', ?, ?)"));
        q.addBindValue(number);
        q.addBindValue(note);
        q.addBindValue(data);
        if (!q.exec())
            qWarning("%s", qPrintable(q.lastError().text()));
        return q.lastInsertId().toUInt();
    }

    // Template rows: "number|note" in id order.
    QStringList templates()
    {
        QSqlQuery q(f->root());
        QStringList out;
        q.exec(QStringLiteral("SELECT num_rvsprototipe, description FROM "
                              "zelkondb.rvsprototipeshablon ORDER BY id_shablon"));
        while (q.next())
            out << q.value(0).toString() + "|" + q.value(1).toString();
        return out;
    }

    // log_work: object type, object, event, value, text.
    QStringList logRows()
    {
        // Rows go through the event log's writer, which does not keep the window waiting.
        EventLogger::Wait_Written(30000);
        QSqlQuery q(f->root());
        QStringList out;
        q.exec(QStringLiteral("SELECT type_obj, id_obj, num_event, value_event, deskribe "
                              "FROM zelkondb.log_work ORDER BY idlog_work"));
        while (q.next())
            out << QStringLiteral("%1|%2|0x%3|%4|%5")
                       .arg(q.value(0).toUInt())
                       .arg(q.value(1).toString())
                       .arg(q.value(2).toUInt(), 3, 16, QLatin1Char('0'))
                       .arg(q.value(3).toUInt())
                       .arg(q.value(4).toString());
        return out;
    }

    // The window after its start-up read, under an account that holds right 4's grants on the
    // template table (table grants take effect at once when revoked).
    bool openWindow(MainWindow &w, ModalAnswerer &answerer,
                    const QHostAddress &repeater = kRepeater)
    {
        CommandLine::apply(w, {QStringLiteral("relaysetup"), m_login, kPassword,
                               repeater.toString()});
        w.show();
        if (!answerer.waitHandled(1))
            return false;
        answerer.clear();
        EventLogger::Wait_Written(30000);
        exec(QStringLiteral("DELETE FROM zelkondb.log_work"));
        return w.prototypeId() == kPrototype;
    }

    void setGrant(bool granted)
    {
        const QString statement =
            granted ? QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON "
                                     "zelkondb.rvsprototipeshablon TO `%1`")
                    : QStringLiteral("REVOKE SELECT, INSERT, UPDATE, DELETE ON "
                                     "zelkondb.rvsprototipeshablon FROM `%1`");
        QVERIFY(exec(statement.arg(m_login)));
    }

    // Loads the template of that note through the list dialog.
    void load(MainWindow &w, ModalAnswerer &answerer, const QString &note)
    {
        withList(w, answerer, [note](QWidget *dialog, QTableWidget *table) {
            for (int r = 0; r < table->rowCount(); ++r)
                if (table->item(r, 2)->text() == note)
                    selectRow(table, r);
            button(dialog, QStringLiteral("Загрузить"))->click();
        });
    }

    // Runs the list dialog; `inside` works with its table while it is open.
    void withList(MainWindow &w, ModalAnswerer &answerer,
                  const std::function<void(QWidget *, QTableWidget *)> &inside)
    {
        answerer.answerWith([inside](QWidget *dialog) {
            inside(dialog, dialog->findChild<QTableWidget *>());
        });
        w.on_b_Load_Shablon_clicked();
    }

private slots:
    void initTestCase()
    {
        StartupTestCase::initTestCase();
        QVERIFY(exec(QStringLiteral("DELETE FROM zelkondb.rvsprototipe")));
        QVERIFY(exec(QStringLiteral("INSERT INTO zelkondb.rvsprototipe (idRVSPrototipe, RVSPrName) "
                                    "VALUES (7, 'CT840D72')")));
        m_sim = new RepeaterSimulator(this);
        QString error;
        const qintptr fd =
            NetworkNamespace::deviceUdpSocket(kRepeater, RepeaterSimulator::kPort, &error);
        QVERIFY2(fd >= 0 && m_sim->adopt(fd, &error), qPrintable(error));
        // The demo's repeater as scripts/demo runs it: its own configuration, and off the
        // network once a write gives it another address.
        m_demoSim = new RepeaterSimulator(this);
        m_demoSim->setFollowsAddress(true);
        const qintptr demoFd =
            NetworkNamespace::deviceUdpSocket(kDemoRepeater, RepeaterSimulator::kPort, &error);
        QVERIFY2(demoFd >= 0 && m_demoSim->adopt(demoFd, &error), qPrintable(error));
    }

    void init()
    {
        StartupTestCase::init();
        QVERIFY(QDir::setCurrent(f->location()));
        QVERIFY(exec(QStringLiteral("DELETE FROM zelkondb.rvsprototipeshablon")));
        m_login = f->addUser(kPassword, 0, 0, false);
        QVERIFY(!m_login.isEmpty());
        // Right 4's grants on the table, and the prototype readable; nothing on the database.
        QVERIFY(exec(QStringLiteral("REVOKE ALL PRIVILEGES ON zelkondb.* FROM `%1`").arg(m_login)));
        QVERIFY(exec(QStringLiteral("GRANT SELECT ON zelkondb.rvsprototipe TO `%1`").arg(m_login)));
        setGrant(true);
        m_demoSim->setConfiguration(demo::repeaterConfiguration());
        m_demoSim->clearCaptured();
        m_sim->clearCaptured();
    }

    void save_data()
    {
        QTest::addColumn<QString>("note");
        QTest::newRow("Cyrillic") << QStringLiteral("Ретранслятор Озёрная");
        QTest::newRow("apostrophe") << QStringLiteral("it's'); drop table log_work; --");
        QTest::newRow("backslash") << QStringLiteral("C:\\temp\\ \\' x");
        QTest::newRow("empty") << QString();
    }

    void save()
    {
        QFETCH(QString, note);
        ModalAnswerer answerer;
        MainWindow w;
        QVERIFY(openWindow(w, answerer));
        answerer.answerWith([note](QWidget *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Сохранение установок"));
            dialog->findChild<QLineEdit *>()->setText(note);
            button(dialog, QStringLiteral("Сохранить"))->click();
        });
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        w.on_b_Save_Shablon_clicked();
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        QCOMPARE(boxes(answerer),
                 QStringList{QStringLiteral("Сохранение установок / Данные успешно сохранены")});

        QSqlQuery q(f->root());
        QVERIFY(q.exec(QStringLiteral("SELECT num_rvsprototipe, date_time, description, "
                                      "shablon_data FROM zelkondb.rvsprototipeshablon")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toUInt(), kPrototype);
        const QDateTime stored =
            QDateTime::fromString(q.value(1).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY2(stored >= before && stored <= after, qPrintable(q.value(1).toString()));
        QCOMPARE(q.value(2).toString(), note);
        const QByteArray data = q.value(3).toByteArray();
        QCOMPARE(data, templateBytes(w.config(), w.packetId()));
        QCOMPARE(data.left(2), QByteArray("\x80\x88"));
        QVERIFY(!q.next());
        QCOMPARE(logRows(), QStringList{QStringLiteral("1|%1|0x203|0|").arg(note)});
    }

    void cancelledSaveStoresNothing()
    {
        ModalAnswerer answerer;
        MainWindow w;
        QVERIFY(openWindow(w, answerer));
        answerer.answerWith([](QWidget *dialog) {
            button(dialog, QStringLiteral("Отмена"))->click();
        });
        w.on_b_Save_Shablon_clicked();
        QCOMPARE(templates(), QStringList());
        QCOMPARE(logRows(), QStringList());
    }

    // Only this prototype's repeater rows are listed, read-only; Return on the chosen row loads
    // it (it deletes nothing) and restores record, window and packet id with no mark set.
    void listAndLoad()
    {
        ModalAnswerer answerer;
        MainWindow w;
        QVERIFY(openWindow(w, answerer));
        RepiterConfig stored = w.config();
        stored.Set_Color_Code(w.config().Get_Color_Code() == 5 ? 6 : 5);
        const quint32 mine = insertTemplate(kPrototype, QStringLiteral("мой"),
                                            templateBytes(stored, 5));
        insertTemplate(8, QStringLiteral("другой прототип"), templateBytes(stored, 5));
        QByteArray map;
        {
            QDataStream out(&map, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_5_15);
            out << QMap<qint64, QVariant>{{0x1000018, QVariant(qulonglong(3))}};
        }
        insertTemplate(kPrototype, QStringLiteral("станция"), map);

        withList(w, answerer, [mine](QWidget *dialog, QTableWidget *table) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Загрузка/удаление установок"));
            QCOMPARE(tableRows(table), QStringList{QString::number(mine) + "|мой"});
            QCOMPARE(table->item(0, 1)->text(), QStringLiteral("2021-03-02 09:05:03"));
            QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
            selectRow(table, 0);
            table->setFocus();
            QTest::keyClick(table, Qt::Key_Return);
            // Return that did not load leaves the dialog open.
            if (dialog->isVisible())
                button(dialog, QStringLiteral("Отмена"))->click();
        });
        QCOMPARE(boxes(answerer),
                 QStringList{QStringLiteral("Загрузка установок / Установки успешно загружены")});
        QCOMPARE(templates().size(), 3);
        QCOMPARE(w.packetId(), quint16(5));
        QCOMPARE(w.config().Get_Color_Code(), stored.Get_Color_Code());
        QCOMPARE(w.findChild<QSpinBox *>(QStringLiteral("s_Color_Code"))->value(),
                 int(stored.Get_Color_Code()));
        QCOMPARE(templateBytes(w.config(), 5), templateBytes(stored, 5));
        QCOMPARE(w.config().Change_Summary(), QString());
        QCOMPARE(logRows(), QStringList{QStringLiteral("1|мой|0x204|0|")});
    }

    void loadWithoutSelection()
    {
        ModalAnswerer answerer;
        MainWindow w;
        QVERIFY(openWindow(w, answerer));
        insertTemplate(kPrototype, QStringLiteral("a"), templateBytes(w.config(), 9));
        const quint16 packetId = w.packetId();
        withList(w, answerer, [](QWidget *dialog, QTableWidget *) {
            button(dialog, QStringLiteral("Загрузить"))->click();
        });
        QCOMPARE(boxes(answerer),
                 QStringList{QStringLiteral(
                     "Загрузка установок / Ошибка загрузки не выбран ни один шаблон")});
        QCOMPARE(w.packetId(), packetId);
        QCOMPARE(logRows(), QStringList());
    }

    // Between list and load another user deletes the row or damages its bytes: the window
    // keeps what it shows and no load is logged.
    void vanishedOrDamaged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("deleted") << QStringLiteral("DELETE FROM zelkondb.rvsprototipeshablon");
        QTest::newRow("damaged") << QStringLiteral(
            "UPDATE zelkondb.rvsprototipeshablon SET shablon_data=x'80890500'");
    }

    void vanishedOrDamaged()
    {
        QFETCH(QString, change);
        ModalAnswerer answerer;
        MainWindow w;
        QVERIFY(openWindow(w, answerer));
        RepiterConfig other = w.config();
        other.Set_Color_Code(w.config().Get_Color_Code() == 5 ? 6 : 5);
        insertTemplate(kPrototype, QStringLiteral("x"), templateBytes(other, 9));
        const QByteArray shown = templateBytes(w.config(), w.packetId());
        const quint16 packetId = w.packetId();
        withList(w, answerer, [this, change](QWidget *dialog, QTableWidget *table) {
            selectRow(table, 0);
            QVERIFY(exec(change));
            button(dialog, QStringLiteral("Загрузить"))->click();
        });
        QCOMPARE(boxes(answerer),
                 QStringList{QStringLiteral("Загрузка установок / Ошибка в получении данных с сервера")});
        QCOMPARE(w.packetId(), packetId);
        QCOMPARE(templateBytes(w.config(), w.packetId()), shown);
        QCOMPARE(logRows(), QStringList());
    }

    void deleteRows()
    {
        ModalAnswerer answerer;
        MainWindow w;
        QVERIFY(openWindow(w, answerer));
        const quint32 first = insertTemplate(kPrototype, QStringLiteral("первый"),
                                             templateBytes(w.config(), 1));
        const quint32 second =
            insertTemplate(kPrototype, QStringLiteral("второй"), templateBytes(w.config(), 2));
        bool stayedOpen = false;
        // Each deletion is asked first.
        answerer.answerWith([&](QWidget *dialog) {
            auto *table = dialog->findChild<QTableWidget *>();
            selectRow(table, 1);
            button(dialog, QStringLiteral("Удалить"))->click();
            stayedOpen = dialog->isVisible();
            QCOMPARE(tableRows(table), QStringList{QString::number(first) + "|первый"});
            QVERIFY(table->selectionModel()->selectedRows().isEmpty());
            // Nothing selected: the button does nothing.
            button(dialog, QStringLiteral("Удалить"))->click();
            QCOMPARE(table->rowCount(), 1);
            button(dialog, QStringLiteral("Отмена"))->click();
        });
        answerer.answerMessageBoxText(QStringLiteral("Да"));
        w.on_b_Load_Shablon_clicked();
        QVERIFY(stayedOpen);
        QCOMPARE(templates(), QStringList{"7|первый"});

        bool closed = false;
        answerer.answerWith([&](QWidget *dialog) {
            auto *table = dialog->findChild<QTableWidget *>();
            selectRow(table, 0);
            button(dialog, QStringLiteral("Удалить"))->click();
            closed = !dialog->isVisible();
        });
        answerer.answerMessageBoxText(QStringLiteral("Да"));
        w.on_b_Load_Shablon_clicked();
        QVERIFY(closed);
        QCOMPARE(boxes(answerer),
                 QStringList({QStringLiteral("Удаление шаблона / Удалить шаблон № %1 «второй»?")
                                  .arg(second),
                              QStringLiteral("Удаление шаблона / Удалить шаблон № %1 «первый»?")
                                  .arg(first)}));
        QCOMPARE(templates(), QStringList());
        QCOMPARE(logRows(), QStringList({QStringLiteral("1|второй|0x205|0|"),
                                         QStringLiteral("1|первый|0x205|0|")}));
    }

    // The demo's template written to the demo's repeater: no question (its own network
    // settings), the row names address, mask and channel, and the repeater answers a read at
    // its address after the write.
    void demoTemplateKeepsTheRepeaterAnswering()
    {
        ModalAnswerer answerer;
        MainWindow w;
        QVERIFY(openWindow(w, answerer, kDemoRepeater));
        QCOMPARE(w.config().Get_IP(), kDemoRepeater.toString());
        insertTemplate(kPrototype, demo::repeaterTemplateNote(), demo::repeaterTemplate());
        load(w, answerer, demo::repeaterTemplateNote());
        answerer.answerMessageBox(QMessageBox::Ok);
        w.findChild<QPushButton *>(QStringLiteral("b_Write"))->click();
        // The list dialog, the load's box, the write's box.
        QVERIFY(answerer.waitHandled(3, 10000));
        QCOMPARE(boxes(answerer),
                 QStringList({QStringLiteral("Загрузка установок / Установки успешно загружены"),
                              QStringLiteral("Запись конфигурации / Запись прошла успешно")}));
        QByteArray held = m_demoSim->configuration();
        held.replace(2, 2, demo::repeaterTemplate().mid(2, 2));
        QCOMPARE(held.toHex(), demo::repeaterTemplate().toHex());
        QTRY_COMPARE_WITH_TIMEOUT(logRows().size(), 2, 10000);
        QCOMPARE(logRows().last(),
                 QStringLiteral("2|10.78.0.4|0x206|2|IP: 10.78.0.4; Маска подсети: "
                                "255.255.255.0; Частота приема: 151.8250 МГц; Частота "
                                "передачи: 156.2250 МГц; "));

        answerer.answerMessageBox(QMessageBox::Ok);
        w.findChild<QPushButton *>(QStringLiteral("b_Read"))->click();
        QVERIFY(answerer.waitHandled(4, 10000));
        QCOMPARE(boxes(answerer).last(),
                 QStringLiteral("Чтение конфигурации / Чтение прошло успешно"));
        QVERIFY(m_demoSim->onItsAddress());
    }

    // One check on every path. A value typed into the window is marked where it is typed,
    // then written to the repeater, saved as a template and into a file, and the same
    // configuration (as an older program may have stored it) loaded from a template and a file;
    // or each of the five refuses it in a box that names the same value for the same reason.
    // Nothing refused reaches the repeater, the database, the disk or the event log, and a
    // refused load leaves the window as it was.
    void everyPathRefusesTheSame_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("named"); // empty: every path takes it
        QTest::newRow("a good multicast") << "e_Multicast" << "239.0.0.1" << "";
        QTest::newRow("a good gateway") << "e_Shluz" << "10.78.0.254" << "";
        QTest::newRow("gapped mask") << "e_Mask" << "255.0.255.0"
                                     << " - Маска подсети 255.0.255.0: не маска подсети";
        QTest::newRow("mask 0.0.0.0") << "e_Mask" << "0.0.0.0"
                                      << " - Маска подсети 0.0.0.0: маска не задана";
        QTest::newRow("broadcast gateway") << "e_Shluz" << "255.255.255.255"
                                           << " - Шлюз 255.255.255.255: не адрес устройства";
        QTest::newRow("group gateway") << "e_Shluz" << "224.0.0.1"
                                       << " - Шлюз 224.0.0.1: не адрес устройства";
        QTest::newRow("subnet broadcast gateway")
            << "e_Shluz" << "10.78.0.255" << " - Шлюз 10.78.0.255: широковещательный адрес подсети";
        QTest::newRow("multicast own address") << "e_IP" << "224.0.0.5"
                                               << " - IP-адрес 224.0.0.5: не адрес устройства";
        QTest::newRow("broadcast own address")
            << "e_IP" << "255.255.255.255" << " - IP-адрес 255.255.255.255: не адрес устройства";
        QTest::newRow("own address 0.0.0.0") << "e_IP" << "0.0.0.0"
                                             << " - IP-адрес 0.0.0.0: адрес не задан";
        QTest::newRow("subnet broadcast own address")
            << "e_IP" << "10.78.0.255"
            << " - IP-адрес 10.78.0.255: широковещательный адрес подсети";
        QTest::newRow("multicast no group") << "e_Multicast" << "10.0.0.1"
                                            << " - Мультикаст 10.0.0.1: не групповой адрес";
        QTest::newRow("own address in 0/8") << "e_IP" << "0.1.2.3"
                                            << " - IP-адрес 0.1.2.3: не адрес устройства";
        QTest::newRow("gateway the own address")
            << "e_Shluz" << "10.78.0.2" << " - Шлюз 10.78.0.2: совпадает с IP-адресом";
        QTest::newRow("gateway off the subnet")
            << "e_Shluz" << "10.0.0.1" << " - Шлюз 10.0.0.1: вне подсети IP-адреса";
        QTest::newRow("a good console") << "e_IP_Pult" << "10.79.1.20" << "";
        QTest::newRow("a loopback console") << "e_IP_Pult" << "127.0.0.1" << "";
        QTest::newRow("no console") << "e_IP_Pult" << "0.0.0.0" << "";
        QTest::newRow("console above 255")
            << "e_IP_Pult" << "300.1.2.3" << " - IP-адрес пульта 300.1.2.3: 300 — больше 255";
        QTest::newRow("console all above 255")
            << "e_IP_Pult" << "999.999.999.999"
            << " - IP-адрес пульта 999.999.999.999: 999 — больше 255";
        QTest::newRow("console half typed")
            << "e_IP_Pult" << "1.2.3." << " - IP-адрес пульта 1.2.3.: группа 4 не заполнена";
        QTest::newRow("group console") << "e_IP_Pult" << "224.0.0.1"
                                       << " - IP-адрес пульта 224.0.0.1: не адрес устройства";
        QTest::newRow("console in 0/8") << "e_IP_Pult" << "0.1.2.3"
                                        << " - IP-адрес пульта 0.1.2.3: не адрес устройства";
        QTest::newRow("subnet broadcast console")
            << "e_IP_Pult" << "10.78.0.255"
            << " - IP-адрес пульта 10.78.0.255: широковещательный адрес подсети";
        QTest::newRow("the subnet's own address as console")
            << "e_IP_Pult" << "10.78.0.0"
            << " - IP-адрес пульта 10.78.0.0: адрес самой подсети, не устройства";
        QTest::newRow("console the own address")
            << "e_IP_Pult" << "10.78.0.2" << " - IP-адрес пульта 10.78.0.2: совпадает с IP-адресом";
        QTest::newRow("a console beyond the gateway at .255") << "e_IP_Pult" << "10.79.1.255" << "";
    }

    void everyPathRefusesTheSame()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, named);
        const bool holds = named.isEmpty();
        // The one box a path shows: its success, or its refusal naming the value.
        const auto outcome = [&](const QString &title, const QString &done,
                                 const QString &refused) {
            return QStringList{title + QStringLiteral(" / ") +
                               (holds ? done : refused + QStringLiteral("\n\n") + named)};
        };
        const QString inIt = QStringLiteral(": в нём невозможные адреса");
        // The repeater at the window's address, in a subnet of 256.
        m_sim->setConfiguration(RepeaterSimulator::sampleConfiguration());
        m_sim->setAddress(8, kRepeater.toString());
        m_sim->setAddress(12, QStringLiteral("255.255.255.0"));
        m_sim->setAddress(16, QStringLiteral("10.78.0.1"));
        ModalAnswerer answerer;
        MainWindow w;
        QVERIFY(openWindow(w, answerer));
        const QByteArray held = m_sim->configuration();

        // Typed: the field says so at once.
        auto *edit = w.findChild<QLineEdit *>(field);
        edit->selectAll();
        QTest::keyClicks(edit, value);
        QCOMPARE(edit->text(), value);
        QCOMPARE(edit->toolTip(), named.mid(3));
        QCOMPARE(edit->palette().color(QPalette::Base) == QColor(255, 128, 128), !holds);

        // Written to the repeater.
        m_sim->clearCaptured();
        w.findChild<QPushButton *>(QStringLiteral("b_Write"))->click();
        QVERIFY(answerer.waitHandled(1, 10000));
        QCOMPARE(boxes(answerer),
                 outcome(QStringLiteral("Запись конфигурации"),
                         QStringLiteral("Запись прошла успешно"),
                         QStringLiteral("Конфигурация не записана: в ней невозможные адреса")));
        if (holds) {
            QCOMPARE(m_sim->captured().size(), 1);
            QCOMPARE(templateBytes(w.config(), 0).mid(4), m_sim->configuration().mid(4));
        } else {
            QCOMPARE(m_sim->captured().size(), 0);
            QCOMPARE(m_sim->configuration(), held);
            QCOMPARE(w.focusWidget(), edit);
        }

        // Saved as a template: a refused one never asks for its note.
        answerer.clear();
        if (holds)
            answerer.answerWith([](QWidget *dialog) {
                button(dialog, QStringLiteral("Сохранить"))->click();
            });
        w.findChild<QPushButton *>(QStringLiteral("b_Save_Shablon"))->click();
        QCOMPARE(boxes(answerer),
                 outcome(QStringLiteral("Сохранение установок"),
                         QStringLiteral("Данные успешно сохранены"),
                         QStringLiteral("Шаблон не сохранён") + inIt));
        QCOMPARE(answerer.seen().size(), holds ? 2 : 1);
        QCOMPARE(templates(), holds ? QStringList{"7|"} : QStringList());

        // Saved into a file: a refused one never asks for its name.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("conf.CT840D72"));
        answerer.clear();
        if (holds)
            answerer.chooseFile(file);
        w.findChild<QPushButton *>(QStringLiteral("b_Save_To_File"))->click();
        QCOMPARE(boxes(answerer),
                 outcome(QStringLiteral("Сохранение конфигурации"),
                         QStringLiteral("Сохранение прошло успешно"),
                         QStringLiteral("Файл не сохранён") + inIt));
        QCOMPARE(QFile::exists(file), holds);

        // A packet carries each part of an address as a byte: a value that none can carry
        // (half typed, a number above 255) comes from no template or file.
        if (!RepeaterAddresses::whole(value)) {
            QCOMPARE(logRows().size(), 0);
            return;
        }

        // The same configuration, with another colour code, from a template and a file that
        // the window did not write.
        RepiterConfig stored = w.config();
        stored.Set_Color_Code(w.config().Get_Color_Code() == 5 ? 6 : 5);
        const QByteArray packet = templateBytes(stored, 9);
        const QByteArray shown = templateBytes(w.config(), w.packetId());
        QSqlQuery q(f->root());
        QVERIFY(q.exec(QStringLiteral("DELETE FROM zelkondb.rvsprototipeshablon")));
        insertTemplate(kPrototype, QStringLiteral("старый"), packet);
        answerer.clear();
        load(w, answerer, QStringLiteral("старый"));
        QCOMPARE(boxes(answerer),
                 outcome(QStringLiteral("Загрузка установок"),
                         QStringLiteral("Установки успешно загружены"),
                         QStringLiteral("Шаблон «старый» не загружен") + inIt));
        QCOMPARE(templateBytes(w.config(), w.packetId()), holds ? packet : shown);

        QFile old(dir.filePath(QStringLiteral("old.CT840D72")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write(packet), qint64(packet.size()));
        old.close();
        if (holds) {
            // Loaded again over a changed window.
            w.findChild<QSpinBox *>(QStringLiteral("s_PSh"))->setValue(stored.Get_PSh() ^ 1);
        }
        const QByteArray before = templateBytes(w.config(), w.packetId());
        answerer.clear();
        answerer.chooseFile(old.fileName());
        w.findChild<QPushButton *>(QStringLiteral("b_Load_From_File"))->click();
        QCOMPARE(boxes(answerer),
                 outcome(QStringLiteral("Загрузка конфигурации"),
                         QStringLiteral("Загрузка прошла успешно"),
                         QStringLiteral("Файл не загружен") + inIt));
        QCOMPARE(templateBytes(w.config(), w.packetId()), holds ? packet : before);

        QCOMPARE(logRows().size(), holds ? 3 : 0);
    }

    // Without the grant on the table every operation logs the server's text and shows its box.
    void revokedGrant()
    {
        ModalAnswerer answerer;
        MainWindow w;
        QVERIFY(openWindow(w, answerer));
        const quint32 kept =
            insertTemplate(kPrototype, QStringLiteral("a"), templateBytes(w.config(), 1));
        const QByteArray shown = templateBytes(w.config(), w.packetId());
        setGrant(false);

        answerer.answerWith([](QWidget *dialog) {
            button(dialog, QStringLiteral("Сохранить"))->click();
        });
        w.on_b_Save_Shablon_clicked();
        int listed = -1;
        // The failed list shows its box before the (empty) dialog opens.
        answerer.answerMessageBox(QMessageBox::Ok);
        withList(w, answerer, [&](QWidget *dialog, QTableWidget *table) {
            listed = table->rowCount();
            button(dialog, QStringLiteral("Отмена"))->click();
        });
        QCOMPARE(listed, 0);
        setGrant(true);
        answerer.answerWith([&](QWidget *dialog) {
            auto *table = dialog->findChild<QTableWidget *>();
            selectRow(table, 0);
            setGrant(false);
            button(dialog, QStringLiteral("Удалить"))->click();
            listed = table->rowCount();
            button(dialog, QStringLiteral("Загрузить"))->click();
        });
        answerer.answerMessageBoxText(QStringLiteral("Да"));
        w.on_b_Load_Shablon_clicked();
        QCOMPARE(listed, 1);
        setGrant(true);

        QCOMPARE(boxes(answerer),
                 QStringList({QStringLiteral("Сохранение установок / Ошибка сохранения установок. "
                                             "Данные не сохранены"),
                              QStringLiteral("Загрузка установок / Ошибка получения данных с сервера"),
                              QStringLiteral("Удаление шаблона / Удалить шаблон № %1 «a»?")
                                  .arg(kept),
                              QStringLiteral("Удаление шаблона / Ошибка удаления шаблона"),
                              QStringLiteral("Загрузка установок / Ошибка в получении данных с сервера")}));
        const QStringList rows = logRows();
        QCOMPARE(rows.size(), 4);
        for (const QString &row : rows) {
            QVERIFY2(row.startsWith(QStringLiteral("0||0x004|1|")), qPrintable(row));
            QVERIFY2(row.contains(m_login) && row.contains(QStringLiteral("rvsprototipeshablon")),
                     qPrintable(row));
        }
        QCOMPARE(templates(), QStringList{"7|a"});
        QCOMPARE(templateBytes(w.config(), w.packetId()), shown);
    }
};

int main(int argc, char *argv[])
{
    NetworkNamespace::enter(argc, argv,
                            NetworkNamespace::deviceOptions(QStringLiteral("10.78.0.1/24"),
                                                            {kRepeater.toString(),
                                                             kDemoRepeater.toString()}));
    qputenv("ZELKON_DEMO_BLOCK", kDemoBlock.toLatin1());
    QApplication app(argc, argv);
    TestRelaysetupTemplates tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_relaysetuptemplates.moc"
