#include "PollEvaluation.h"

#include <QTest>

using namespace PollEvaluation;

Q_DECLARE_METATYPE(PollEvaluation::StateEntry)

namespace {

const QString kAddress = QStringLiteral("127.20.0.1");
const QString kType = QStringLiteral("РС-46");

OIDPrototipe parameter(const QString &oid, qint64 key, quint8 flag, qint32 group,
                       const QMap<qint64, QString> &texts = {})
{
    OIDPrototipe p;
    p.Set_OID(oid);
    p.Set_Key(key);
    p.Set_Flag(flag);
    p.Set_Group(group);
    p.Set_Type(1);
    p.Set_Community(QStringLiteral("kestrel"));
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it)
        p.Add_Text(it.key(), it.value());
    return p;
}

// A state list of one parameter: "1.3.6.1.4.1.99.1.0", fault mask `mask`, flag `flag`.
PollList oneStateParameter(qint64 mask, quint8 flag)
{
    PollList list;
    list.state.append(parameter(QStringLiteral("1.3.6.1.4.1.99.1.0"), mask, flag, 1));
    return list;
}

QString identity(quint64 bits)
{
    return kAddress + QStringLiteral("?oid=1.3.6.1.4.1.99.1.0 val=") + QString::number(bits) +
           QStringLiteral(" pro=") + kType;
}

} // namespace

// The poll list, the evaluation against the fault masks and the info label, without a window.
class TestPollEvaluation : public QObject
{
    Q_OBJECT

private slots:
    void pollListTakesTheRoundsGroups();
    void askedOidFollowsAttributeTen_data();
    void askedOidFollowsAttributeTen();
    void errorStatusTexts_data();
    void errorStatusTexts();
    void extendedRoundDelay_data();
    void extendedRoundDelay();
    void stateParameterAgainstItsMask_data();
    void stateParameterAgainstItsMask();
    void previousValuesFollowTheEvaluation();
    void infoLabelOfDisplayGroups_data();
    void infoLabelOfDisplayGroups();
    void stationsBeyond256KeepTheirValuesApart();
};

void TestPollEvaluation::pollListTakesTheRoundsGroups()
{
    StationPrototype type;
    // Group ids out of purpose order; each purpose lists its groups by ascending id.
    type.Set_Group_Purpose(4, StationPrototype::PurposeState);
    type.Set_Group_Purpose(2, StationPrototype::PurposeState);
    type.Set_Group_Purpose(3, StationPrototype::PurposeExtendedState);
    type.Set_Group_Purpose(1, StationPrototype::PurposeDisplay);
    type.Set_Group_Purpose(5, StationPrototype::PurposeWindow);
    type.Add_Parameter(parameter(QStringLiteral("1.1"), 1, 1, 4));
    type.Add_Parameter(parameter(QStringLiteral("1.2"), 1, 1, 2));
    type.Add_Parameter(parameter(QStringLiteral("1.3"), 1, 1, 3));
    type.Add_Parameter(parameter(QStringLiteral("1.4"), 1, 1, 1));
    type.Add_Parameter(parameter(QStringLiteral("1.5"), 1, 1, 5));
    type.Add_Parameter(parameter(QStringLiteral("1.6"), 1, 1, 2));

    auto oids = [](const PollList &list) {
        QStringList out;
        for (int p = 0; p < list.count(); ++p)
            out << list.at(p).Get_OID();
        return out;
    };
    const PollList normal = PollList::of(type, false);
    QCOMPARE(normal.state.size(), 3);
    QCOMPARE(oids(normal), (QStringList{"1.2", "1.6", "1.1", "1.4"}));
    QCOMPARE(oids(PollList::of(type, true)), (QStringList{"1.3", "1.4"}));

    // Without extended state parameters an extended round asks the normal ones.
    type.Remove_Parameter(QStringLiteral("1.3"));
    QCOMPARE(oids(PollList::of(type, true)), oids(normal));

    StationPrototype bare;
    bare.Add_Parameter(parameter(QStringLiteral("1.9"), 1, 1, 0));
    QCOMPARE(PollList::of(bare, false).count(), 0);
}

