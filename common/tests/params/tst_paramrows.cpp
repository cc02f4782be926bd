#include "params/ParamRows.h"

#include <QTest>

using namespace ParamRows;

Q_DECLARE_METATYPE(ParamRows::Editor)

namespace {

constexpr qint64 kAllOnes = -1;

// A parameter whose table 0 holds the given texts.
OIDPrototipe parameterWith(qint64 key, quint8 type, const QMap<qint64, QString> &texts)
{
    OIDPrototipe p;
    p.Set_OID(QStringLiteral("1.3.6.1.4.1.77.1.0"));
    p.Set_Key(key);
    p.Set_Type(type);
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it)
        p.Add_Text(it.key(), it.value());
    return p;
}

// A container (type 4, key 0x10) in table 0 with elements 1 (a number, base key 100) and 8 (a
// container, base key 200) whose own elements are 129 (base key 300) and 143 (base key 400);
// table 0 also holds key 16, which is no element number of table 0.
OIDPrototipe nestedContainer()
{
    OIDPrototipe p = parameterWith(0x10, 4,
                                   {{0x11, QStringLiteral("Контейнер")},
                                    {1, QStringLiteral("100")},
                                    {8, QStringLiteral("200")},
                                    {16, QStringLiteral("999")},
                                    {129, QStringLiteral("300")},
                                    {143, QStringLiteral("400")}});
    p.Add_Sub_Text(105, QStringLiteral("6"), 1);
    p.Add_Sub_Text(101, QStringLiteral("Первый"), 1);
    p.Add_Sub_Text(205, QStringLiteral("33"), 8);
    p.Add_Sub_Text(201, QStringLiteral("Вложенный"), 8);
    p.Add_Sub_Text(129, QString(), 8);
    p.Add_Sub_Text(143, QString(), 8);
    p.Add_Sub_Text(128, QString(), 8); // below the element range of table 8
    p.Add_Sub_Text(305, QStringLiteral("5"), 129);
    p.Add_Sub_Text(405, QStringLiteral("12"), 143);
    return p;
}

} // namespace

class TestParamRows : public QObject
{
    Q_OBJECT
private slots:
    // A key with all 64 bits set reads its row from the next table, a parameter's and an
    // element's alike; its type code too.
    void allOnesKeyReadsNextTable()
    {
        OIDPrototipe p = parameterWith(kAllOnes, 6, {{0, QStringLiteral("в таблице 0")}});
        p.Add_Sub_Text(0, QStringLiteral("Имя в таблице 1"), 1); // K + 1 runs round to 0
        p.Add_Sub_Text(6, QStringLiteral("1"), 1);               // K + 7
        const Row row = Row::parameter(p);
        QCOMPARE(row.table(), 1u);
        QCOMPARE(row.key(), ~quint64(0));
        QCOMPARE(row.name(), QStringLiteral("Имя в таблице 1"));
        QVERIFY(row.readOnly());

        p.Add_Text(3, QStringLiteral("18446744073709551615"));
        p.Add_Sub_Text(4, QStringLiteral("12"), 4); // attribute +5 of the next table
        p.Add_Sub_Text(4, QStringLiteral("1"), 3);  // attribute +5 of its own table: not read
        const Row element = Row::element(p, 3);
        QCOMPARE(element.table(), 4u);
        QCOMPARE(element.type(), 12);

        const OIDPrototipe highest = parameterWith(0x7FFFFFFFFFFFFFFF, 6, {});
        QCOMPARE(Row::parameter(highest).table(), 0u);
    }

