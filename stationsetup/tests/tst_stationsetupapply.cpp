#include "ExchangeFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace ExchangeFixture;

Q_DECLARE_METATYPE(Texts)

namespace {
// The JSON of a station whose OIDs hold `values` (entries by OID), with more keys after them.
QString valuesJson(const QStringList &entries, const QString &more = QString())
{
    return QStringLiteral(", \"values\": {") + entries.join(QStringLiteral(", ")) +
           QLatin1Char('}') + more;
}
QString entry(int n, const QString &type, const QString &value)
{
    return QStringLiteral("\"%1\": {\"type\": \"%2\", \"value\": %3}").arg(oid(n), type, value);
}
// The same for a read: its replies held back until the progress dialog is on screen.
QString readJson(const QStringList &entries, const QString &more = QString())
{
    return valuesJson(entries, QStringLiteral(", \"hold\": true") + more);
}
// How many times the binding of OID n appears in a datagram.
int carries(const QByteArray &datagram, int n)
{
    return datagram.count(FormFixture::berOid(oid(n)));
}
} // namespace

// What a station's good reply does: read values into the form, write replies confirmed or
// reported as conflicts, push-button commands; against simulated stations on 127.172.x.y.
class TestStationSetupApply : public QObject, public ExchangeFixture::Window
{
    Q_OBJECT

    FreshRegistry m_registry;

    // Opens the station through "Открыть" and waits for the read to end; `answers` go to the
    // boxes after the progress dialog.
    QList<ModalAnswerer::Seen> readAll(StationSimProcess &sim, const QString &address,
                                       const QStringList &answers = {})
    {
        ModalAnswerer answerer;
        answerer.answerWith(releaseReplies(sim, address));
        for (const QString &answer : answers)
            answerer.answerMessageBoxText(answer);
        w->findChild<QPushButton *>(QStringLiteral("btnOpen"))->click();
        // The click returns when the read has ended and its progress dialog closed.
        return answerer.seen();
    }
    quint64 keyOf(int index) { return a().keys().value(index); }

private slots:
    void init() { QVERIFY(serverless(m_registry)); }
    void cleanup() { closeWindow(); }