void TestPollEvaluation::askedOidFollowsAttributeTen_data()
{
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("asked");
    QTest::newRow("none") << QString() << "1.3.6.1.4.1.99.1.0";
    QTest::newRow("redirect") << "0:1.3.6.1.4.1.99.7.0"
                              << "1.3.6.1.4.1.99.7.0";
    QTest::newRow("redirect with more parts") << "0:1.3.6.1.4.1.99.7.0:x"
                                              << "1.3.6.1.4.1.99.7.0";
    QTest::newRow("first part not 0") << "1:1.3.6.1.4.1.99.7.0"
                                      << "1.3.6.1.4.1.99.1.0";
    QTest::newRow("one part") << "0"
                              << "1.3.6.1.4.1.99.1.0";
}

void TestPollEvaluation::askedOidFollowsAttributeTen()
{
    QFETCH(QString, attribute);
    QFETCH(QString, asked);
    OIDPrototipe p = parameter(QStringLiteral("1.3.6.1.4.1.99.1.0"), 20, 1, 1);
    if (!attribute.isNull())
        p.Add_Text(20 + 10, attribute);
    QCOMPARE(askedOid(p), asked);
}

void TestPollEvaluation::errorStatusTexts_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << 1 << 1 << "Клиент не может поместить отклик в одно сообщение";
    QTest::newRow("2") << 2 << 1 << "Несуществующая переменная";
    QTest::newRow("3") << 3 << 1 << "Недопустимое значение";
    QTest::newRow("4") << 4 << 1 << "Параметр только для чтения";
    QTest::newRow("17") << 17 << 1 << "Параметр только для чтения";
    QTest::newRow("5") << 5 << 3 << "Неопознанная ошибка с индексом: 3";
    QTest::newRow("7") << 7 << 2 << "Неопознанная ошибка с индексом: 2";
    QTest::newRow("16") << 16 << 0 << "Неопознанная ошибка с индексом: 0";
    QTest::newRow("18") << 18 << 12 << "Неопознанная ошибка с индексом: 12";
}

void TestPollEvaluation::errorStatusTexts()
{
    QFETCH(int, status);
    QFETCH(int, index);
    QFETCH(QString, text);
    QCOMPARE(errorStatusText(status, index), text);
}

void TestPollEvaluation::extendedRoundDelay_data()
{
    QTest::addColumn<QString>("schedule");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<qint64>("delay");
    const QTime noon(12, 0, 0);
    QTest::newRow("off") << "" << noon << qint64(0);
    QTest::newRow("2 hours") << "2" << noon << qint64(7200000);
    QTest::newRow("100 hours") << "100" << noon << qint64(360000000);
    QTest::newRow("0 hours") << "0" << noon << qint64(0);
    QTest::newRow("negative hours") << "-3" << noon << qint64(0);
    QTest::newRow("no number") << "abc" << noon << qint64(0);
    // Beyond what a timer holds: the longest wait instead of a wrapped 32-bit product.
    QTest::newRow("597 hours") << "597" << noon << qint64(2147483647);
    QTest::newRow("later today") << "03:00:00" << QTime(2, 0, 0) << qint64(3600000);
    QTest::newRow("exactly now") << "03:00:00" << QTime(3, 0, 0) << qint64(86400000);
    QTest::newRow("passed today") << "03:00:00" << QTime(4, 30, 15)
                                  << qint64((22 * 3600 + 29 * 60 + 45) * 1000LL);
    QTest::newRow("not a time") << "25:00:00" << noon << qint64(0);
}

void TestPollEvaluation::extendedRoundDelay()
{
    QFETCH(QString, schedule);
    QFETCH(QTime, now);
    QFETCH(qint64, delay);
    QCOMPARE(PollEvaluation::extendedRoundDelay(schedule, now), delay);
}