    // Value texts are the entries under keys not above the key, ascending as unsigned numbers;
    // negative keys are large unsigned ones and so attributes.
    void valueTextsUpToKey()
    {
        const OIDPrototipe p = parameterWith(9, 1,
                                             {{5, QStringLiteral("пять")},
                                              {0, QStringLiteral("ноль")},
                                              {9, QStringLiteral("девять")},
                                              {10, QStringLiteral("Имя")},
                                              {12, QStringLiteral("-5")},
                                              {-3, QStringLiteral("выше всех")}});
        const Row row = Row::parameter(p);
        QCOMPARE(row.valueKeys(), (QList<qint64>{0, 5, 9}));
        QCOMPARE(row.valueTexts(), (QStringList{"ноль", "пять", "девять"}));
        QCOMPARE(row.keys(), (QList<qint64>{0, 5, 9, 10, 12, -3}));
        QCOMPARE(row.name(), QStringLiteral("Имя"));
        QCOMPARE(row.attributeNumber(Minimum), -5);
        QVERIFY(!row.has(Maximum));
        QCOMPARE(editorFor(row), Editor::Choice);

        const OIDPrototipe bare = parameterWith(0, 1, {{1, QStringLiteral("Имя")}});
        const Row empty = Row::parameter(bare);
        QCOMPARE(empty.valueTexts(), QStringList{});
        QCOMPARE(editorFor(empty), Editor::NumberLine);
    }

    // The element walk two levels deep: element numbers, base keys, type codes and widget keys
    // (sign-extended for element numbers of 128 and above).
    void elementsTwoLevelsDeep()
    {
        const OIDPrototipe p = nestedContainer();
        const Row top = Row::parameter(p);
        QCOMPARE(editorFor(top), Editor::Container);
        QCOMPARE(top.elements(), (QList<quint32>{1, 8}));

        const Row first = Row::element(p, 1);
        QCOMPARE(first.key(), 100u);
        QCOMPARE(first.type(), 6);
        QCOMPARE(first.name(), QStringLiteral("Первый"));
        QCOMPARE(editorFor(first), Editor::NumberLine);

        const Row inner = Row::element(p, 8);
        QCOMPARE(inner.key(), 200u);
        QCOMPARE(inner.type(), 33);
        QCOMPARE(inner.elements(), (QList<quint32>{129, 143}));
        QCOMPARE(Row::element(p, 129).type(), 5);
        QCOMPARE(Row::element(p, 143).key(), 400u);
        QCOMPARE(editorFor(Row::element(p, 143)), Editor::MacAddress);

        const quint64 topKey = 0x0300;
        const quint64 innerKey = elementKey(topKey, 8);
        QCOMPARE(innerKey, quint64(0x08000300));
        QCOMPARE(elementKey(innerKey, 129), quint64(0xFFFFFFFF81000300));
        QCOMPARE(elementKey(innerKey, 143), quint64(0xFFFFFFFF8F000300));
        QCOMPARE(elementKey(0xFFFFFFFF8F000300, 5), quint64(0x05000300));

        // Table 17 would hold elements 273 to 287, which no widget key can carry.
        OIDPrototipe deep = parameterWith(0x10, 4, {{17, QStringLiteral("50")}});
        deep.Add_Sub_Text(55, QStringLiteral("4"), 17);
        deep.Add_Sub_Text(273, QStringLiteral("60"), 17);
        QCOMPARE(Row::element(deep, 17).elements(), QList<quint32>{});
        // Element numbers of table 15 end at 255.
        OIDPrototipe last = parameterWith(0x10, 4, {{15, QStringLiteral("50")}});
        last.Add_Sub_Text(55, QStringLiteral("4"), 15);
        last.Add_Sub_Text(255, QStringLiteral("60"), 15);
        QCOMPARE(Row::element(last, 15).elements(), QList<quint32>{255});
    }

    void keysAndStretch()
    {
        QCOMPARE(bitKey(0x0300, 0), quint64(0x0300));
        QCOMPARE(bitKey(0x0300, 2), quint64(0x20300));
        QCOMPARE(bitKey(0x05000300, 1), quint64(0x05010300));
        QCOMPARE(stretch(quint64(17) << 8), 1);
        QCOMPARE(stretch(quint64(15) << 8), 15);
        QCOMPARE(stretch(elementKey(quint64(18) << 8, 3)), 2);
    }

