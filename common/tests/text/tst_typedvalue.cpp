#include "text/TypedValue.h"

#include <QTest>

using TypedValue::Shape;

Q_DECLARE_METATYPE(TypedValue::Shape)

// What the suite's address, MAC and number fields take: a value only as the field shows it,
// every other text refused with the group at fault named.
class TestTypedValue : public QObject
{
    Q_OBJECT
private slots:
    void reading_data()
    {
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("maskBlanks");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("groups");

        const Shape a = Shape::Address;
        // As an input mask "000.000.000.000" shows its text: blanks where no digit stands.
        QTest::newRow("address, masked") << a << "192.168.0  .1  " << true << "" << "192 168 0 1";
        QTest::newRow("address, typed over a default")
            << a << "127.878.0  .21 " << true << "878 — больше 255" << "";
        QTest::newRow("address, first group above") << a << "300.1.2.3" << true << "300 — больше 255"
                                                     << "";
        QTest::newRow("address, empty group")
            << a << "10 .   .0  .1  " << true << "группа 2 не заполнена" << "";
        QTest::newRow("address, empty field") << a << "   .   .   .   " << true
                                              << "группа 1 не заполнена" << "";
        QTest::newRow("address, nothing") << a << "" << true << "не заполнено" << "";
        QTest::newRow("address, blank inside a group")
            << a << "1 7.0.0.1" << true << "«1 7» — пробел в числе" << "";
        QTest::newRow("address, leading zeros of the group") << a << "010.001.000.255" << true << ""
                                                             << "10 1 0 255";
        QTest::newRow("address, 0.0.0.0 is whole") << a << "0.0.0.0" << true << "" << "0 0 0 0";
        QTest::newRow("address, blanks around") << a << " 10.1.2.3 " << false << ""
                                                << "10 1 2 3";

        // Texts pasted or read from a file: no mask's blanks in them.
        QTest::newRow("pasted letters") << a << "10.1a.2.3" << false << "«1a» — не число" << "";
        QTest::newRow("pasted spaces") << a << "10. 1.2.3" << false << "« 1» — пробел в числе" << "";
        QTest::newRow("pasted five groups") << a << "1.2.3.4.5" << false << "групп: 5, нужно 4"
                                            << "";
        QTest::newRow("pasted three groups") << a << "1.2.3" << false << "групп: 3, нужно 4" << "";
        QTest::newRow("pasted leading zero run")
            << a << "0000192.168.0.1" << false << "«0000192» — больше 3 цифр" << "";
        QTest::newRow("pasted sign") << a << "-1.2.3.4" << false
                                     << "«-1» — знак перед числом не допускается" << "";
        QTest::newRow("pasted plus") << a << "10.+1.2.3" << false
                                     << "«+1» — знак перед числом не допускается" << "";
        QTest::newRow("pasted hex") << a << "0x0a.1.2.3" << false << "«0x0a» — не число" << "";
        QTest::newRow("huge group") << a << "99999999999999999999.1.2.3" << false
                                    << "«99999999999999999999» — больше 3 цифр" << "";

        const Shape s = Shape::ShortAddress;
        QTest::newRow("short address") << s << "10 .20 .300  " << true << "" << "10 20 300";
        QTest::newRow("short address, last group to 65535")
            << s << "1.2.65535" << true << "" << "1 2 65535";
        QTest::newRow("short address, last group above")
            << s << "1.2.70000" << true << "70000 — больше 65535" << "";
        QTest::newRow("short address, second group above")
            << s << "1.256.1" << true << "256 — больше 255" << "";

        const Shape m = Shape::Mac;
        QTest::newRow("mac") << m << "00:1A:2b:3C:4D:5E" << true << "" << "0 26 43 60 77 94";
        QTest::newRow("mac, one digit") << m << "0 :1A:2B:3C:4D:5E" << true << "" << "0 26 43 60 77 94";
        QTest::newRow("mac, empty group")
            << m << "00:  :2B:3C:4D:5E" << true << "группа 2 не заполнена" << "";
        QTest::newRow("mac, above FF") << m << "00:1FF:2B:3C:4D:5E" << false
                                       << "«1FF» — больше 2 цифр" << "";
        QTest::newRow("mac, not hex") << m << "00:1G:2B:3C:4D:5E" << false << "«1G» — не число"
                                      << "";
        QTest::newRow("mac, seven groups") << m << "00:11:22:33:44:55:66" << false
                                           << "групп: 7, нужно 6" << "";
    }

    void reading()
    {
        QFETCH(Shape, shape);
        QFETCH(QString, text);
        QFETCH(bool, maskBlanks);
        QFETCH(QString, fault);
        QFETCH(QString, groups);
        const TypedValue::Reading r = TypedValue::read(text, shape, maskBlanks);
        QCOMPARE(r.fault, fault);
        QCOMPARE(r.ok(), fault.isEmpty());
        QStringList got;
        for (quint32 g : r.groups)
            got << QString::number(g);
        QCOMPARE(got.join(QLatin1Char(' ')), groups);
    }

    void stationWordHoldsTheFirstGroupLowest()
    {
        QCOMPARE(TypedValue::stationWord(TypedValue::read(QStringLiteral("127.87.0.21"),
                                                         Shape::Address)),
                 21u << 24 | 0u << 16 | 87u << 8 | 127u);
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("maximum");
        QTest::addColumn<QString>("fault");
        QTest::newRow("port") << "5060" << 65535u << "";
        QTest::newRow("port above") << "70000" << 65535u << "70000 — больше 65535";
        QTest::newRow("port, letters") << "50a0" << 65535u << "«50a0» — не число";
        QTest::newRow("port, sign") << "-1" << 65535u << "«-1» — знак перед числом не допускается";
        QTest::newRow("port, empty") << " " << 65535u << "не заполнено";
        QTest::newRow("identifier, leading zero run")
            << "000000001" << 16777215u << "«000000001» — больше 8 цифр";
    }

    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(uint, maximum);
        QFETCH(QString, fault);
        QCOMPARE(TypedValue::readNumber(text, maximum).fault, fault);
    }

    void numberFaults()
    {
        using TypedValue::Number;
        QCOMPARE(TypedValue::numberFault(Number::Above, QStringLiteral("999"), QStringLiteral("255")),
                 QStringLiteral("999 — больше 255"));
        QCOMPARE(TypedValue::numberFault(Number::Below, QStringLiteral("-5"), QStringLiteral("0")),
                 QStringLiteral("-5 — меньше 0"));
        QCOMPARE(TypedValue::numberFault(Number::Empty, QString()), QStringLiteral("не заполнено"));
        QCOMPARE(TypedValue::numberFault(Number::Held, QStringLiteral("5")), QString());
        QCOMPARE(TypedValue::named(QStringLiteral("IP"), QStringLiteral("878 — больше 255")),
                 QStringLiteral("IP: 878 — больше 255"));
    }
};

QTEST_APPLESS_MAIN(TestTypedValue)
#include "tst_typedvalue.moc"