    // A full read shows the station's values in the widgets and closes its progress dialog.
    void fullRead()
    {
        const QString address = station(1);
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, address,
                          readJson({entry(1, "INTEGER", "1"), entry(2, "UInteger32", "300"),
                                      entry(3, "OCTET STRING", "\"Станция 5\""),
                                      entry(4, "IpAddress", "\"10.1.2.3\""),
                                      entry(5, "INTEGER", "5")})),
                 qPrintable(sim.errorText()));
        OIDPrototipe bits = parameter(5, 13, 255, {{1, "A"}, {2, "B"}, {4, "C"}});
        bits.Set_Flag(1);
        openStation(address,
                    {parameter(1, 1, 255, {{0, "Выкл"}, {1, "Вкл"}}), parameter(2, 6, 0xFFFF, {}),
                     parameter(3, 3, 255, {}), parameter(4, 5, 255, {}), bits},
                    10000);
        const QList<ModalAnswerer::Seen> seen = readAll(sim, address);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(qobject_cast<QComboBox *>(a().widgets().value(keyOf(0)))->currentText(),
                 QStringLiteral("Вкл"));
        QCOMPARE(qobject_cast<QDigitLine *>(a().widgets().value(keyOf(1)))->Get_Value(), qint64(300));
        QCOMPARE(qobject_cast<QLineEdit *>(a().widgets().value(keyOf(2)))->text(),
                 QStringLiteral("Станция 5"));
        QCOMPARE(qobject_cast<QLineEdit *>(a().widgets().value(keyOf(3)))->text(),
                 QStringLiteral("10.1.2.3"));
        for (int b = 0; b < 3; ++b)
            QCOMPARE(qobject_cast<QCheckBox *>(a().widgets().value(ParamRows::bitKey(keyOf(4), b)))
                         ->isChecked(),
                     b != 1);
        for (QLabel *mark : a().marks())
            QCOMPARE(mark->text(), QStringLiteral(" "));
        QCOMPARE(received(sim, address).size(), 1);
    }

    // More than 400 parameters go out in requests of at most 400, each after the answer to
    // the one before; a request answered in part is followed by one for the rest. A station
    // that keeps leaving an OID out gets the time-out question, not the same request forever.
    void requestsOf400_data()
    {
        QTest::addColumn<bool>("omitAlways");
        QTest::newRow("omitted once") << false;
        QTest::newRow("omitted always") << true;
    }
    void requestsOf400()
    {
        QFETCH(bool, omitAlways);
        const QString address = station(2);
        constexpr int count = 450;
        constexpr int omitted = 7;
        QStringList entries;
        for (int n = 1; n <= count; ++n)
            entries << entry(n, "UInteger32", QString::number(n));
        QString more = QStringLiteral(", \"omit\": [\"%1\"]").arg(oid(omitted));
        if (!omitAlways)
            more += QStringLiteral(", \"changes\": [{\"afterRequests\": 1, \"omit\": []}]");
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, address, readJson(entries, more)), qPrintable(sim.errorText()));
        QVector<OIDPrototipe> params;
        for (int n = 1; n <= count; ++n) {
            OIDPrototipe p = parameter(n, 6, 0xFFFF, {});
            p.Set_Group(1 + (n - 1) / 150); // a page holds at most 256 rows
            params << p;
        }
        openStation(address, params, 10000);
        StationPrototype &type = a().prototypes()[0];
        for (int g = 2; g <= 3; ++g) {
            type.Set_Group_Name(g, QStringLiteral("Группа %1").arg(g));
            type.Set_Group_Purpose(g, 4);
        }
        const QList<ModalAnswerer::Seen> seen =
            readAll(sim, address, omitAlways ? QStringList{QStringLiteral("Пропустить")} : QStringList());

        const QVector<QByteArray> got = received(sim, address);
        QCOMPARE(got.size(), omitAlways ? 3 : 2);
        for (int n = 1; n <= count; ++n)
            QCOMPARE(carries(got.at(0), n), n <= 400 ? 1 : 0);
        for (int n = 1; n <= count; ++n)
            QCOMPARE(carries(got.at(1), n), n > 400 || n == omitted ? 1 : 0);
        if (omitAlways) {
            QCOMPARE(got.at(2).size() < 100, true);
            QCOMPARE(carries(got.at(2), omitted), 1);
            QCOMPARE(seen.size(), 2);
            QCOMPARE(seen.at(1).text, QStringLiteral("Нет ответа запрос параметра 'Параметр 7'"));
        } else {
            QCOMPARE(seen.size(), 1);
        }
        for (int n = 1; n <= count; ++n) {
            if (n == omitted && omitAlways)
                continue;
            QCOMPARE(a().values().value(keyOf(n - 1)).toUInt(), uint(n));
        }
    }

    // A value of another syntax: its box, nothing stored, and the read goes on to its end.
    void wrongType()
    {
        const QString address = station(3);
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, address,
                          readJson({entry(1, "OCTET STRING", "\"x\""),
                                      entry(2, "UInteger32", "9")})),
                 qPrintable(sim.errorText()));
        openStation(address, {parameter(1, 6, 0xFFFF, {}), parameter(2, 6, 0xFFFF, {})}, 10000);
        const QList<ModalAnswerer::Seen> seen = readAll(sim, address);
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(1).title, QStringLiteral("Ошибка"));
        QCOMPARE(seen.at(1).text, QStringLiteral("Несовпадение типов в параметре ") + oid(1));
        QVERIFY(!a().values().contains(keyOf(0)));
        QCOMPARE(a().values().value(keyOf(1)).toUInt(), 9u);
        QCOMPARE(received(sim, address).size(), 1);
    }

    // Sign correction and bit fields as the read stores them.
    void readValues_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<Texts>("texts");
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("value"); // the station's entry: syntax and value
        QTest::addColumn<QVariantList>("expected"); // the value, or each bit box's

        const Texts bits{{1, "A"}, {2, "B"}, {4, "C"}};
        QTest::newRow("minimum 0, one octet")
            << 1 << Texts{{258, "0"}} << 0 << "INTEGER:\"hex:c8\"" << QVariantList{200};
        QTest::newRow("minimum 0, two octets")
            << 1 << Texts{{258, "0"}} << 0 << "INTEGER:\"hex:8000\"" << QVariantList{32768};
        QTest::newRow("minimum 0, -1") << 1 << Texts{{258, "0"}} << 0 << "INTEGER:-1"
                                       << QVariantList{255};
        QTest::newRow("negative minimum") << 1 << Texts{{258, "-5"}} << 0 << "INTEGER:\"hex:c8\""
                                          << QVariantList{-56};
        QTest::newRow("no minimum") << 1 << Texts{} << 0 << "INTEGER:\"hex:c8\""
                                    << QVariantList{-56};
        QTest::newRow("minimum not a number") << 1 << Texts{{258, "abc"}} << 0
                                              << "INTEGER:\"hex:c8\"" << QVariantList{200};
        QTest::newRow("bits, flag 1") << 13 << bits << 1 << "INTEGER:5"
                                      << QVariantList{true, false, true};
        QTest::newRow("bits, flag 0") << 13 << bits << 0 << "INTEGER:5"
                                      << QVariantList{false, true, false};
        QTest::newRow("bits 17, flag 1") << 17 << bits << 1 << "UInteger32:6"
                                         << QVariantList{false, true, true};
        QTest::newRow("Counter64") << 15 << Texts{} << 0 << "Counter64:\"18446744073709551615\""
                                   << QVariantList{QVariant::fromValue<qulonglong>(~0ull)};
    }
    void readValues()
    {
        QFETCH(int, type);
        QFETCH(Texts, texts);
        QFETCH(int, flag);
        QFETCH(QString, value);
        QFETCH(QVariantList, expected);
        const QString address = station(4);
        const int colon = value.indexOf(QLatin1Char(':'));
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, address,
                          readJson({entry(1, value.left(colon), value.mid(colon + 1))})),
                 qPrintable(sim.errorText()));
        OIDPrototipe p = parameter(1, type, 255, texts);
        p.Set_Flag(quint8(flag));
        openStation(address, {p}, 10000);
        QCOMPARE(readAll(sim, address).size(), 1);
        if (expected.size() == 1) {
            QCOMPARE(a().values().value(keyOf(0)), expected.at(0));
            return;
        }
        for (int b = 0; b < expected.size(); ++b)
            QCOMPARE(a().values().value(ParamRows::bitKey(keyOf(0), b)), expected.at(b));
    }

    // Translations and links act in the order of the reply: a target answered before its
    // source takes the translated value, one answered after keeps its own; every slave of a
    // master takes the master's value.
    void translationsAndLinks_data()
    {
        QTest::addColumn<bool>("targetFirst");
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("target");
        QTest::newRow("target before") << true << 4 << 40;
        QTest::newRow("target after") << false << 4 << 7;
        QTest::newRow("no pair matches") << true << 5 << 7;
    }
    void translationsAndLinks()
    {
        QFETCH(bool, targetFirst);
        QFETCH(int, source);
        QFETCH(int, target);
        const QString address = station(5);
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, address,
                          readJson({entry(1, "INTEGER", QString::number(source)),
                                      entry(2, "INTEGER", "7"), entry(3, "INTEGER", "9")})),
                 qPrintable(sim.errorText()));
        const OIDPrototipe from = parameter(1, 1, 255, {{266, "0:t:3=30:4=40"}});
        const OIDPrototipe to = parameter(2, 1, 255, {{266, "1:t"}});
        QVector<OIDPrototipe> params;
        params << (targetFirst ? to : from) << (targetFirst ? from : to);
        params << parameter(3, 1, 255, {{265, QStringLiteral("1:") + oid(4)}}) // a master
               << parameter(4, 1, 255, {{265, QStringLiteral("0:") + oid(3)}}) // its slave
               << parameter(5, 1, 255, {{265, QStringLiteral("0:") + oid(9)}})  // another's
               << parameter(6, 1, 255, {{265, QStringLiteral("0")}}); // no master named
        openStation(address, params, 10000);
        QCOMPARE(readAll(sim, address).size(), 1);
        QCOMPARE(a().values().value(keyOf(targetFirst ? 0 : 1)).toInt(), target);
        QCOMPARE(a().values().value(keyOf(3)).toInt(), 9);
        QVERIFY(!a().values().contains(keyOf(4)));
        QVERIFY(!a().values().contains(keyOf(5)));
    }

    // Odd replies and attributes give defined results: an OID asked twice is answered twice and
    // read by its first parameter only; a translation pair without "=" gives 0; a target
    // without a tag, and a slave without its master's OID, take nothing.
    void oddRepliesAndAttributes()
    {
        const QString address = station(11);
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, address,
                          readJson({entry(1, "INTEGER", "5"), entry(2, "INTEGER", "7"),
                                    entry(3, "INTEGER", "9"), entry(4, "INTEGER", "4"),
                                    entry(6, "INTEGER", "6")})),
                 qPrintable(sim.errorText()));
        openStation(address,
                    {parameter(1, 1, 255, {}), parameter(1, 1, 255, {}),
                     parameter(3, 1, 255, {{266, "1:t"}}), parameter(2, 1, 255, {{266, "0:t:7"}}),
                     parameter(4, 1, 255, {{266, "1"}}),
                     parameter(5, 1, 255, {{265, "0"}}),
                     parameter(6, 1, 255, {{265, QStringLiteral("1:") + oid(9)}})},
                    10000);
        QCOMPARE(readAll(sim, address).size(), 1);
        const QVector<QByteArray> got = received(sim, address);
        QCOMPARE(got.size(), 1);
        QCOMPARE(carries(got.at(0), 1), 2);
        QCOMPARE(a().values().value(keyOf(0)).toInt(), 5);
        QVERIFY(!a().values().contains(keyOf(1)));
        QCOMPARE(a().values().value(keyOf(2)), QVariant(0));
        QCOMPARE(a().values().value(keyOf(4)).toInt(), 4);
        QVERIFY(!a().values().contains(keyOf(5)));
    }

    // A write series: confirmed values lose their marks and the series ends with its box; a
    // translated write keeps the form's value; a slave written under its master's OID is
    // confirmed.
    void writeConfirmed()
    {
        const QString address = station(6);
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, address,
                          valuesJson({entry(1, "INTEGER", "0"), entry(2, "UInteger32", "0"),
                                      entry(3, "INTEGER", "0")})),
                 qPrintable(sim.errorText()));
        window(address);
        const quint64 plain = build(parameter(2, 6, 0xFFFF, {}));
        const quint64 translated = build(parameter(1, 1, 255, {{266, "1:t:5=50"}}));
        // A master and, under the same OID, its slave, which alone is marked.
        const quint64 master = build(parameter(3, 1, 255, {{265, QStringLiteral("1:") + oid(9)}}));
        const quint64 slave = build(parameter(3, 1, 255, {{265, QStringLiteral("0:") + oid(3)}}));
        enter(a(), plain, "300");
        enter(a(), translated, "5");
        enter(a(), slave, "8");
        markAll();
        useFormType();
        a().marks().value(master)->setText(QStringLiteral(" "));
        const int id = a().requestId() + 1;
        ModalAnswerer answerer;
        QVERIFY(apply(answerer, {}, 1));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Все параметры установлены"));
        QVERIFY(!a().writeMode());
        for (QLabel *mark : a().marks())
            QCOMPARE(mark->text(), QStringLiteral(" "));
        QCOMPARE(a().values().value(plain).toUInt(), 300u);
        QCOMPARE(a().values().value(translated).toInt(), 5);
        QCOMPARE(qobject_cast<QDigitLine *>(a().widgets().value(translated))->Get_Value(), qint64(5));
        QCOMPARE(a().values().value(slave).toInt(), 8);
        QCOMPARE(a().values().value(master).toInt(), 8);
        // One SetRequest, the translated value in it.
        const QVector<QByteArray> got = received(sim, address);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.at(0).toHex(),
                 setRequest({{oid(2), QByteArray::fromHex("4702012c")},
                             {oid(1), QByteArray::fromHex("020132")},
                             {oid(3), QByteArray::fromHex("020108")}},
                            id)
                     .toHex());
    }

    // A value the station answers differently is a conflict: its name in the box, its mark
    // kept, the series stopped, the station's value held. An entry no binding of the reply
    // carries ends the same way rather than being resent without end.
    void writeConflicts_data()
    {
        QTest::addColumn<bool>("missing");
        QTest::newRow("differing value") << false;
        QTest::newRow("entry missing from the reply") << true;
    }
    void writeConflicts()
    {
        QFETCH(bool, missing);
        const QString address = station(7);
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, address,
                          valuesJson({entry(1, "INTEGER", "0"), entry(2, "INTEGER", "0")},
                                     QStringLiteral(", \"setAnswers\": {\"%1\": 6}").arg(oid(1)))),
                 qPrintable(sim.errorText()));
        window(address);
        // Without `missing` parameter 1 is written; with it, parameter 2 as a slave of an OID
        // that the request does not carry.
        const quint64 row =
            missing ? build(parameter(2, 1, 255, {{265, QStringLiteral("0:") + oid(9)}}))
                    : build(parameter(1, 1, 255, {}));
        enter(a(), row, "5");
        markAll();
        useFormType();
        ModalAnswerer answerer;
        QVERIFY(apply(answerer, {}, 1));
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Установка параметров"));
        QCOMPARE(answerer.seen().at(0).text,
                 QStringLiteral("Следующие параметры не установлены, т.к. содержат конфликты:\n") +
                     (missing ? QStringLiteral("Параметр 2") : QStringLiteral("Параметр 1")));
        QCOMPARE(a().marks().value(row)->text(), QStringLiteral("*"));
        QVERIFY(a().writeMode());
        QVERIFY(!a().exchangeTimer()->isActive());
        if (!missing)
            QCOMPARE(a().values().value(row).toInt(), 6);
        QTest::qWait(300);
        QCOMPARE(received(sim, address).size(), 1);
        QCOMPARE(answerer.seen().size(), 1);
    }

    // Masters that name each other: a warning per repeated OID and binding, and the series
    // still ends.
    void writeLoopingLinks()
    {
        const QString address = station(8);
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, address,
                          valuesJson({entry(1, "INTEGER", "0"), entry(2, "INTEGER", "0")})),
                 qPrintable(sim.errorText()));
        window(address);
        const quint64 first = build(parameter(1, 1, 255, {{265, QStringLiteral("1:") + oid(2)}}));
        const quint64 second = build(parameter(2, 1, 255, {{265, QStringLiteral("1:") + oid(1)}}));
        enter(a(), first, "3");
        enter(a(), second, "4");
        markAll();
        useFormType();
        ModalAnswerer answerer;
        QVERIFY(apply(answerer, {}, 5));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(answerer.seen().at(i).title, QStringLiteral("Ошибка зацикливания"));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Дубликат параметра: ") + oid(1));
        QCOMPARE(answerer.seen().at(1).text, QStringLiteral("Дубликат параметра: ") + oid(2));
        QCOMPARE(answerer.seen().at(4).text, QStringLiteral("Все параметры установлены"));
        QVERIFY(!a().writeMode());
    }

    // A push button sends its command at once as one INTEGER SetRequest; a good reply is
    // confirmed once; a command without OID sends nothing.
    void pushButtons()
    {
        const QString address = station(9);
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, address, valuesJson({entry(1, "INTEGER", "0")})),
                 qPrintable(sim.errorText()));
        window(address);
        build(parameter(1, 65, 255, {{5, "Сброс"}}));
        build(parameter(2, 65, 255, {{3, "Пуск"}, {265, "0:"}}));
        QPushButton *command = nullptr;
        QPushButton *none = nullptr;
        for (auto it = a().buttons().cbegin(); it != a().buttons().cend(); ++it)
            (it.key()->text() == QStringLiteral("Сброс") ? command : none) = it.key();
        QVERIFY(command && none);
        useFormType();

        none->click();
        ModalAnswerer answerer;
        command->click();
        QVERIFY(answerer.waitHandled(1));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Команда успешно отправлена"));
        QVERIFY(!a().pushWrite());
        const QVector<QByteArray> got = received(sim, address);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.at(0).toHex(),
                 setRequest({{oid(1), QByteArray::fromHex("020105")}}, a().requestId()).toHex());
        QTest::qWait(200);
        QCOMPARE(answerer.seen().size(), 1);
    }

    // A click during a read abandons the read's reply: the command is confirmed, the read's
    // values are not applied, and the read runs into its time-out question.
    void pushButtonDuringRead()
    {
        const QString address = station(10);
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, address,
                          valuesJson({entry(1, "INTEGER", "1"), entry(2, "INTEGER", "0")},
                                     QStringLiteral(", \"hold\": true"))),
                 qPrintable(sim.errorText()));
        openStation(address, {parameter(1, 1, 255, {}), parameter(2, 65, 255, {{5, "Сброс"}})},
                    3000);
        ModalAnswerer answerer;
        answerer.answerWith([&](QWidget *) {
            a().buttons().firstKey()->click();
            QVERIFY(sim.send(QStringLiteral("hold %1 off").arg(address)));
        });
        answerer.answerMessageBox(QMessageBox::Ok);
        answerer.answerMessageBoxText(QStringLiteral("Прервать"));
        w->findChild<QPushButton *>(QStringLiteral("btnOpen"))->click();
        QCOMPARE(answerer.seen().size(), 3);
        QCOMPARE(answerer.seen().at(1).text, QStringLiteral("Команда успешно отправлена"));
        QCOMPARE(answerer.seen().at(2).text,
                 QStringLiteral("Нет ответа запрос параметра 'Параметр 1'"));
        QVERIFY(!a().values().contains(keyOf(0)));
    }
};

QTEST_MAIN(TestStationSetupApply)
#include "tst_stationsetupapply.moc"