    void editors_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("valueTexts");
        QTest::addColumn<ParamRows::Editor>("editor");
        for (int t : {1, 6, 7, 8, 9, 15}) {
            QTest::addRow("%d with texts", t) << t << true << Editor::Choice;
            QTest::addRow("%d without texts", t) << t << false << Editor::NumberLine;
        }
        QTest::newRow("2") << 2 << true << Editor::RealNumber;
        QTest::newRow("3") << 3 << false << Editor::Text;
        for (int t : {4, 11, 33, 34, 35, 36, 37, 38})
            QTest::addRow("%d", t) << t << true << Editor::Container;
        QTest::newRow("5") << 5 << false << Editor::Address;
        QTest::newRow("10") << 10 << false << Editor::Oid;
        QTest::newRow("12") << 12 << false << Editor::MacAddress;
        for (int t : {13, 14, 17, 18, 19, 20, 21})
            QTest::addRow("%d", t) << t << true << Editor::BitGroup;
        for (int t : {48, 49, 50, 51, 64, 65, 66})
            QTest::addRow("%d", t) << t << false << Editor::ProgramOwn;
        for (int t : {0, 16, 22, 32, 39, 47, 52, 63, 67, 255})
            QTest::addRow("%d", t) << t << true << Editor::Nothing;
    }

    void editors()
    {
        QFETCH(int, type);
        QFETCH(bool, valueTexts);
        QFETCH(ParamRows::Editor, editor);
        // Element rows take any type code, also those a parameter's type cannot hold.
        OIDPrototipe p = parameterWith(0x10, 4, {{1, QStringLiteral("40")}});
        p.Add_Sub_Text(45, QString::number(type), 1);
        if (valueTexts)
            p.Add_Sub_Text(3, QStringLiteral("текст"), 1);
        QCOMPARE(editorFor(Row::element(p, 1)), editor);
    }

    void numberRanges_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("key");
        QTest::addColumn<QStringList>("attributes"); // +3, +4, +22, +21; "-" absent
        QTest::addColumn<QList<qint64>>("range");    // minimum, maximum, step, exponent
        const QStringList none{"-", "-", "-", "-"};
        QTest::newRow("integer 65535")
            << 1 << qint64(65535) << none << QList<qint64>{-32767, 32767, 1, 0};
        QTest::newRow("unsigned 65535")
            << 6 << qint64(65535) << none << QList<qint64>{0, 65535, 1, 0};
        QTest::newRow("key 0") << 1 << qint64(0) << none << QList<qint64>{0, 0, 1, 0};
        QTest::newRow("attributes")
            << 7 << qint64(255) << QStringList{"-10", "9000000000", "5", "-2"}
            << QList<qint64>{-10, 9000000000, 5, -2};
        QTest::newRow("no numbers")
            << 1 << qint64(255) << QStringList{"abc", "", "1x", "-"} << QList<qint64>{0, 0, 0, 0};
    }

    void numberRanges()
    {
        QFETCH(int, type);
        QFETCH(qint64, key);
        QFETCH(QStringList, attributes);
        QFETCH(QList<qint64>, range);
        OIDPrototipe p = parameterWith(key, quint8(type), {});
        const int offsets[] = {Minimum, Maximum, Step, Exponent};
        for (int i = 0; i < 4; ++i) {
            if (attributes.at(i) != QLatin1String("-"))
                p.Add_Text(key + offsets[i], attributes.at(i));
        }
        const NumberRange r = numberRange(Row::parameter(p));
        QCOMPARE((QList<qint64>{r.minimum, r.maximum, r.step, qint64(r.exponent)}), range);
    }

    void textMasks()
    {
        const QMap<QString, QString> cases{
            {"8", "XXXXXXXX"}, {"0", ""}, {"-3", ""}, {"abc", ""}, {"1", "X"}};
        for (auto it = cases.constBegin(); it != cases.constEnd(); ++it) {
            const OIDPrototipe p = parameterWith(0, 3, {{4, it.key()}});
            QCOMPARE(textMask(Row::parameter(p)), it.value());
        }
        const OIDPrototipe noMask = parameterWith(0, 3, {});
        QCOMPARE(textMask(Row::parameter(noMask)), QString());
        const OIDPrototipe huge = parameterWith(0, 3, {{4, "99999999"}});
        QCOMPARE(textMask(Row::parameter(huge)).size(), 32767);
    }

    void frameAttributes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("declaration"); // number|title|h or v; "-" none
        QTest::addColumn<QString>("placement");   // d(eclaring) or m(ember) and number; "-" none
        QTest::newRow("horizontal") << "1:7:Связь:h"
                                    << "7|Связь|h"
                                    << "d7";
        QTest::newRow("vertical") << "1:7:Связь"
                                  << "7|Связь|v"
                                  << "d7";
        QTest::newRow("other orientation") << "1:7:Связь:H"
                                           << "7|Связь|v"
                                           << "d7";
        QTest::newRow("empty title") << "1:3:"
                                     << "3||v"
                                     << "d3";
        QTest::newRow("no title") << "1:7"
                                  << "-"
                                  << "d7";
        QTest::newRow("member") << "0:7"
                                << "-"
                                << "m7";
        QTest::newRow("member, more fields") << "2:9:x:h"
                                             << "-"
                                             << "m9";
        QTest::newRow("no number") << "0:abc"
                                   << "-"
                                   << "m0";
        QTest::newRow("one field") << "1"
                                   << "-"
                                   << "-";
        QTest::newRow("empty") << ""
                               << "-"
                               << "-";
    }

    void frameAttributes()
    {
        QFETCH(QString, text);
        QFETCH(QString, declaration);
        QFETCH(QString, placement);
        const FrameDeclaration d = frameDeclaration(text);
        QCOMPARE(
            d.valid
                ? QStringLiteral("%1|%2|%3").arg(d.number).arg(d.title, d.horizontal ? "h" : "v")
                : QStringLiteral("-"),
            declaration);
        const FramePlacement p = framePlacement(text);
        QCOMPARE(p.valid ? QStringLiteral("%1%2").arg(p.declaring ? "d" : "m").arg(p.number)
                         : QStringLiteral("-"),
                 placement);
    }

    void tabAttributes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("declaration"); // number|titles joined by ","; "-" none
        QTest::addColumn<QString>("placement");   // d<set> or m<set>/<page>; "-" none
        QTest::newRow("two pages") << "1:2:7:A:B"
                                   << "7|A,B"
                                   << "d7";
        QTest::newRow("value lists after the titles") << "1:2:7:A:B:0,1:1"
                                                      << "7|A,B"
                                                      << "d7";
        QTest::newRow("missing title") << "1:3:7:A:B"
                                       << "-"
                                       << "d7";
        QTest::newRow("no count") << "1:x:4"
                                  << "4|"
                                  << "d4";
        QTest::newRow("negative count") << "1:-1:4:A"
                                        << "-"
                                        << "d4";
        QTest::newRow("short") << "1:2"
                               << "-"
                               << "-";
        QTest::newRow("member") << "0:3:1"
                                << "-"
                                << "m3/1";
        QTest::newRow("member without page") << "0:3"
                                             << "-"
                                             << "-";
        QTest::newRow("member, no numbers") << "x:y:z"
                                            << "-"
                                            << "m0/0";
    }

    void tabAttributes()
    {
        QFETCH(QString, text);
        QFETCH(QString, declaration);
        QFETCH(QString, placement);
        const TabDeclaration d = tabDeclaration(text);
        QCOMPARE(d.valid ? QStringLiteral("%1|%2").arg(d.number).arg(d.titles.join(','))
                         : QStringLiteral("-"),
                 declaration);
        if (d.valid)
            QCOMPARE(d.titles.size(), d.count);
        const TabPlacement p = tabPlacement(text);
        QString seen = QStringLiteral("-");
        if (p.valid) {
            seen = p.declaring ? QStringLiteral("d%1").arg(p.set)
                               : QStringLiteral("m%1/%2").arg(p.set).arg(p.page);
        }
        QCOMPARE(seen, placement);
    }
};

QTEST_APPLESS_MAIN(TestParamRows)
#include "tst_paramrows.moc"
