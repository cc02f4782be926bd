#include "FileDialogListing.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "PasswordBlock.h"
#include "WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

namespace {

// A .kkp file written by Python from the file layout, with zlib's CRC-32.
bool pythonFile(const QString &path, const QByteArray &block, const QByteArray &magic,
                const QByteArray &tail = {})
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys,zlib,struct\n"
                                 "block=bytes.fromhex(sys.argv[2]); magic=bytes.fromhex(sys.argv[3])\n"
                                 "tail=bytes.fromhex(sys.argv[4])\n"
                                 "open(sys.argv[1],'wb').write(magic+struct.pack('<I',"
                                 "zlib.crc32(block))+block+tail)"),
                  path, QString::fromLatin1(block.toHex()), QString::fromLatin1(magic.toHex()),
                  QString::fromLatin1(tail.toHex())});
    return python.waitForFinished(30000) && python.exitCode() == 0;
}

QByteArray blockBytes()
{
    return QByteArray(reinterpret_cast<const char *>(PasswordBlock::instance().bytes()), 768);
}

// Every byte different from its neighbours, record 0 (MASTER) included; the administrators'
// names are 16 Cyrillic letters each, as the fields can show them.
QByteArray patternBlock()
{
    QByteArray block;
    for (int i = 0; i < 768; ++i) {
        const bool shownName = i >= 64 && i % 64 >= 48;
        block += char(shownName ? 0x80 + (i * 5) % 32 : (i * 7 + 3) & 0xFF);
    }
    return block;
}

