#include "QDigitLineWithConst.h"

#include "widgets/QDigitLine.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTest>
#include <QSignalSpy>

namespace {
// A plain decimal line from 0 to 100 with the constants given.
std::unique_ptr<QDigitLineWithConst> make(const QMap<int, QString> &constants)
{
    return std::make_unique<QDigitLineWithConst>(nullptr, 0, 100, 1, 0, 0, 10, QString(), QString(),
                                                 constants, false);
}
const QMap<int, QString> kLevels{{10, "Низкий"}, {20, "Средний"}, {30, "Высокий"}};
} // namespace

class TestDigitLineWithConst : public QObject
{
    Q_OBJECT
private slots:
    void combo()
    {
        auto w = make(kLevels);
        auto *combo = w->findChild<QComboBox *>();
        QCOMPARE(combo->count(), 4);
        QCOMPARE(combo->itemText(0), QString());
        QCOMPARE(combo->itemText(3), QStringLiteral("Высокий"));
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(w->findChild<QDigitLine *>()->minimumWidth(), 50);
    }

    // Typed text: every change is announced; a constant's value selects its name wherever it
    // stands, another value the empty entry.
    void typed_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("announced");
        QTest::newRow("first constant") << "10"
                                        << "Низкий" << 2;
        QTest::newRow("last constant") << "30"
                                       << "Высокий" << 2;
        QTest::newRow("no constant") << "25"
                                     << "" << 2;
        QTest::newRow("one digit") << "7"
                                   << "" << 1;
    }
    void typed()
    {
        QFETCH(QString, keys);
        QFETCH(QString, name);
        QFETCH(int, announced);
        auto w = make(kLevels);
        auto *line = w->findChild<QDigitLine *>();
        line->clear();
        QSignalSpy spy(w.get(), &QDigitLineWithConst::ValueChanged);
        QTest::keyClicks(line, keys);
        QCOMPARE(w->findChild<QComboBox *>()->currentText(), name);
        QCOMPARE(spy.count(), announced);
        QCOMPARE(w->Get_Value(), qint64(keys.toInt()));
    }

    void chosen()
    {
        auto w = make(kLevels);
        auto *combo = w->findChild<QComboBox *>();
        QSignalSpy spy(w.get(), &QDigitLineWithConst::ValueChanged);
        combo->setCurrentIndex(2);
        QCOMPARE(w->Get_Value(), qint64(20));
        QCOMPARE(spy.count(), 1);
        // The empty entry changes nothing and says nothing.
        combo->setCurrentIndex(0);
        QCOMPARE(w->Get_Value(), qint64(20));
        QCOMPARE(spy.count(), 1);
    }

    void outsideTheLimits()
    {
        auto w = make({{5, "Пять"}, {500, "Далеко"}});
        auto *combo = w->findChild<QComboBox *>();
        combo->setCurrentIndex(2);
        QCOMPARE(w->Get_Value(), qint64(100));
        QCOMPARE(combo->currentText(), QStringLiteral("Далеко"));
    }

    void setValue_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("announced");
        QTest::newRow("a constant") << qint64(20) << "Средний" << 1;
        QTest::newRow("another value") << qint64(44) << "" << 1;
        QTest::newRow("the value shown") << qint64(0) << "" << 0;
    }
    void setValue()
    {
        QFETCH(qint64, value);
        QFETCH(QString, name);
        QFETCH(int, announced);
        auto w = make(kLevels);
        w->Set_Value(0);
        QSignalSpy spy(w.get(), &QDigitLineWithConst::ValueChanged);
        w->Set_Value(value);
        QCOMPARE(w->Get_Value(), value);
        QCOMPARE(w->findChild<QComboBox *>()->currentText(), name);
        QCOMPARE(spy.count(), announced);
    }

    // Two names alike: setting a value selects by text, so the first entry of that name.
    void sharedName()
    {
        auto w = make({{1, "Так же"}, {2, "Так же"}});
        w->Set_Value(2);
        QCOMPARE(w->findChild<QComboBox *>()->currentIndex(), 1);
        QCOMPARE(w->Get_Value(), qint64(2));
    }

    void noConstants()
    {
        auto w = make({});
        QSignalSpy spy(w.get(), &QDigitLineWithConst::ValueChanged);
        w->Set_Value(12);
        QCOMPARE(w->Get_Value(), qint64(12));
        QCOMPARE(w->findChild<QComboBox *>()->count(), 1);
        QCOMPARE(spy.count(), 1);
    }
};

QTEST_MAIN(TestDigitLineWithConst)
#include "tst_digitlinewithconst.moc"
