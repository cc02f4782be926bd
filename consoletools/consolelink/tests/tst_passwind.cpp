#include "ConsoleDevice.h"
#include "ConsoleSecrets.h"
#include "PassWind.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <cstring>

namespace {

const QByteArray kSalt = QByteArray::fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0");

// A press, move or release at a point, with the buttons held after the event.
void pointer(QWidget &w, QEvent::Type type, QPoint at, Qt::MouseButtons held,
             Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent event(type, at, w.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

void click(QWidget &w, int key)
{
    const QPoint at = PassWind::keyRect(key).center();
    pointer(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
    pointer(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// The colour of a key's face, as the window shows it (a corner the legend leaves white).
QRgb face(QWidget &w, int key)
{
    return w.grab().toImage().pixel(PassWind::keyRect(key).topLeft() + QPoint(4, 4)) & 0xFFFFFF;
}

struct Caller
{
    quint8 buffer[48] = {};
    Caller() { std::memcpy(buffer + 32, kSalt.constData(), 16); }
    QByteArray key() const { return QByteArray(reinterpret_cast<const char *>(buffer), 32); }
};

constexpr QRgb kNormal = 0xBBBBBB;
constexpr QRgb kAllowed = 0xF4F48C;
constexpr QRgb kRefused = 0xFCA4A4;

} // namespace

class TestPassWind : public QObject
{
    Q_OBJECT

private slots:
    // Every key of both layouts, clicked at its centre after "." (0xA4) was typed.
    void everyKey_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("key");
        QTest::addColumn<QByteArray>("codes");
        QTest::addColumn<int>("layoutAfter");
        QTest::addColumn<bool>("open");
        for (int layout = 0; layout < 2; ++layout) {
            const char *name = layout ? "Latin" : "Cyrillic";
            for (int k = 1; k <= 48; ++k) {
                const quint8 code = quint8(layout == 1 && k <= 35 ? k : k + 0x80);
                QTest::addRow("%s key %d", name, k)
                    << layout << k << QByteArray("\xA4") + char(code) << layout << true;
            }
            QTest::addRow("%s switch", name) << layout << 49 << QByteArray("\xA4") << 1 - layout
                                             << true;
            QTest::addRow("%s backspace", name) << layout << 50 << QByteArray() << layout << true;
            QTest::addRow("%s Enter", name) << layout << 51 << QByteArray() << 0 << false;
        }
    }
    void everyKey()
    {
        QFETCH(int, layout);
        QFETCH(int, key);
        QFETCH(QByteArray, codes);
        QFETCH(int, layoutAfter);
        QFETCH(bool, open);
        Caller caller;
        PassWind w(0, caller.buffer);
        w.show();
        click(w, 36);
        if (layout == 1)
            click(w, PassWind::kSwitch);
        QCOMPARE(PassWind::layout(), layout);
        click(w, key);
        QCOMPARE(PassWind::typedCodes().toHex(), codes.toHex());
        QCOMPARE(PassWind::layout(), layoutAfter);
        QCOMPARE(w.isVisible(), open);
        QCOMPARE(w.result(), open ? 0 : 1);
        // The key of "." alone, derived by the simulator's own code.
        QCOMPARE(caller.key().toHex(),
                 open ? QByteArray(32, '\0').toHex()
                      : ConsoleDevice::deriveKey(QByteArray("\xA4"), kSalt).toHex());
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(caller.buffer + 32), 16), kSalt);
    }

    void releaseDecides()
    {
        Caller caller;
        PassWind w(0, caller.buffer);
        w.show();
        pointer(w, QEvent::MouseButtonPress, PassWind::keyRect(1).center(), Qt::LeftButton);
        pointer(w, QEvent::MouseMove, PassWind::keyRect(13).center(), Qt::LeftButton);
        QCOMPARE(face(w, 1), kNormal);
        QCOMPARE(face(w, 13), kAllowed);
        pointer(w, QEvent::MouseButtonRelease, PassWind::keyRect(7).center(), Qt::NoButton);
        QCOMPARE(PassWind::typedCodes().toHex(), QByteArray("87")); // Б, not А or В
        QCOMPARE(face(w, 13), kNormal);
    }

    void fullEntryAndEmptyEntryRefuse()
    {
        Caller caller;
        PassWind w(0, caller.buffer);
        w.show();
        struct Press
        {
            int key;
            QRgb colour;
        };
        const auto pressEach = [&w](const QList<Press> &presses) {
            for (const Press &p : presses) {
                pointer(w, QEvent::MouseButtonPress, PassWind::keyRect(p.key).center(),
                        Qt::LeftButton);
                QCOMPARE(face(w, p.key), p.colour);
                // Moving off the keys with the button held puts the face back.
                pointer(w, QEvent::MouseMove, QPoint(2, 2), Qt::LeftButton);
                QCOMPARE(face(w, p.key), kNormal);
            }
        };
        pressEach({{PassWind::kEnter, kRefused},
                   {PassWind::kBackspace, kRefused},
                   {PassWind::kSwitch, kAllowed},
                   {5, kAllowed}});
        click(w, PassWind::kEnter);
        click(w, PassWind::kBackspace);
        QVERIFY(w.isVisible());
        QCOMPARE(PassWind::typedLength(), 0);

        for (int i = 0; i < 32; ++i)
            click(w, 1 + i % 48);
        QCOMPARE(PassWind::typedLength(), 32);
        pressEach({{2, kRefused},
                   {48, kRefused},
                   {PassWind::kBackspace, kAllowed},
                   {PassWind::kEnter, kAllowed},
                   {PassWind::kSwitch, kAllowed}});
        const QByteArray full = PassWind::typedCodes();
        click(w, 2);
        QCOMPARE(PassWind::typedCodes(), full);
        click(w, PassWind::kBackspace);
        QCOMPARE(PassWind::typedCodes(), full.left(31));
    }

    void switchingLayoutKeepsTheCodes()
    {
        Caller caller;
        PassWind w(0, caller.buffer);
        w.show();
        for (const int k : {1, 7, 40})
            click(w, k);
        const QImage before = w.grab().toImage();
        click(w, PassWind::kSwitch);
        QCOMPARE(PassWind::typedCodes().toHex(), QByteArray("8187a8"));
        const QImage after = w.grab().toImage();
        // Three bars, then the white field.
        for (int i = 0; i < 4; ++i) {
            const QPoint bar(16 + 7 * i, 35);
            QCOMPARE(after.pixel(bar) & 0xFFFFFF, i < 3 ? 0u : 0xFFFFFFu);
            QCOMPARE(after.pixel(bar), before.pixel(bar));
        }
        click(w, 1);
        QCOMPARE(PassWind::typedCodes().toHex(), QByteArray("8187a801"));
    }

    // Each press, move and handled release steps the generator once; a release while the left
    // button is still held is no release of the keyboard.
    void pointerEventsStepTheGenerator()
    {
        Caller caller;
        PassWind w(0, caller.buffer);
        w.show();
        const ConsoleSecrets::GeneratorState start = ConsoleSecrets::generatorState();
        const QPoint a = PassWind::keyRect(3).center();
        pointer(w, QEvent::MouseButtonPress, a, Qt::LeftButton);
        pointer(w, QEvent::MouseMove, a + QPoint(1, 0), Qt::LeftButton);
        pointer(w, QEvent::MouseButtonRelease, a, Qt::LeftButton, Qt::RightButton);
        pointer(w, QEvent::MouseMove, a + QPoint(2, 0), Qt::LeftButton);
        pointer(w, QEvent::MouseButtonRelease, a, Qt::NoButton);
        pointer(w, QEvent::MouseMove, QPoint(1, 1), Qt::NoButton);
        const ConsoleSecrets::GeneratorState after = ConsoleSecrets::generatorState();
        ConsoleSecrets::setGeneratorState(start);
        for (int i = 0; i < 5; ++i)
            Gen_Next_Word();
        const ConsoleSecrets::GeneratorState expected = ConsoleSecrets::generatorState();
        QCOMPARE(after.n, expected.n);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(after.x), 64).toHex(),
                 QByteArray(reinterpret_cast<const char *>(expected.x), 64).toHex());
    }

    // Closed without Enter: result 0, the caller's buffer as it was, the typed codes wiped.
    void closingWithoutEnterWipes_data()
    {
        QTest::addColumn<bool>("destroyOnly");
        QTest::newRow("closed") << false;
        QTest::newRow("destroyed") << true;
    }
    void closingWithoutEnterWipes()
    {
        QFETCH(bool, destroyOnly);
        Caller caller;
        {
            PassWind w(2, caller.buffer);
            w.show();
            click(w, 10);
            click(w, 20);
            QCOMPARE(PassWind::typedLength(), 2);
            if (!destroyOnly) {
                w.close();
                QCOMPARE(w.result(), 0);
                QCOMPARE(PassWind::typedLength(), 0);
            }
        }
        QCOMPARE(PassWind::typedLength(), 0);
        QCOMPARE(caller.key(), QByteArray(32, '\0'));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(caller.buffer + 32), 16), kSalt);
    }
};

QTEST_MAIN(TestPassWind)
#include "tst_passwind.moc"