void TestPollEvaluation::stateParameterAgainstItsMask_data()
{
    QTest::addColumn<qint64>("mask");
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("stateBefore");
    QTest::addColumn<bool>("hadPrevious");
    QTest::addColumn<qint64>("previous");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<bool>("faulty");
    QTest::addColumn<QVector<StateEntry>>("entries");

    const QVector<StateEntry> none;
    // Flag 0: the station reports the word inverted.
    QTest::newRow("inverted, all bits good")
        << qint64(0x0F) << 0 << 1 << false << qint64(0) << qint64(0x0F) << false << none;
    QTest::newRow("inverted, bit 0 bad")
        << qint64(0x0F) << 0 << 3 << false << qint64(0) << qint64(0x0E) << true
        << QVector<StateEntry>{{identity(1), 4, true}};
    QTest::newRow("bits outside the mask")
        << qint64(0x0F) << 1 << 3 << false << qint64(0) << qint64(0xF0) << false << none;
    QTest::newRow("waiting to working, no previous value")
        << qint64(0x0F) << 1 << 1 << false << qint64(0) << qint64(0) << false << none;
    QTest::newRow("faulty stays, same value")
        << qint64(0x0F) << 1 << 4 << true << qint64(0x02) << qint64(0x02) << true << none;
    QTest::newRow("faulty stays, value changes")
        << qint64(0x0F) << 1 << 4 << true << qint64(0x02) << qint64(0x06) << true
        << QVector<StateEntry>{{identity(6), 4, true}};
    QTest::newRow("no link to faulty, same value")
        << qint64(0x0F) << 1 << 2 << true << qint64(0x02) << qint64(0x02) << true
        << QVector<StateEntry>{{identity(2), 4, true}};
    QTest::newRow("faulty to working logs the old bits")
        << qint64(0x0F) << 1 << 4 << true << qint64(0x12) << qint64(0x10) << false
        << QVector<StateEntry>{{identity(2), 3, false}};
    QTest::newRow("inverted, healthy word under another fault")
        << qint64(0x0F) << 0 << 4 << true << qint64(0x0F) << qint64(0x0F) << false << none;
    QTest::newRow("inverted, faulty word recovers")
        << qint64(0x0F) << 0 << 4 << true << qint64(0x0E) << qint64(0x0F) << false
        << QVector<StateEntry>{{identity(1), 3, false}};
    QTest::newRow("working stays working")
        << qint64(0x0F) << 1 << 3 << true << qint64(0x10) << qint64(0x10) << false << none;
    QTest::newRow("no link to working, previous 0")
        << qint64(0x0F) << 1 << 2 << true << qint64(0) << qint64(0) << false << none;
    // A 64-bit mask: the bits are written unsigned.
    QTest::newRow("top bit") << qint64(0x8000000000000000LL) << 1 << 3 << false << qint64(0)
                             << qint64(0x8000000000000001LL) << true
                             << QVector<StateEntry>{{identity(0x8000000000000000ULL), 4, true}};
}

void TestPollEvaluation::stateParameterAgainstItsMask()
{
    QFETCH(qint64, mask);
    QFETCH(int, flag);
    QFETCH(int, stateBefore);
    QFETCH(bool, hadPrevious);
    QFETCH(qint64, previous);
    QFETCH(qint64, value);
    QFETCH(bool, faulty);
    QFETCH(QVector<StateEntry>, entries);

    const PollList list = oneStateParameter(mask, quint8(flag));
    ValueTable current;
    ValueTable before;
    current.insert(valueKey(0, 7), value);
    if (hadPrevious)
        before.insert(valueKey(0, 7), previous);
    const Evaluation e = evaluate(list, 7, quint8(stateBefore), kAddress, kType, current, before);
    QCOMPARE(e.faulty, faulty);
    QCOMPARE(e.entries, entries);
    QVERIFY(!e.hasDisplay);
    QCOMPARE(before.value(valueKey(0, 7)), value);
}

void TestPollEvaluation::previousValuesFollowTheEvaluation()
{
    // Two rounds of one faulty station: logged once, then again when the value changes.
    PollList list = oneStateParameter(0xFF, 1);
    list.state.append(parameter(QStringLiteral("1.3.6.1.4.1.99.2.0"), 0xFF, 1, 1));
    ValueTable current{{valueKey(0, 0), 4}};
    ValueTable previous;
    Evaluation e = evaluate(list, 0, 3, kAddress, kType, current, previous);
    QVERIFY(e.faulty);
    QCOMPARE(e.entries.size(), 1);
    // A missing value reads as 0 and is stored as 0.
    QCOMPARE(previous, (ValueTable{{valueKey(0, 0), 4}, {valueKey(1, 0), 0}}));

    e = evaluate(list, 0, 4, kAddress, kType, current, previous);
    QVERIFY(e.faulty);
    QVERIFY(e.entries.isEmpty());

    current.insert(valueKey(1, 0), 1);
    e = evaluate(list, 0, 4, kAddress, kType, current, previous);
    QCOMPARE(e.entries.size(), 1);
    QCOMPARE(e.entries.at(0).identity,
             kAddress + QStringLiteral("?oid=1.3.6.1.4.1.99.2.0 val=1 pro=") + kType);

    // Back to working: every state parameter that showed fault bits logs value 3.
    current = ValueTable{{valueKey(0, 0), 0}, {valueKey(1, 0), 0}};
    e = evaluate(list, 0, 4, kAddress, kType, current, previous);
    QVERIFY(!e.faulty);
    QCOMPARE(e.entries.size(), 2);
    QCOMPARE(e.entries.at(0), (StateEntry{identity(4), 3, false}));
    QCOMPARE(e.entries.at(1).value, quint64(3));
}

