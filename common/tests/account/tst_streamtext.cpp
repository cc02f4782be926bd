#include "account/StreamText.h"

#include <QDataStream>
#include <QTest>

#include <functional>

namespace {
// The bytes a Qt_5_15 stream writes for one value.
template <typename T> QByteArray streamed(const T &value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    out << value;
    return bytes;
}
} // namespace

// Reads one value at *pos and compares it with what was written.
using Reader = std::function<bool(const QByteArray &, int *)>;
Q_DECLARE_METATYPE(Reader)

// The bounds-checked readers of stream values beyond strings, against what QDataStream writes.
class TestStreamText : public QObject
{
    Q_OBJECT

private slots:
    void values_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Reader>("read"); // reads and compares with what was written
        auto int32 = [](qint32 v) {
            return Reader([v](const QByteArray &b, int *pos) {
                qint32 got = 0;
                return StreamText::readInt32(b, pos, &got) && got == v;
            });
        };
        auto bytes = [](const QByteArray &v) {
            return Reader([v](const QByteArray &b, int *pos) {
                QByteArray got("x");
                return StreamText::readBytes(b, pos, &got) && got == v &&
                       got.isNull() == v.isNull();
            });
        };
        auto when = [](const QDateTime &v) {
            return Reader([v](const QByteArray &b, int *pos) {
                QDateTime got;
                return StreamText::readDateTime(b, pos, &got) && got == v &&
                       got.timeSpec() == v.timeSpec() && got.isNull() == v.isNull();
            });
        };
        QTest::newRow("int32 -2") << streamed(qint32(-2)) << int32(-2);
        QTest::newRow("int32 0xFFFF") << streamed(qint32(0xFFFF)) << int32(0xFFFF);
        QTest::newRow("bytes") << streamed(QByteArray("\0\1ab", 4)) << bytes(QByteArray("\0\1ab", 4));
        QTest::newRow("empty bytes") << streamed(QByteArray("")) << bytes(QByteArray(""));
        QTest::newRow("null bytes") << streamed(QByteArray()) << bytes(QByteArray());
        const QDateTime local(QDate(2026, 2, 3), QTime(4, 5, 6, 7));
        QTest::newRow("local time") << streamed(local) << when(local);
        const QDateTime utc(QDate(1999, 12, 31), QTime(23, 59, 59), Qt::UTC);
        QTest::newRow("UTC") << streamed(utc) << when(utc);
        const QDateTime offset(QDate(2026, 7, 1), QTime(12, 0), Qt::OffsetFromUTC, 3 * 3600);
        QTest::newRow("offset") << streamed(offset) << when(offset);
        QTest::newRow("null date and time") << streamed(QDateTime()) << when(QDateTime());
    }

    // Each value reads back whole from its bytes; every shorter cut is refused and leaves the
    // position where it was.
    void values()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Reader, read);
        int pos = 0;
        QVERIFY(read(bytes, &pos));
        QCOMPARE(pos, bytes.size());
        const QByteArray lead("ab");
        pos = 2;
        QVERIFY(read(lead + bytes, &pos));
        QCOMPARE(pos, 2 + bytes.size());
        for (int n = 0; n < bytes.size(); ++n) {
            pos = 0;
            QVERIFY2(!read(bytes.left(n), &pos), qPrintable(QString::number(n)));
            QCOMPARE(pos, 0);
        }
    }

    void refusals()
    {
        int pos = 0;
        QByteArray data;
        // A byte count beyond the end.
        QVERIFY(!StreamText::readBytes(QByteArray::fromHex("7fffffff00"), &pos, &data));
        QCOMPARE(pos, 0);
        QDateTime when;
        QByteArray zone = streamed(QDateTime(QDate(2026, 1, 1), QTime(1, 0)));
        zone[12] = char(Qt::TimeZone);
        QVERIFY(!StreamText::readDateTime(zone, &pos, &when));
        QByteArray late = streamed(QDateTime(QDate(2026, 1, 1), QTime(1, 0)));
        late.replace(8, 4, QByteArray::fromHex("05265c00")); // 86400000 ms
        QVERIFY(!StreamText::readDateTime(late, &pos, &when));
        QCOMPARE(pos, 0);
    }
};

QTEST_GUILESS_MAIN(TestStreamText)
#include "tst_streamtext.moc"