const QByteArray kMagic = QByteArray("keykeeper") + QByteArray(3, '\0');
const QString kDamaged = QStringLiteral("Неправильный формат файла или файл повреждён!");

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestPasswordFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           m_dir.filePath(QStringLiteral("config")));
        qputenv("ZELKON_REGISTRY", m_dir.filePath(QStringLiteral("none.ini")).toUtf8());
    }

    void init() { PasswordBlock::instance().wipe(); }

    void emptyBlockSaves()
    {
        MainWindow w;
        QVERIFY(w.Save_Block_File(path("empty.kkp")));
        QVERIFY(pythonFile(path("expected.kkp"), QByteArray(768, '\0'), kMagic));
        const QByteArray saved = readAll(path("empty.kkp"));
        QCOMPARE(saved.size(), 784);
        QCOMPARE(saved.toHex(), readAll(path("expected.kkp")).toHex());
        QCOMPARE(QFile::permissions(path("empty.kkp")) & 0x7777,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                     QFileDevice::WriteUser);
    }

    // A file Python wrote loads whole, record 0 included, and saves back byte for byte; what
    // follows the first 784 bytes is not read.
    void loadAndSaveAgain_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("784 bytes") << QByteArray();
        QTest::newRow("800 bytes") << QByteArray(16, '\x5A');
    }
    void loadAndSaveAgain()
    {
        QFETCH(QByteArray, tail);
        QVERIFY(pythonFile(path("in.kkp"), patternBlock(), kMagic, tail));
        MainWindow w;
        ModalAnswerer answerer;
        QVERIFY(w.Load_Block_File(path("in.kkp")));
        QCOMPARE(answerer.seen().size(), 0);
        QCOMPARE(blockBytes().toHex(), patternBlock().toHex());
        // Loading does not take the names from the fields; saving does, so they must show them.
        QVERIFY(w.Save_Block_File(path("out.kkp")));
        QCOMPARE(readAll(path("out.kkp")).toHex(), readAll(path("in.kkp")).left(784).toHex());
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("box");
        QVERIFY(pythonFile(path("good.kkp"), patternBlock(), kMagic));
        const QByteArray good = readAll(path("good.kkp"));
        QByteArray changed = good;
        changed[16 + 500] = char(changed.at(16 + 500) ^ 0x01);
        QByteArray otherMagic = good;
        otherMagic[0] = 'K';
        QTest::newRow("a changed block byte") << changed << kDamaged;
        QTest::newRow("783 bytes") << good.left(783) << kDamaged;
        QTest::newRow("another magic") << otherMagic << kDamaged;
        QTest::newRow("empty") << QByteArray() << kDamaged;
        QTest::newRow("missing") << QByteArray("-") << QString();
    }
    void refusedFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, box);
        const QString name = path("refused.kkp");
        QFile::remove(name);
        if (file != "-") {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        } else {
            box = QStringLiteral("Ошибка при открытии файла:\n") + name;
        }
        std::memcpy(PasswordBlock::instance().bytes(), QByteArray(768, '\x11').constData(), 768);
        MainWindow w;
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        QVERIFY(!w.Load_Block_File(name));
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("ОШИБКА!"));
        QCOMPARE(answerer.seen().at(0).text, box);
        QCOMPARE(blockBytes(), QByteArray(768, '\x11'));
    }

    // A name typed without ".kkp" (or with a trailing dot) is saved with it, and the Open dialog
    // offers the file and loads it; a name of nothing but the extension is refused, and nothing
    // is written.
    void savedWithTheExtensionTheOpenDialogLists()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(pythonFile(path("pattern.kkp"), patternBlock(), kMagic));
        MainWindow w;
        w.show();
        QVERIFY(w.Load_Block_File(path("pattern.kkp")));
        ModalAnswerer answerer;
        answerer.chooseFile(dir.filePath(QStringLiteral("keys1")));
        w.findChild<QPushButton *>(QStringLiteral("FileWriteButton"))->click();
        answerer.chooseFile(dir.filePath(QStringLiteral("keys2.")));
        w.findChild<QPushButton *>(QStringLiteral("FileWriteButton"))->click();
        answerer.chooseFile(dir.filePath(QStringLiteral(".kkp")));
        answerer.answerMessageBox(QMessageBox::Ok);
        w.findChild<QPushButton *>(QStringLiteral("FileWriteButton"))->click();
        QVERIFY(answerer.waitHandled(4));
        QCOMPARE(answerer.seen().at(3).title, QStringLiteral("ВНИМАНИЕ!"));
        QCOMPARE(answerer.seen().at(3).text,
                 QStringLiteral("Не задано имя файла: .kkp\nВведите имя перед расширением .kkp."));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"keys1.kkp", "keys2.kkp"}));
        QCOMPARE(readAll(dir.filePath(QStringLiteral("keys1.kkp"))).mid(16).toHex(),
                 patternBlock().toHex());

        PasswordBlock::instance().wipe();
        QStringList offered;
        answerer.answerWith([&](QWidget *dialog) {
            auto *d = qobject_cast<QFileDialog *>(dialog);
            offered = offeredNames(d, dir.path());
            d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                ->setText(QStringLiteral("keys1.kkp"));
            QMetaObject::invokeMethod(d, "accept");
        });
        w.findChild<QPushButton *>(QStringLiteral("FileReadButton"))->click();
        QVERIFY(answerer.waitHandled(5));
        QCOMPARE(offered, QStringList({"keys1.kkp", "keys2.kkp"}));
        QCOMPARE(blockBytes().toHex(), patternBlock().toHex());
    }

    // Root writes anywhere a mode allows: a path below a regular file cannot be created. An
    // earlier file stays whole when a save fails.
    void unwritableTarget()
    {
        QFile plain(path("plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString target = path("plain") + QStringLiteral("/passwords.kkp");
        MainWindow w;
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        QVERIFY(!w.Save_Block_File(target));
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("ОШИБКА!"));
        QCOMPARE(answerer.seen().at(0).text,
                 QStringLiteral("Ошибка при открытии файла:\n") + target);
        QVERIFY(!QFile::exists(target));
    }

    // A write that fails part way (the disk full after 100 bytes): the box, and the file saved
    // earlier is left whole, with no half-written copy beside it.
    void failedWrite()
    {
        const QString dir = path("full");
        QVERIFY(QDir().mkpath(dir));
        const QString target = QDir(dir).filePath(QStringLiteral("passwords.kkp"));
        std::memcpy(PasswordBlock::instance().bytes(), patternBlock().constData(), 768);
        MainWindow w;
        QVERIFY(w.Save_Block_File(target));
        const QByteArray earlier = readAll(target);
        QCOMPARE(earlier.size(), 784);

        std::memcpy(PasswordBlock::instance().bytes(), QByteArray(768, '\x22').constData(), 768);
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        {
            WriteFailure::FileSizeLimit full(100);
            QVERIFY(full.isActive());
            QVERIFY(!w.Save_Block_File(target));
        }
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("ОШИБКА!"));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Ошибка при записи файла"));
        QCOMPARE(readAll(target).toHex(), earlier.toHex());
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"passwords.kkp"});
        QCOMPARE(blockBytes(), QByteArray(768, '\x22'));
    }
};

QTEST_MAIN(TestPasswordFiles)
#include "tst_passwordfiles.moc"