void TestPollEvaluation::infoLabelOfDisplayGroups_data()
{
    QTest::addColumn<QStringList>("attributes"); // attribute 16 of P1, P2, P3 ("-" for none)
    QTest::addColumn<qint64>("p1");
    QTest::addColumn<QString>("info");
    const QStringList grouped = {"1:5", "0:5:2 3", "-"};
    QTest::newRow("head with dependent") << grouped << qint64(2) << "A2B7 | C1";
    QTest::newRow("dependent's other value") << grouped << qint64(3) << "A3B7 | C1";
    QTest::newRow("dependent left out") << grouped << qint64(4) << " | C1";
    QTest::newRow("plain") << QStringList{"-", "-", "-"} << qint64(2) << "A2 | B7 | C1";
    QTest::newRow("all dependents") << QStringList{"0:5:2", "0:5", "0:1:1"} << qint64(2) << "";
    QTest::newRow("one part") << QStringList{"1", "-", "-"} << qint64(2) << "- | B7 | C1";
    QTest::newRow("other group") << QStringList{"1:6", "0:5:2 3", "-"} << qint64(2) << "A2 | C1";
}

void TestPollEvaluation::infoLabelOfDisplayGroups()
{
    QFETCH(QStringList, attributes);
    QFETCH(qint64, p1);
    QFETCH(QString, info);

    PollList list = oneStateParameter(0x01, 1);
    const qint64 key = 100;
    const QMap<qint64, QString> a{{2, "A2"}, {3, "A3"}, {4, ""}};
    const QMap<qint64, QString> b{{7, "B7"}};
    const QMap<qint64, QString> c{{1, "C1"}};
    list.display = {parameter("2.1", key, 1, 8, a), parameter("2.2", key, 1, 8, b),
                    parameter("2.3", key, 1, 8, c)};
    for (int i = 0; i < 3; ++i) {
        if (attributes.at(i) != QLatin1String("-"))
            list.display[i].Add_Text(key + 16, attributes.at(i));
    }
    // Positions: 0 the state parameter, then the three display parameters.
    const ValueTable current{
        {valueKey(0, 3), 0}, {valueKey(1, 3), p1}, {valueKey(2, 3), 7}, {valueKey(3, 3), 1}};
    ValueTable previous;
    const Evaluation e = evaluate(list, 3, 3, kAddress, kType, current, previous);
    QVERIFY(e.hasDisplay);
    QCOMPARE(e.info, info);
}

void TestPollEvaluation::stationsBeyond256KeepTheirValuesApart()
{
    QVERIFY(valueKey(0, 1) != valueKey(0, 257));
    QVERIFY(valueKey(1, 0) != valueKey(0, 256));

    const PollList list = oneStateParameter(0x0F, 1);
    ValueTable current{{valueKey(0, 1), 0}, {valueKey(0, 257), 0x01}};
    ValueTable previous;
    const Evaluation working = evaluate(list, 1, 1, kAddress, kType, current, previous);
    const Evaluation faulty = evaluate(list, 257, 1, kAddress, kType, current, previous);
    QVERIFY(!working.faulty);
    QVERIFY(faulty.faulty);
    QCOMPARE(previous.value(valueKey(0, 1)), qint64(0));
    QCOMPARE(previous.value(valueKey(0, 257)), qint64(1));
}

QTEST_GUILESS_MAIN(TestPollEvaluation)
#include "tst_pollevaluation.moc"
