#include "ExchangeFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

using namespace ExchangeFixture;

// The end of a «Применить» that had nothing to send.
const QString kNothingSent =
    QStringLiteral("Параметры не изменены: на станцию ничего не отправлено");

Q_DECLARE_METATYPE(Texts)

// The exchange engine: the SetRequest built from the form, the attempts and questions of a write
// that gets no answer, and the read's time-out question, against a simulated station.
class TestStationSetupExchange : public QObject, public ExchangeFixture::Window
{
    Q_OBJECT

    FreshRegistry m_registry;

private slots:
    void init() { QVERIFY(serverless(m_registry)); }
    void cleanup() { closeWindow(); }

    // One marked parameter per row: its SetRequest binding equals the one written by hand.
    void writes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("key");
        QTest::addColumn<Texts>("texts");
        QTest::addColumn<int>("flag");
        QTest::addColumn<bool>("groupOff"); // its group-list item unchecked
        QTest::addColumn<QString>("input");
        QTest::addColumn<QByteArray>("value"); // hex of the binding's value

        const Texts none;
        const Texts choice{{0, "Выкл"}, {1, "Вкл"}, {5, "Пять"}};
        const Texts bits{{1, "A"}, {2, "B"}, {4, "C"}, {257, "mask"}};
        QTest::newRow("1 combo") << 1 << 255ll << choice << 0 << false << "Пять" << QByteArray("020105");
        QTest::newRow("1 number line") << 1 << 255ll << none << 0 << false << "-5" << QByteArray("0201fb");
        QTest::newRow("6 number line") << 6 << 0xFFFFll << none << 0 << false << "300"
                                       << QByteArray("4702012c");
        QTest::newRow("7 +24 checked") << 7 << 255ll << Texts{{1, "Да"}, {279, "5:7"}} << 0 << false
                                       << "1" << QByteArray("410105");
        QTest::newRow("7 +24 unchecked") << 7 << 255ll << Texts{{1, "Да"}, {279, "5:7"}} << 0
                                         << false << "0" << QByteArray("410107");
        QTest::newRow("1 +24 translated")
            << 1 << 255ll << Texts{{1, "Да"}, {279, "5:7"}, {266, "1:t:4=40:5=50"}} << 0 << false
            << "1" << QByteArray("020132");
        QTest::newRow("8 forced") << 8 << 255ll << Texts{{275, "9"}} << 0 << false << "3"
                                  << QByteArray("420109");
        QTest::newRow("1 group item off") << 1 << 255ll << choice << 0 << true << "Пять"
                                          << QByteArray("020100");
        QTest::newRow("9 TimeTicks") << 9 << 0xFFFFFFll << none << 0 << false << "70000"
                                     << QByteArray("4303011170");
        QTest::newRow("64 scroll") << 64 << 255ll << Texts{{258, "-100"}, {259, "100"}} << 0 << false
                                   << "-3" << QByteArray("0201fd");
        QTest::newRow("66 with constants") << 66 << 255ll << Texts{{3, "Три"}} << 0 << false << "3"
                                           << QByteArray("020103");
        QTest::newRow("13 mask, flag 1") << 13 << 255ll << bits << 1 << false << "101"
                                         << QByteArray("020105");
        QTest::newRow("13 mask, flag 0") << 13 << 255ll << bits << 0 << false << "101"
                                         << QByteArray("020102");
        QTest::newRow("17 mask") << 17 << 255ll << bits << 1 << false << "011" << QByteArray("470106");
        QTest::newRow("14 digits") << 14 << 255ll << bits << 1 << false << "101"
                                   << QByteArray("430135");
        QTest::newRow("2 real") << 2 << 255ll << none << 0 << false << "1"
                                << QByteArray("090a81ffcc10000000000000");
        QTest::newRow("3 padded to +4") << 3 << 255ll << Texts{{259, "8"}} << 0 << false << "ab"
                                        << QByteArray("04086162000000000000");
        QTest::newRow("3 forced, trimmed") << 3 << 255ll << Texts{{275, " xy "}} << 0 << false
                                           << "ab" << QByteArray("04027879");
        QTest::newRow("5 address") << 5 << 255ll << none << 0 << false << "192.168.0.1"
                                   << QByteArray("4004c0a80001");
        QTest::newRow("10 OID") << 10 << 255ll << none << 0 << false << "1.3.6.1"
                                << QByteArray("06032b0601");
        QTest::newRow("12 MAC") << 12 << 255ll << none << 0 << false << "0A:1B:2C:3D:4E:5F"
                                << QByteArray("04060a1b2c3d4e5f");
    }
    void writes()
    {
        QFETCH(int, type);
        QFETCH(qint64, key);
        QFETCH(Texts, texts);
        QFETCH(int, flag);
        QFETCH(bool, groupOff);
        QFETCH(QString, input);
        QFETCH(QByteArray, value);
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, station(1)), qPrintable(sim.errorText()));
        window(station(1));
        OIDPrototipe p = parameter(1, type, key, texts);
        p.Set_Flag(quint8(flag));
        auto *list = new QListWidget(page.get());
        if (groupOff) {
            auto *item = new QListWidgetItem(QStringLiteral("Группа"), list);
            item->setData(Qt::CheckStateRole, Qt::Unchecked);
            a().groupItems().insert(oid(1), item);
        }
        const quint64 row = build(p);
        enter(a(), row, input);
        markAll();
        const int id = a().requestId() + 1;
        w->Event_Conf_Apply();
        QVector<QByteArray> got;
        QTRY_VERIFY((got = received(sim, station(1)), !got.isEmpty()));
        QCOMPARE(got.first().toHex(), setRequest({{oid(1), QByteArray::fromHex(value)}}, id).toHex());
    }

    // A container goes out with every octet, zeros included (type 4 as text, 11 as Opaque).
    void writeContainers_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("4") << 4 << QByteArray("0403010002");
        QTest::newRow("11") << 11 << QByteArray("4403010002");
        QTest::newRow("33") << 33 << QByteArray("0203010002");
    }
    void writeContainers()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, value);
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, station(2)), qPrintable(sim.errorText()));
        window(station(2));
        OIDPrototipe p = parameter(1, type, 0x1000, {});
        threeElements(p);
        const quint64 row = build(p);
        // The elements 1, 0 and 2: a zero inside the container.
        showElements(row, {1, 0, 2});
        markAll();
        const int id = a().requestId() + 1;
        w->Event_Conf_Apply();
        QVector<QByteArray> got;
        QTRY_VERIFY((got = received(sim, station(2)), !got.isEmpty()));
        QCOMPARE(got.first().toHex(), setRequest({{oid(1), QByteArray::fromHex(value)}}, id).toHex());
    }

    // Two marked parameters with one OID make one binding, with the first one's value; a marked
    // parameter whose widget is disabled loses its mark and is not sent.
    void duplicatesAndDisabled()
    {
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, station(3)), qPrintable(sim.errorText()));
        window(station(3));
        const quint64 first = build(parameter(1, 1, 255, {}));
        OIDPrototipe twin = parameter(1, 1, 255, {});
        const quint64 second = build(twin);
        const quint64 disabled = build(parameter(2, 1, 255, {}));
        enter(a(), first, "3");
        enter(a(), second, "4");
        a().widgets().value(disabled)->setEnabled(false);
        markAll();
        const int id = a().requestId() + 1;
        w->Event_Conf_Apply();
        QVector<QByteArray> got;
        QTRY_VERIFY((got = received(sim, station(3)), !got.isEmpty()));
        QCOMPARE(got.first().toHex(),
                 setRequest({{oid(1), QByteArray::fromHex("020103")}}, id).toHex());
        QCOMPARE(a().marks().value(disabled)->text(), QStringLiteral(" "));
    }

    // Nothing marked: the write is complete at once, nothing is sent, and the box says that
    // nothing was changed, not that everything was set.
    void nothingToWrite()
    {
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, station(4)), qPrintable(sim.errorText()));
        window(station(4));
        build(parameter(1, 1, 255, {}));
        ModalAnswerer answerer;
        QVERIFY(apply(answerer, {}, 1));
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Применение изменений"));
        QCOMPARE(answerer.seen().at(0).text, kNothingSent);
        QVERIFY(!a().writeMode());
        QVERIFY(received(sim, station(4)).isEmpty());
    }

    // A silent station: the configured number of sends, then the question; Retry sends again
    // with the count restarted, Abort stops with the marks kept. No attempts: the question at
    // once, nothing sent.
    void silentStation_data()
    {
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("sends");
        QTest::newRow("three attempts") << 3 << 3;
        QTest::newRow("no attempts") << 0 << 0;
    }
    void silentStation()
    {
        QFETCH(int, attempts);
        QFETCH(int, sends);
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, station(5), QStringLiteral(", \"silent\": true")),
                 qPrintable(sim.errorText()));
        window(station(5), 50, attempts);
        const quint64 row = build(parameter(1, 1, 255, {}));
        markAll();
        ModalAnswerer answerer;
        QVERIFY(apply(answerer, {QStringLiteral("Повторить"), QStringLiteral("Прервать")}, 2));
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Ошибка установки параметров"));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Устройство не отвечает на запрос"));
        // After Retry the count starts again: one send at once, then the attempts.
        const int total = sends + 1 + attempts;
        QTRY_COMPARE(received(sim, station(5)).size(), total);
        QVERIFY(!a().writeMode());
        QCOMPARE(a().marks().value(row)->text(), QStringLiteral("*"));
        // Every request took the next request id.
        const QVector<QByteArray> got = received(sim, station(5));
        for (int i = 1; i < got.size(); ++i)
            QVERIFY(got.at(i) != got.at(i - 1));
    }

    // Skipping the write of a silent station gives up every parameter of the SetRequest: the
    // series ends after one round of sends instead of writing the rest again without end.
    void silentStationSkipped_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("skip") << "Пропустить";
        QTest::newRow("skip all") << "Пропустить все";
    }
    void silentStationSkipped()
    {
        QFETCH(QString, answer);
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, station(12), QStringLiteral(", \"silent\": true")),
                 qPrintable(sim.errorText()));
        window(station(12), 50, 2);
        const quint64 first = build(parameter(1, 1, 255, {}));
        const quint64 second = build(parameter(2, 1, 255, {}));
        markAll();
        ModalAnswerer answerer;
        QVERIFY(apply(answerer, {answer}, 2));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Устройство не отвечает на запрос"));
        QCOMPARE(answerer.seen().at(1).text,
                 QStringLiteral("Следующие параметры не установлены:\nПараметр 1 (нет ответа)\n"
                                "Параметр 2 (нет ответа)"));
        QCOMPARE(a().marks().value(first)->text(), QStringLiteral(" "));
        QCOMPARE(a().marks().value(second)->text(), QStringLiteral(" "));
        QCOMPARE(received(sim, station(12)).size(), 2);
        QTest::qWait(200);
        QCOMPARE(received(sim, station(12)).size(), 2);
    }

    // Request ids skip 0 when the counter wraps.
    void requestIdWraps()
    {
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, station(6)), qPrintable(sim.errorText()));
        window(station(6));
        build(parameter(1, 1, 255, {}));
        enter(a(), a().keys().at(0), "2");
        markAll();
        a().setRequestId(65535);
        w->Event_Conf_Apply();
        QVector<QByteArray> got;
        QTRY_VERIFY((got = received(sim, station(6)), !got.isEmpty()));
        QCOMPARE(got.first().toHex(),
                 setRequest({{oid(1), QByteArray::fromHex("020102")}}, 1).toHex());
    }

    // An error reply to a write asks with the status's text; "Пропустить" clears the write's
    // mark and the series ends telling it was not set; "Прервать" leaves the mark and sends
    // nothing more.
    void errorReply_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("informative");
        QTest::addColumn<QString>("answer");
        QTest::newRow("status 12, skip")
            << "{\"status\": 12, \"index\": 3}"
            << QStringLiteral("Неопознанная ошибка № 12 с индексом № 3") << "Пропустить";
        QTest::newRow("status 3, abort") << "3" << QStringLiteral("Недопустимое значение")
                                         << "Прервать";
        QTest::newRow("status 5, skip")
            << "{\"status\": 5, \"index\": 1}"
            << QStringLiteral("Неопознанная ошибка с индексом: 1") << "Пропустить";
    }
    void errorReply()
    {
        QFETCH(QString, error);
        QFETCH(QString, informative);
        QFETCH(QString, answer);
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, station(8), QStringLiteral(", \"error\": ") + error),
                 qPrintable(sim.errorText()));
        window(station(8));
        const quint64 row = build(parameter(1, 1, 255, {}));
        enter(a(), row, "2");
        markAll();
        ModalAnswerer answerer;
        QVERIFY(apply(answerer, {answer}, answer == QStringLiteral("Прервать") ? 1 : 2));
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Ошибка snmp сообщения"));
        QCOMPARE(answerer.seen().at(0).informative, informative);
        if (answer == QStringLiteral("Прервать")) {
            QCOMPARE(a().marks().value(row)->text(), QStringLiteral("*"));
            QVERIFY(a().writeMode());
            QCOMPARE(received(sim, station(8)).size(), 1);
            return;
        }
        QCOMPARE(answerer.seen().at(1).text,
                 QStringLiteral("Следующие параметры не установлены:\nПараметр 1 (") +
                     informative + QLatin1Char(')'));
        QCOMPARE(a().marks().value(row)->text(), QStringLiteral(" "));
        QVERIFY(!a().writeMode());
    }

    // A bit group goes out as the OR of its ticked boxes, and the station holds it. A type that
    // gives its bit group no "mask" writes no ticked bits: its boxes only show the station's
    // value, the operator's clicks change nothing, nothing is sent and the station keeps it.
    void bitGroups_data()
    {
        QTest::addColumn<bool>("mask");
        QTest::addColumn<QString>("ticked"); // the boxes clicked until they show this
        QTest::addColumn<QByteArray>("value"); // hex of the binding's value; empty: none sent
        QTest::addColumn<QString>("shown");  // the boxes after the write
        QTest::addColumn<QString>("held");
        QTest::newRow("none") << true << "000" << QByteArray("020100") << "000" << "INTEGER 0";
        QTest::newRow("first") << true << "100" << QByteArray("020101") << "100" << "INTEGER 1";
        QTest::newRow("second") << true << "010" << QByteArray("020102") << "010" << "INTEGER 2";
        QTest::newRow("all") << true << "111" << QByteArray("020107") << "111" << "INTEGER 7";
        QTest::newRow("without mask, none") << false << "000" << QByteArray() << "101"
                                            << "INTEGER 5";
        QTest::newRow("without mask, second") << false << "010" << QByteArray() << "101"
                                              << "INTEGER 5";
        QTest::newRow("without mask, all") << false << "111" << QByteArray() << "101"
                                           << "INTEGER 5";
    }
    void bitGroups()
    {
        QFETCH(bool, mask);
        QFETCH(QString, ticked);
        QFETCH(QByteArray, value);
        QFETCH(QString, shown);
        QFETCH(QString, held);
        const QString address = station(13);
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, address, holding(1, 5)), qPrintable(sim.errorText()));
        window(address);
        Texts texts{{1, "A"}, {2, "B"}, {4, "C"}};
        if (mask)
            texts.insert(9, QStringLiteral("mask"));
        OIDPrototipe p = parameter(1, 13, 7, texts);
        p.Set_Flag(1);
        const quint64 row = build(p);
        useFormType();
        // The boxes show the station's 5 and the operator clicks them as the row says.
        w->Apply_Values_To_Form({{ParamRows::bitKey(row, 0), true},
                                 {ParamRows::bitKey(row, 1), false},
                                 {ParamRows::bitKey(row, 2), true}},
                                true);
        const auto box = [&](int j) {
            return qobject_cast<QCheckBox *>(a().widgets().value(ParamRows::bitKey(row, j)));
        };
        for (int j = 0; j < 3; ++j) {
            if (box(j)->isChecked() != (ticked.at(j) == QLatin1Char('1')))
                box(j)->click();
        }
        ModalAnswerer answerer;
        const int id = a().requestId() + 1;
        QVERIFY(apply(answerer, {}, 1));
        QCOMPARE(answerer.seen().at(0).text,
                 value.isEmpty() ? kNothingSent : QStringLiteral("Все параметры установлены"));
        const QVector<QByteArray> got = received(sim, address);
        if (value.isEmpty())
            QCOMPARE(got.size(), 0);
        else
            QCOMPARE(got.value(0).toHex(), setRequest({{oid(1), QByteArray::fromHex(value)}}, id).toHex());
        QString boxes;
        for (int j = 0; j < 3; ++j)
            boxes += box(j)->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(boxes, shown);
        QCOMPARE(sim.command(QStringLiteral("get %1 %2").arg(address, oid(1))),
                 QStringLiteral("value %1 %2 ").arg(address, oid(1)) + held);
    }

    // A type that gives its bit group no "mask" writes no ticked bits: the boxes only show the
    // station's value, a click changes nothing and nothing is sent.
    void bitGroupWithoutMask()
    {
        const QString address = station(14);
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, address), qPrintable(sim.errorText()));
        window(address);
        OIDPrototipe p = parameter(1, 13, 7, {{1, "A"}, {2, "B"}, {4, "C"}});
        p.Set_Flag(1);
        const quint64 row = build(p);
        for (int j = 0; j < 3; ++j) {
            auto *box = qobject_cast<QCheckBox *>(a().widgets().value(ParamRows::bitKey(row, j)));
            QVERIFY(!box->isEnabled());
            box->click();
            QVERIFY(!box->isChecked());
        }
        QCOMPARE(a().marks().value(row)->text(), QStringLiteral(" "));
        ModalAnswerer answerer;
        QVERIFY(apply(answerer, {}, 1));
        QCOMPARE(answerer.seen().at(0).text, kNothingSent);
        QVERIFY(received(sim, address).isEmpty());
    }

    // A write that the station refuses (also naming a binding it does not have, or answering
    // with another syntax or with a NULL), that gets no answer, or that is answered for another
    // request, ends with the parameter named as not set, never as done. A refusing station keeps
    // its value; one whose answer went astray may hold the new one, which the window cannot know.
    // A NULL echo of a write of 0 or of an empty text would match the getters' zero.
    void notSetIsNeverDone_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("behaviour");
        QTest::addColumn<QStringList>("answers"); // buttons pressed in order; "OK": the box's OK
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("held"); // the station's value afterwards, as stationsim tells it
        const QString one = QStringLiteral("INTEGER 1");
        const QString nullEcho =
            QStringLiteral(", \"setAnswers\": {\"%1\": {\"type\": \"NULL\"}}").arg(oid(1));
        QTest::newRow("refused") << 1 << "2" << ", \"error\": 17" << QStringList{"Пропустить"}
                                 << "Параметр только для чтения" << one;
        QTest::newRow("error index beyond the bindings")
            << 1 << "2" << ", \"error\": {\"status\": 4, \"index\": 9}"
            << QStringList{"Пропустить все"} << "Параметр только для чтения" << one;
        QTest::newRow("answered in another syntax")
            << 1 << "2" << QStringLiteral(", \"setAnswers\": {\"%1\": \"x\"}").arg(oid(1))
            << QStringList{"OK"} << "несовпадение типов" << one;
        QTest::newRow("0 answered with NULL")
            << 1 << "0" << nullEcho << QStringList() << "ответ без значения" << one;
        QTest::newRow("empty text answered with NULL")
            << 3 << "" << nullEcho << QStringList() << "ответ без значения"
            << "OctetString abc";
        QTest::newRow("silent") << 1 << "2" << ", \"silent\": true" << QStringList{"Пропустить"}
                                << "нет ответа" << one;
        QTest::newRow("answer to another request")
            << 1 << "2" << ", \"wrongRequestId\": true" << QStringList{"Пропустить"}
            << "нет ответа" << QStringLiteral("INTEGER 2");
    }
    void notSetIsNeverDone()
    {
        QFETCH(int, type);
        QFETCH(QString, entered);
        QFETCH(QString, behaviour);
        QFETCH(QStringList, answers);
        QFETCH(QString, why);
        QFETCH(QString, held);
        const QString address = station(15);
        StationSimProcess &sim = simulator();
        const QString holds =
            type == 3 ? QStringLiteral(", \"values\": {\"%1\": {\"type\": \"OctetString\", "
                                       "\"value\": \"abc\"}}")
                            .arg(oid(1))
                      : holding(1, 1);
        QVERIFY2(startSim(sim, address, holds + behaviour), qPrintable(sim.errorText()));
        window(address, 100, 1);
        const quint64 row = build(parameter(1, type, 255, {}));
        useFormType();
        enter(a(), row, entered);
        a().marks().value(row)->setText(QStringLiteral("*"));
        ModalAnswerer answerer;
        QVERIFY(apply(answerer, answers, answers.size() + 1));
        const ModalAnswerer::Seen last = answerer.seen().at(answers.size());
        QCOMPARE(last.title, QStringLiteral("Применение изменений"));
        QCOMPARE(last.text, QStringLiteral("Следующие параметры не установлены:\nПараметр 1 (") +
                                why + QLatin1Char(')'));
        QVERIFY(!a().writeMode());
        QCOMPARE(sim.command(QStringLiteral("get %1 %2").arg(address, oid(1))),
                 QStringLiteral("value %1 %2 ").arg(address, oid(1)) + held);
    }

    // Replies that are not the answer to the outstanding request (another request id, another
    // sender) are dropped without a box: the write runs into its time-out question.
    void foreignReplies_data()
    {
        QTest::addColumn<QString>("behaviour");
        QTest::newRow("another request id") << ", \"wrongRequestId\": true, \"error\": 2";
        QTest::newRow("another port") << ", \"wrongSourcePort\": true, \"error\": 2";
    }
    void foreignReplies()
    {
        QFETCH(QString, behaviour);
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, station(9), behaviour), qPrintable(sim.errorText()));
        window(station(9), 100, 1);
        const quint64 row = build(parameter(1, 1, 255, {}));
        enter(a(), row, "2");
        markAll();
        ModalAnswerer answerer;
        QVERIFY(apply(answerer, {QStringLiteral("Прервать")}, 1));
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Ошибка установки параметров"));
    }

    // Malformed datagrams from the station's address and port, and a well-formed answer from
    // another port or with another community, reach the socket handler: none is applied or
    // asks, and the write goes on into its time-out question with its mark kept.
    void malformedReplies()
    {
        const QString address = station(10);
        QUdpSocket fake;
        QVERIFY2(fake.bind(QHostAddress(address), 161), qPrintable(fake.errorString()));
        QUdpSocket otherPort;
        QVERIFY(otherPort.bind(QHostAddress(address), 0));
        window(address, 1000, 1);
        const quint64 row = build(parameter(1, 1, 255, {}));
        enter(a(), row, "2");
        markAll();
        ModalAnswerer answerer;
        answerer.answerMessageBoxText(QStringLiteral("Прервать"));
        w->Event_Conf_Apply();
        QVERIFY(fake.hasPendingDatagrams() || fake.waitForReadyRead(5000));
        QByteArray request(int(fake.pendingDatagramSize()), '\0');
        QHostAddress from;
        quint16 port = 0;
        fake.readDatagram(request.data(), request.size(), &from, &port);
        const int id = a().requestId();
        const QByteArray good =
            message(char(0xA2), "kestrel", {{oid(1), QByteArray::fromHex("020102")}}, id);
        const QVector<QByteArray> malformed = {
            QByteArray(),
            good.left(good.size() / 2),
            good.left(good.size() - 1),
            QByteArray::fromHex("30ffffffff0201"),
            QByteArray::fromHex("deadbeef00112233"),
            QByteArray(60000, char(0x30)),
            message(char(0xA2), "public", {{oid(1), QByteArray::fromHex("020102")}}, id),
        };
        for (const QByteArray &d : malformed)
            QCOMPARE(fake.writeDatagram(d, from, port), qint64(d.size()));
        QCOMPARE(otherPort.writeDatagram(good, from, port), qint64(good.size()));

        QVERIFY(answerer.waitHandled(1, 10000));
        QTRY_VERIFY(!a().stationSocket()->hasPendingDatagrams());
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Ошибка установки параметров"));
        QCOMPARE(a().marks().value(row)->text(), QStringLiteral("*"));
    }

    // A station that refuses every read: "Пропустить" and "Пропустить все" give the refused
    // request's OIDs up, so the read ends after one request with the NULL-answered parameters'
    // widgets disabled; "Повторить" asks again with the same request, then "Прервать" ends.
    void readRefused_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<int>("requests");
        QTest::newRow("skip") << QStringList{"Пропустить"} << 1;
        QTest::newRow("skip all") << QStringList{"Пропустить все"} << 1;
        QTest::newRow("retry, abort") << QStringList{"Повторить", "Прервать"} << 2;
    }
    void readRefused()
    {
        QFETCH(QStringList, answers);
        QFETCH(int, requests);
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, station(11), QStringLiteral(", \"hold\": true, \"error\": 2, \"errorNull\": true, "
                                                            "\"values\": {\"%1\": {\"type\": \"UInteger32\", "
                                                            "\"value\": 4}}").arg(oid(1))),
                 qPrintable(sim.errorText()));
        openStation(station(11), {parameter(1, 6, 255, {}), parameter(2, 6, 255, {})}, 10000);

        ModalAnswerer answerer;
        answerer.answerWith(releaseReplies(sim, station(11)));
        for (const QString &answer : answers)
            answerer.answerMessageBoxText(answer);
        w->findChild<QPushButton *>(QStringLiteral("btnOpen"))->click();
        // The click returns when the read has ended and its progress dialog closed.
        QCOMPARE(answerer.seen().size(), 1 + answers.size());
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Ошибка snmp сообщения"));
        QCOMPARE(answerer.seen().at(1).informative, QStringLiteral("Несуществующая переменная"));
        QVERIFY(answerer.seen().at(1).text.contains(QStringLiteral("Параметр 1=")));
        QVERIFY(answerer.seen().at(1).text.contains(QStringLiteral("Параметр 2=")));
        QTRY_COMPARE(received(sim, station(11)).size(), requests);
        const bool skipped = answers.first().startsWith(QStringLiteral("Пропустить"));
        for (quint64 key : qAsConst(a().keys()))
            QCOMPARE(a().widgets().value(key)->isEnabled(), !skipped);
        QCOMPARE(a().skipAll(), answers.first() == QStringLiteral("Пропустить все"));
        // Nothing more goes out once the read has ended.
        QTest::qWait(200);
        QCOMPARE(received(sim, station(11)).size(), requests);
    }

    // A read that gets no answer asks, naming the first parameter still unread; Retry sends the
    // request again, Skip gives its OIDs up and ends the read of a station that stays silent.
    void readTimeout()
    {
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, station(7), QStringLiteral(", \"silent\": true")),
                 qPrintable(sim.errorText()));
        openStation(station(7), {parameter(1, 6, 255, {}), parameter(2, 6, 255, {})});

        ModalAnswerer answerer;
        answerer.answerWith([](QWidget *) {}); // the progress dialog stays
        answerer.answerMessageBoxText(QStringLiteral("Повторить"));
        answerer.answerMessageBoxText(QStringLiteral("Пропустить"));
        w->findChild<QPushButton *>(QStringLiteral("btnOpen"))->click();
        // The click returns when the read has ended and its progress dialog closed.
        QCOMPARE(answerer.seen().size(), 3);
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Ошибка snmp сообщения"));
        QCOMPARE(answerer.seen().at(1).text, QStringLiteral("Нет ответа запрос параметра 'Параметр 1'"));
        QTRY_COMPARE(received(sim, station(7)).size(), 2);
    }
};

QTEST_MAIN(TestStationSetupExchange)
#include "tst_stationsetupexchange.moc"
