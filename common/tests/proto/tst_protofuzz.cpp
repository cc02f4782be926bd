#include "BuildPaths.h"
#include "proto/PrototipeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <random>

// Under the sanitizers every allocation passes this hook, so the test can see the largest
// single block the reader asked for. Without them the hook is absent and only crashes count.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                         void (*)(const volatile void *))
    __attribute__((weak));

namespace {
std::atomic<size_t> largestAllocation{0};

void noteAllocation(const volatile void *, size_t size)
{
    size_t seen = largestAllocation.load(std::memory_order_relaxed);
    while (size > seen && !largestAllocation.compare_exchange_weak(seen, size))
        ;
}

void noteFree(const volatile void *) {}

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Zlib's window and libpng's state are allocated whatever the file holds.
constexpr size_t kFixedOverhead = 64 * 1024;
} // namespace

class TestProtoFuzz : public QObject
{
    Q_OBJECT

    // In memory where the machine has it: the writer syncs every file it commits.
    QTemporaryDir m_dir{QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/tst_protofuzz-XXXXXX")
                                                  : QDir::tempPath() + "/tst_protofuzz-XXXXXX"};
    QString m_path;
    QVector<QByteArray> m_variants;
    size_t m_largest = 0;
    size_t m_largestOverall = 0;
    int m_accepted = 0;

    void addVariants(const QByteArray &base)
    {
        m_variants << base;
        // Every truncation.
        for (int n = 0; n < base.size(); ++n)
            m_variants << base.left(n);
        // Hostile counts and lengths at every offset.
        for (int pos = 0; pos + 4 <= base.size(); ++pos) {
            for (quint32 value : {0x7FFFFFFFu, 0xFFFFFFFFu, 0x00010000u}) {
                QByteArray v = base;
                for (int i = 0; i < 4; ++i)
                    v[pos + i] = char(value >> (8 * (i % 4)) & 0xFF);
                m_variants << v;
            }
        }
        // Random byte flips, one to four at a time, from a fixed seed.
        std::mt19937 random(20240611u);
        for (int n = 0; n < 2000; ++n) {
            QByteArray v = base;
            const int flips = 1 + int(random() % 4);
            for (int i = 0; i < flips; ++i) {
                const int at = int(random() % quint32(v.size()));
                v[at] = char(v.at(at) ^ char(1 + random() % 255));
            }
            m_variants << v;
        }
    }

    int readVariant(const QByteArray &bytes, QVector<StationPrototype> &list)
    {
        QFile f(m_path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return -1;
        f.close();
        largestAllocation = 0;
        const int result = PrototipeFile().Read_Proto_File(list, m_path);
        m_largest = largestAllocation;
        m_largestOverall = qMax(m_largestOverall, m_largest);
        return result;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath("variant.proto");
        addVariants(contentOf(BuildPaths::testData(QStringLiteral("full.proto"))));
        addVariants(contentOf(BuildPaths::testData(QStringLiteral("three.proto"))));
        addVariants(contentOf(BuildPaths::testData(QStringLiteral("huge_image.proto"))));
        QVERIFY(m_variants.size() > 10000);
        if (__sanitizer_install_malloc_and_free_hooks)
            __sanitizer_install_malloc_and_free_hooks(noteAllocation, noteFree);
        else
            qInfo("no sanitizer allocation hook: allocation sizes are not checked");
    }

    // Each variant reads as 0 with its station types appended, or as 1 with the list left as it
    // was; nothing crashes and no block outgrows the file.
    void damagedFilesFailCleanly()
    {
        QtMessageHandler previous = qInstallMessageHandler(quiet); // libpng's complaints
        QVector<StationPrototype> list(1);
        for (int i = 0; i < m_variants.size(); ++i) {
            const QByteArray &bytes = m_variants[i];
            list.resize(1);
            const int result = readVariant(bytes, list);
            if (result == 0)
                ++m_accepted;
            else if (result != 1 || list.size() != 1)
                QFAIL(qPrintable(QString("variant %1 gave %2 with %3 station types")
                                     .arg(i)
                                     .arg(result)
                                     .arg(list.size())));
            if (m_largest > size_t(bytes.size()) * 4 + kFixedOverhead)
                QFAIL(qPrintable(QString("variant %1 of %2 bytes allocated %3 bytes at once")
                                     .arg(i)
                                     .arg(bytes.size())
                                     .arg(m_largest)));
            // What was read can be written again.
            for (int k = 1; k < list.size(); ++k) {
                if (PrototipeFile().Write_Proto_Files({list[k]}, m_dir.filePath("again.proto"),
                                                      false) != 0)
                    QFAIL(qPrintable(QString("variant %1 could not be written again").arg(i)));
            }
        }
        qInstallMessageHandler(previous);
        qInfo("%d variants, %d read as whole files, largest block %d bytes", int(m_variants.size()),
              m_accepted, int(m_largestOverall));
        QVERIFY(m_accepted > 0);
    }

    void cleanupTestCase()
    {
        if (__sanitizer_install_malloc_and_free_hooks)
            __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
    }
};

QTEST_GUILESS_MAIN(TestProtoFuzz)
#include "tst_protofuzz.moc"
