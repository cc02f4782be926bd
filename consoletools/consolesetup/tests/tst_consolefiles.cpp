#include "BuildPaths.h"
#include "ConsoleFiles.h"
#include "ConsoleSimulator.h"
#include "FileDialogListing.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "platform/LegacyText.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QTest>

#include <cstring>

namespace {

template <typename T> T *child(QWidget &w, const QString &name)
{
    T *found = w.findChild<T *>(name);
    if (!found)
        qWarning("no %s", qPrintable(name));
    return found;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString fixture(const char *name)
{
    return BuildPaths::testData(QLatin1String(name));
}

QByteArray imageOf(const QByteArray &file)
{
    return file.mid(256, 2304);
}

QByteArray imageBytes(const ConfigImage &image)
{
    return QByteArray(reinterpret_cast<const char *>(image.data()), ConfigImage::kSize);
}

QByteArray entry(quint32 id, const QString &name)
{
    QByteArray e(16, '\0');
    for (int i = 0; i < 4; ++i)
        e[i] = char(id >> (8 * i));
    const QByteArray n = ConsoleSimulator::toCp866(name);
    std::memcpy(e.data() + 4, n.constData(), size_t(qMin(12, n.size())));
    return e;
}

// A file whose reading fails after its first bytes, as a damaged medium does.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(const QByteArray &good) : m_good(good) { open(ReadOnly); }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return false; }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        if (m_at >= m_good.size())
            return -1;
        const qint64 n = qMin<qint64>(max, m_good.size() - m_at);
        std::memcpy(data, m_good.constData() + m_at, size_t(n));
        m_at += int(n);
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_good;
    int m_at = 0;
};

} // namespace

class TestConsoleFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Answers the next file dialog with a path, checking its caption.
    static void choose(ModalAnswerer &answerer, const QString &caption, const QString &path)
    {
        answerer.answerWith([caption, path](QWidget *dialog) {
            auto *d = qobject_cast<QFileDialog *>(dialog);
            QVERIFY(d);
            QCOMPARE(d->windowTitle(), caption);
            auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            edit->setText(path);
            static_cast<QDialog *>(d)->done(QDialog::Accepted);
        });
    }

    static void click(MainWindow &w, const char *button)
    {
        QTest::mouseClick(child<QPushButton>(w, QLatin1String(button)), Qt::LeftButton);
    }

    void open(MainWindow &w, ModalAnswerer &answerer, const QString &path)
    {
        choose(answerer, QStringLiteral("Чтение конфигурации ПС из файла"), path);
        click(w, "FileReadButton");
    }

    void save(MainWindow &w, ModalAnswerer &answerer, const QString &path)
    {
        choose(answerer, QStringLiteral("Сохранение конфигурации ПС в файл"), path);
        click(w, "FileWriteButton");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        qputenv("ZELKON_REGISTRY", m_dir.filePath(QStringLiteral("none.ini")).toUtf8());
    }

    void openRestoresImageAndComment()
    {
        MainWindow w;
        w.show();
        ModalAnswerer answerer;
        open(w, answerer, fixture("config.ps_kal"));
        QCOMPARE(answerer.seen().size(), 1); // the dialog only
        QCOMPARE(imageBytes(w.image()).toHex(), imageOf(readFile(fixture("config.ps_kal"))).toHex());
        QCOMPARE(w.configTitle(), fixture("config.ps_kal"));
        QCOMPARE(w.windowTitle(), QLatin1Char('"') + fixture("config.ps_kal") + QLatin1Char('"'));
        QCOMPARE(child<QPlainTextEdit>(w, "comments")->toPlainText(),
                 QStringLiteral("Пульт ДНЦ\nсмена 2"));
        QCOMPARE(child<QLineEdit>(w, "IP_IPEdit")->text(), QStringLiteral("10.20.30.40"));
        QCOMPARE(child<QLineEdit>(w, "RemoteIPEdit")->text(), QStringLiteral("10.20.30.40"));
        QCOMPARE(child<QTableWidget>(w, "AB_tableWidget")->item(1, 1)->text(),
                 QStringLiteral("~e~e~e~e~e~e"));

        // Saved again unchanged, it is the same file byte for byte, and the owner's alone.
        const QString path = m_dir.filePath(QStringLiteral("again.ps_kal"));
        save(w, answerer, path);
        QVERIFY(answerer.waitHandled(2));
        QCOMPARE(readFile(path).toHex(), readFile(fixture("config.ps_kal")).toHex());
        QCOMPARE(QFile(path).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadUser | QFileDevice::WriteUser);
        QCOMPARE(w.windowTitle(), QLatin1Char('"') + path + QLatin1Char('"'));
        QCOMPARE(w.configTitle(), fixture("config.ps_kal"));
        // The next refresh shows the title of the file opened last.
        w.Image_To_Ui(1);
        QCOMPARE(w.windowTitle(), QLatin1Char('"') + fixture("config.ps_kal") + QLatin1Char('"'));
    }

    // A file whose console had no address (0.0.0.0, as a new configuration saves it) points
    // the network buttons at nobody: each says so in the status line, stays idle, sends
    // nothing and asks nothing.
    void fileWithoutConsoleAddress_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Считать") << "NetReadButton";
        QTest::newRow("Записать") << "NetWriteButton";
    }

    void fileWithoutConsoleAddress()
    {
        QFETCH(QString, button);
        const QString path = m_dir.filePath(QStringLiteral("no-address.ps_kal"));
        ModalAnswerer answerer;
        {
            MainWindow fresh;
            fresh.show();
            save(fresh, answerer, path);
            QVERIFY(answerer.waitHandled(1));
        }
        MainWindow w;
        w.show();
        child<QLineEdit>(w, "RemoteIPEdit")->setText(QStringLiteral("10.1.2.3"));
        open(w, answerer, path);
        QVERIFY(answerer.waitHandled(2));
        QCOMPARE(child<QLineEdit>(w, "RemoteIPEdit")->text(), QStringLiteral("0.0.0.0"));
        auto *status = child<QLabel>(w, "StatusInfo");
        status->clear();
        QTest::mouseClick(child<QPushButton>(w, button), Qt::LeftButton);
        QCOMPARE(status->text(), QStringLiteral("Не задан IP-адрес ПС"));
        QVERIFY(status->isVisible());
        QVERIFY(child<QPushButton>(w, "BreakButton")->isHidden());
        QVERIFY(child<QPushButton>(w, button)->isVisible());
        QVERIFY(w.findChildren<QUdpSocket *>().isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(answerer.seen().size(), 2);
    }

    // The image's address and number fields take only what they can hold: a save, a write or
    // an address-book row is refused by name and nothing is stored or sent (before, a group
    // above 255 was read as 255 and a port above 65535 as 65535).
    void typedFieldsRefusedByName_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("box");
        const QString file = QStringLiteral("Сохранение конфигурации ПС в файл|Ничего не "
                                            "сохранено и не отправлено:\n");
        const QString write = QStringLiteral("Запись параметров|Ничего не сохранено и не "
                                             "отправлено:\n");
        QTest::newRow("own address, file") << "IP_IPEdit" << "10.1.2.300" << "FileWriteButton"
                                           << file + "IP-адрес: 300 — больше 255";
        QTest::newRow("gateway, an empty group, file")
            << "Gate_IPEdit" << "10..2.3" << "FileWriteButton" << file + "Шлюз: группа 2 не заполнена";
        QTest::newRow("exchange address, network write")
            << "PBXIPEdit" << "999.1.1.1" << "NetWriteButton" << write + "IP-адрес АТС: 999 — больше 255";
        QTest::newRow("exchange port, serial write") << "PBXPortEdit" << "70000" << "ComWriteButton"
                                                     << write + "Порт АТС: 70000 — больше 65535";
        QTest::newRow("other console, address-book row")
            << "PSIPEdit" << "10.1.2.300" << "PSStoreButton"
            << "ВНИМАНИЕ!|Ничего не сохранено и не отправлено:\nIP-адрес ПС в списке: 300 — больше 255";
        QTest::newRow("DMR ID, address-book row")
            << "DMRIDEdit" << "99999999" << "DMRStoreButton"
            << "ВНИМАНИЕ!|Ничего не сохранено и не отправлено:\nDMR ID: 99999999 — больше 16777215";
    }

    void typedFieldsRefusedByName()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QString, box);
        MainWindow w;
        w.show();
        child<QLineEdit>(w, "RemoteIPEdit")->setText(QStringLiteral("10.1.2.3"));
        child<QTableWidget>(w, "DMR_tableWidget")->setCurrentCell(0, 0);
        child<QTableWidget>(w, "PS_tableWidget")->setCurrentCell(0, 0);
        const QString before = child<QTableWidget>(w, "DMR_tableWidget")->item(0, 0)->text();
        child<QLineEdit>(w, field)->setText(typed);
        ModalAnswerer answerer;
        click(w, button.toLatin1().constData());
        QCOMPARE(answerer.boxes(), QStringList(box));
        // Nothing went out and nothing was kept: no socket, no busy state, the row as it was.
        QVERIFY(w.findChildren<QUdpSocket *>().isEmpty());
        QVERIFY(child<QPushButton>(w, "BreakButton")->isHidden());
        QCOMPARE(child<QTableWidget>(w, "DMR_tableWidget")->item(0, 0)->text(), before);
    }

    // The console's own address: a group above 255 is named in the status line and nothing is
    // sent, as an address of none is.
    void consoleAddressNamedInTheStatus_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("status");
        QTest::newRow("above 255") << "878.1.2.3" << "IP-адрес ПС: 878 — больше 255";
        QTest::newRow("an empty group") << "10..2.3" << "IP-адрес ПС: группа 2 не заполнена";
        QTest::newRow("none") << "0.0.0.0" << "Не задан IP-адрес ПС";
        QTest::newRow("nothing typed") << "" << "Не задан IP-адрес ПС";
    }

    void consoleAddressNamedInTheStatus()
    {
        QFETCH(QString, typed);
        QFETCH(QString, status);
        MainWindow w;
        w.show();
        child<QLineEdit>(w, "RemoteIPEdit")->setText(typed);
        ModalAnswerer answerer;
        click(w, "NetReadButton");
        QCOMPARE(child<QLabel>(w, "StatusInfo")->text(), status);
        QVERIFY(w.findChildren<QUdpSocket *>().isEmpty());
        QVERIFY(answerer.seen().isEmpty());
    }

    void saveStoresEditsAndCutsTheComment()
    {
        MainWindow w;
        w.show();
        ModalAnswerer answerer;
        open(w, answerer, fixture("config.ps_kal"));
        child<QPlainTextEdit>(w, "comments")
            ->setPlainText(QString(120, QChar(0x0416)) + QLatin1Char('\n') +
                           QString(200, QLatin1Char('z')));
        const QString path = m_dir.filePath(QStringLiteral("comment.ps_kal"));
        save(w, answerer, path);
        QVERIFY(answerer.waitHandled(2));
        const QByteArray saved = readFile(path);
        QCOMPARE(saved.size(), 2560);
        QCOMPARE(saved.toHex(), readFile(fixture("long_comment.ps_kal")).toHex());
        QCOMPARE(saved.at(255), '\0');

        // An edit on page 0 reaches the file without a page change.
        child<QLineEdit>(w, "Gate_IPEdit")->setText(QStringLiteral("10.20.30.254"));
        save(w, answerer, path);
        QVERIFY(answerer.waitHandled(3));
        QCOMPARE(quint8(readFile(path).at(256 + 27)), quint8(254));
    }

    void refusedFiles_data()
    {
        QTest::addColumn<int>("at");   // byte changed, or -1
        QTest::addColumn<int>("size"); // file cut to this size, or -1
        QTest::newRow("magic") << 0 << -1;
        QTest::newRow("blank of the magic") << 9 << -1;
        QTest::newRow("zero byte 10") << 10 << -1;
        QTest::newRow("zero byte 11") << 11 << -1;
        QTest::newRow("CRC") << 13 << -1;
        QTest::newRow("comment") << 16 << -1;
        QTest::newRow("byte 255") << 255 << -1;
        QTest::newRow("image start") << 256 << -1;
        QTest::newRow("last byte") << 2559 << -1;
        QTest::newRow("one byte short") << -1 << 2559;
        QTest::newRow("empty") << -1 << 0;
    }
    void refusedFiles()
    {
        QFETCH(int, at);
        QFETCH(int, size);
        QByteArray bytes = readFile(fixture("config.ps_kal"));
        if (at >= 0)
            bytes[at] = char(bytes.at(at) ^ 0x01);
        if (size >= 0)
            bytes.truncate(size);
        const QString path = m_dir.filePath(QStringLiteral("bad.ps_kal"));
        QVERIFY(writeFile(path, bytes));

        MainWindow w;
        w.show();
        w.image()[500] = 0x5A;
        child<QPlainTextEdit>(w, "comments")->setPlainText(QStringLiteral("моё"));
        const ConfigImage before = w.image();
        const QString title = w.windowTitle();
        ModalAnswerer answerer;
        open(w, answerer, path);
        QVERIFY(answerer.waitHandled(2));
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("ОШИБКА!"));
        QCOMPARE(answerer.seen().at(1).text,
                 QStringLiteral("Неправильный формат файла или файл повреждён!"));
        QVERIFY(w.image() == before);
        QCOMPARE(child<QPlainTextEdit>(w, "comments")->toPlainText(), QStringLiteral("моё"));
        QCOMPARE(w.windowTitle(), title);
    }

    void unreadableFile()
    {
        MainWindow w;
        w.show();
        ModalAnswerer answerer;
        // A path below a regular file cannot be opened, even by root.
        const QString path = fixture("config.ps_kal") + QStringLiteral("/x.ps_kal");
        answerer.answerWith([path](QWidget *dialog) {
            auto *d = qobject_cast<QFileDialog *>(dialog);
            QVERIFY(d);
            d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
            // The open dialog checks that the file exists: hand the path over as chosen.
            d->selectFile(path);
            static_cast<QDialog *>(d)->done(QDialog::Accepted);
        });
        const ConfigImage before = w.image();
        click(w, "FileReadButton");
        QVERIFY(answerer.waitHandled(2));
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("ОШИБКА!"));
        QCOMPARE(answerer.seen().at(1).text,
                 QStringLiteral("Ошибка при открытии файла: %1\n").arg(path));
        QVERIFY(w.image() == before);
    }

    void longerFileReadByItsStart()
    {
        MainWindow w;
        w.show();
        ModalAnswerer answerer;
        open(w, answerer, fixture("long.ps_kal"));
        QCOMPARE(imageBytes(w.image()).toHex(), imageOf(readFile(fixture("config.ps_kal"))).toHex());
    }

    void rangeCheckBeforeTheWindowIsFilled()
    {
        MainWindow w;
        w.show();
        ModalAnswerer answerer;
        QString shownWhenAsked;
        choose(answerer, QStringLiteral("Чтение конфигурации ПС из файла"),
               fixture("range.ps_kal"));
        answerer.answerWith([&](QWidget *box) {
            shownWhenAsked = w.findChild<QLineEdit *>(QStringLiteral("IP_IPEdit"))->text();
            QCOMPARE(box->windowTitle(), QStringLiteral("ВНИМАНИЕ!"));
            static_cast<QDialog *>(box)->done(QMessageBox::Yes);
        });
        click(w, "FileReadButton");
        QVERIFY(answerer.waitHandled(2));
        QCOMPARE(shownWhenAsked, QStringLiteral("0.0.0.0"));
        QCOMPARE(int(w.image()[79]), 3);
        QCOMPARE(child<QLineEdit>(w, "IP_IPEdit")->text(), QStringLiteral("10.20.30.40"));
        QCOMPARE(child<QPlainTextEdit>(w, "DebugMemo")->toPlainText(),
                 QStringLiteral("Wrong value:  [79]=9"));
    }

    void unwritableTarget()
    {
        const QString good = m_dir.filePath(QStringLiteral("earlier.ps_kal"));
        QVERIFY(QFile::copy(fixture("config.ps_kal"), good));
        MainWindow w;
        w.show();
        ModalAnswerer answerer;
        const QString path = good + QStringLiteral("/below.ps_kal");
        save(w, answerer, path);
        QVERIFY(answerer.waitHandled(2));
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("ОШИБКА!"));
        QCOMPARE(answerer.seen().at(1).text,
                 QStringLiteral("Ошибка при открытии файла: %1\n").arg(path));
        QCOMPARE(w.windowTitle(), QStringLiteral("\"Новая конфигурация\""));
        QCOMPARE(readFile(good), readFile(fixture("config.ps_kal")));

        // Exports fail the same way.
        const QString text = good + QStringLiteral("/below.txt");
        choose(answerer, QStringLiteral("Экспорт адресной книги в файл"), text);
        click(w, "ABExportButton");
        QVERIFY(answerer.waitHandled(4));
        QCOMPARE(answerer.seen().at(3).text,
                 QStringLiteral("Ошибка при открытии файла: %1\n").arg(text));
    }

    // A name typed without its extension is saved with it (the proposed name carries it too)
    // and the Open dialog offers the file; an address book exported so is offered by Import.
    // A name of nothing but the extension is refused and nothing is written.
    void savedWithTheExtensionTheOpenDialogLists()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        MainWindow w;
        w.show();
        ModalAnswerer answerer;
        QString proposed;
        answerer.answerWith([&proposed](QWidget *dialog) {
            proposed = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
            static_cast<QDialog *>(dialog)->reject();
        });
        click(w, "FileWriteButton");
        QVERIFY(answerer.waitHandled(1));
        QCOMPARE(proposed, QStringLiteral("Новая конфигурация.ps_kal"));

        answerer.chooseFile(dir.filePath(QStringLiteral("cons1")));
        click(w, "FileWriteButton");
        answerer.chooseFile(dir.filePath(QStringLiteral("book.")));
        click(w, "ABExportButton");
        QVERIFY(answerer.waitHandled(3));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 QStringList({"book.txt", "cons1.ps_kal"}));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("cons1.ps_kal"))).size(), 2560);

        QStringList opened, imported;
        answerer.answerWith([&](QWidget *dialog) {
            opened = offeredNames(qobject_cast<QFileDialog *>(dialog), dir.path());
            static_cast<QDialog *>(dialog)->reject();
        });
        click(w, "FileReadButton");
        answerer.answerWith([&](QWidget *dialog) {
            imported = offeredNames(qobject_cast<QFileDialog *>(dialog), dir.path());
            static_cast<QDialog *>(dialog)->reject();
        });
        click(w, "ABImportButton");
        QVERIFY(answerer.waitHandled(5));
        QCOMPARE(opened, QStringList{"cons1.ps_kal"});
        QCOMPARE(imported, QStringList{"book.txt"});

        answerer.chooseFile(dir.filePath(QStringLiteral(".ps_kal")));
        answerer.answerMessageBox(QMessageBox::Ok);
        click(w, "FileWriteButton");
        QVERIFY(answerer.waitHandled(7));
        QCOMPARE(answerer.seen().at(6).title, QStringLiteral("ВНИМАНИЕ!"));
        QCOMPARE(answerer.seen().at(6).text,
                 QStringLiteral("Не задано имя файла: .ps_kal\nВведите имя перед расширением "
                                ".ps_kal."));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"book.txt", "cons1.ps_kal"}));
        QCOMPARE(w.windowTitle(), QLatin1Char('"') + dir.filePath(QStringLiteral("cons1.ps_kal")) +
                                      QLatin1Char('"'));
    }

    void storeShowsWhatWasStored()
    {
        MainWindow w;
        auto *ab = child<QTableWidget>(w, "AB_tableWidget");
        ab->setCurrentCell(3, 0);
        child<QLineEdit>(w, "ABIPEdit")->setText(QStringLiteral("192.168.001.020"));
        child<QLineEdit>(w, "ABNameEdit")->setText(QStringLiteral("Диспетчерская"));
        click(w, "ABStoreButton");
        QCOMPARE(ab->item(3, 0)->text(), QStringLiteral("192.168.1.20"));
        QCOMPARE(ab->item(3, 1)->text(), QStringLiteral("Диспетчерска"));
        QCOMPARE(w.image().IP4ToQStr(256 + 48), QStringLiteral("192.168.1.20"));

        auto *dmr = child<QTableWidget>(w, "DMR_tableWidget");
        dmr->setCurrentCell(5, 0);
        // The largest identifier; one above it is refused (typedFieldsRefusedByName).
        child<QLineEdit>(w, "DMRIDEdit")->setText(QStringLiteral("16777215"));
        child<QLineEdit>(w, "DMRNameEdit")->setText(QStringLiteral("Петров"));
        click(w, "DMRStoreButton");
        QCOMPARE(dmr->item(5, 0)->text(), QStringLiteral("16777215"));
        QCOMPARE(dmr->item(5, 1)->text(), QStringLiteral("Петров"));

        auto *ps = child<QTableWidget>(w, "PS_tableWidget");
        ps->setCurrentCell(11, 0);
        child<QLineEdit>(w, "PSIPEdit")->setText(QStringLiteral("010.1.2.254"));
        child<QLineEdit>(w, "PSNameEdit")->setText(QStringLiteral("Пульт"));
        click(w, "PSStoreButton");
        QCOMPARE(ps->item(11, 0)->text(), QStringLiteral("10.1.2.254"));
        QCOMPARE(w.image().text(576 + 16 * 11 + 4, 12), QStringLiteral("Пульт"));

        // Selecting a row fills the edit fields.
        child<QLineEdit>(w, "ABIPEdit")->setPalette(w.invalidPalette());
        ab->setCurrentCell(0, 1);
        QCOMPARE(child<QLineEdit>(w, "ABIPEdit")->text(), QStringLiteral("0.0.0.0"));
        QCOMPARE(child<QLineEdit>(w, "ABIPEdit")->palette().color(QPalette::Base),
                 w.validPalette().color(QPalette::Base));
        ab->setCurrentCell(3, 0);
        QCOMPARE(child<QLineEdit>(w, "ABNameEdit")->text(), QStringLiteral("Диспетчерска"));
        dmr->setCurrentCell(0, 0);
        dmr->setCurrentCell(5, 1);
        QCOMPARE(child<QLineEdit>(w, "DMRIDEdit")->text(), QStringLiteral("16777215"));
        QCOMPARE(child<QLineEdit>(w, "DMRNameEdit")->text(), QStringLiteral("Петров"));
        ps->setCurrentCell(0, 0);
        ps->setCurrentCell(11, 0);
        QCOMPARE(child<QLineEdit>(w, "PSIPEdit")->text(), QStringLiteral("10.1.2.254"));
    }

    void dmrSorts()
    {
        MainWindow w;
        const QList<QByteArray> entries{
            entry(7, "ёлка"),      entry(0, "Пусто"), entry(3, "Ель"),   entry(12, ""),
            entry(5, "Жук"),       entry(9, "zebra"), entry(2, "Apple"), entry(4, "9 рота"),
            entry(0x0700000B, "ЁЛКА"), entry(8, "ель"), entry(6, "apple")};
        auto put = [&w, &entries] {
            std::memset(w.image().data() + 768, 0, 768);
            for (int i = 0; i < entries.size(); ++i)
                std::memcpy(w.image().data() + 768 + 16 * i, entries[i].constData(), 16);
        };
        auto ids = [&w] {
            QStringList out;
            for (int i = 0; i < 12; ++i)
                out << w.image().DmrIdToQStr(768 + 16 * i);
            return out.join(QLatin1Char(' '));
        };
        auto names = [&w] {
            QStringList out;
            for (int i = 0; i < 12; ++i)
                out << w.image().text(772 + 16 * i, 12);
            return out.join(QLatin1Char('|'));
        };
        put();
        click(w, "DMRSortNum");
        QCOMPARE(ids(), QStringLiteral("2 3 4 5 6 7 8 9 11 12 0 0"));
        // Equal keys keep their order: the two empty entries stay as they were.
        QCOMPARE(w.image().text(772 + 16 * 10, 12), QStringLiteral("Пусто"));
        QCOMPARE(child<QTableWidget>(w, "DMR_tableWidget")->item(0, 0)->text(),
                 QStringLiteral("2"));

        put();
        click(w, "DMRSortName");
        QCOMPARE(names(), QStringLiteral("9 рота|Apple|apple|zebra|Ель|ель|ёлка|ЁЛКА|Жук|"
                                         "Пусто||"));
        QCOMPARE(child<QTableWidget>(w, "DMR_tableWidget")->item(6, 1)->text(),
                 QStringLiteral("ёлка"));
    }

    void nameKeys()
    {
        // Ё between Е and Ж; case-blind in both alphabets; digits before Latin before Cyrillic.
        const QByteArray e = ConsoleSimulator::toCp866(QStringLiteral("ЕеЁёЖжЯяAaZz09"));
        const auto key = [&e](int i) { return dmrNameKey(quint8(e.at(i))); };
        QCOMPARE(key(0), key(1));
        QCOMPARE(key(2), key(3));
        QCOMPARE(key(4), key(5));
        QCOMPARE(key(6), key(7));
        QVERIFY(key(0) < key(2) && key(2) < key(4) && key(4) < key(6));
        QCOMPARE(key(8), key(9));
        QVERIFY(key(12) < key(13) && key(13) < key(8) && key(8) < key(10) && key(10) < key(0));
    }

    void exportWritesEveryEntry()
    {
        MainWindow w;
        w.show();
        ModalAnswerer answerer;
        const QString path = m_dir.filePath(QStringLiteral("radio-out.txt"));
        choose(answerer, QStringLiteral("Экспорт адресной книги в файл"), path);
        click(w, "ABExportButton");
        QVERIFY(answerer.waitHandled(1));
        QByteArray expected;
        for (int i = 0; i < 15; ++i)
            expected += "0.0.0.0\t\n";
        QCOMPARE(readFile(path), expected);

        // Importing it leaves the empty entries empty.
        choose(answerer, QStringLiteral("Импорт адресной книги из файла"), path);
        click(w, "ABImportButton");
        QVERIFY(answerer.waitHandled(2));
        QCOMPARE(imageBytes(w.image()).mid(256, 240), QByteArray(240, '\0'));

        // Names go out in Windows-1251; DMR IDs in decimal.
        std::memcpy(w.image().data() + 768, entry(2501234, "Иванов").constData(), 16);
        std::memcpy(w.image().data() + 768 + 16 * 47, entry(1, "Ёж").constData(), 16);
        const QString dmrPath = m_dir.filePath(QStringLiteral("dmr-out.csv"));
        choose(answerer, QStringLiteral("Экспорт адресной книги в файл"), dmrPath);
        click(w, "DMRExportButton");
        QVERIFY(answerer.waitHandled(3));
        const QList<QByteArray> lines = readFile(dmrPath).split('\n');
        QCOMPARE(lines.size(), 49);
        QCOMPARE(lines[0], QByteArray("2501234\t\xC8\xE2\xE0\xED\xEE\xE2"));
        QCOMPARE(lines[1], QByteArray("0\t"));
        QCOMPARE(lines[47], QByteArray("1\t\xA8\xE6"));
        QCOMPARE(lines[48], QByteArray());

        const QString psPath = m_dir.filePath(QStringLiteral("ps-out.txt"));
        choose(answerer, QStringLiteral("Экспорт адресной книги в файл"), psPath);
        click(w, "PSExportButton");
        QVERIFY(answerer.waitHandled(4));
        QCOMPARE(readFile(psPath).count('\n'), 12);
    }

    void importCases()
    {
        MainWindow w;
        w.show();
        ModalAnswerer answerer;
        for (int i = 0; i < 15; ++i) {
            w.image().QStrToIP4(QStringLiteral("1.1.1.%1").arg(i), 256 + 16 * i);
            w.image().setText(QStringLiteral("Старое %1").arg(i), 260 + 16 * i, 12, 0);
        }
        choose(answerer, QStringLiteral("Импорт адресной книги из файла"), fixture("radio.txt"));
        click(w, "ABImportButton");
        QVERIFY(answerer.waitHandled(1));
        auto *ab = child<QTableWidget>(w, "AB_tableWidget");
        const QStringList expected{"10.0.0.7|Склад",  "10.0.0.8|Старое 1", "1.1.1.2|Старое 2",
                                   "10.0.0.9|Пост 9", "10.0.0.10|Старое 4", "1.1.1.5|Старое 5",
                                   "1.1.1.14|Старое 14"};
        const int rows[] = {0, 1, 2, 3, 4, 5, 14};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(ab->item(rows[i], 0)->text() + QLatin1Char('|') + ab->item(rows[i], 1)->text(),
                     expected[i]);

        for (int i = 0; i < 48; ++i)
            std::memcpy(w.image().data() + 768 + 16 * i, entry(100 + i, "Был").constData(), 16);
        choose(answerer, QStringLiteral("Импорт адресной книги из файла"), fixture("dmr.txt"));
        click(w, "DMRImportButton");
        QVERIFY(answerer.waitHandled(2));
        auto *dmr = child<QTableWidget>(w, "DMR_tableWidget");
        QCOMPARE(dmr->item(0, 0)->text() + dmr->item(0, 1)->text(), QStringLiteral("0Был"));
        QCOMPARE(dmr->item(1, 0)->text() + dmr->item(1, 1)->text(),
                 QStringLiteral("16777215Петров"));
        QCOMPARE(dmr->item(2, 0)->text() + dmr->item(2, 1)->text(), QStringLiteral("0Сидоров"));
        QCOMPARE(dmr->item(3, 0)->text() + dmr->item(3, 1)->text(), QStringLiteral("103Был"));

        // A line over 254 characters is read in pieces, each taken as a line.
        choose(answerer, QStringLiteral("Импорт адресной книги из файла"), fixture("long_line.txt"));
        click(w, "PSImportButton");
        QVERIFY(answerer.waitHandled(3));
        auto *ps = child<QTableWidget>(w, "PS_tableWidget");
        QCOMPARE(ps->item(0, 0)->text() + ps->item(0, 1)->text(),
                 QStringLiteral("10.1.1.1") + QString(12, QChar(0x042F)));
        QCOMPARE(ps->item(1, 0)->text() + ps->item(1, 1)->text(), QStringLiteral("0.0.0.0"));
        QCOMPARE(ps->item(2, 0)->text() + ps->item(2, 1)->text(), QStringLiteral("10.2.2.2Второй"));
    }

    void readErrorKeepsWhatWasRead()
    {
        ConfigImage image = ConfigImage::factory();
        image.QStrToIP4(QStringLiteral("9.9.9.9"), 256 + 32);
        FailingDevice device(QByteArray("10.0.0.1;\xC0\n10.0.0.2\n"));
        QVERIFY(!ConsoleTable::import(device, image, {256, 15, false}));
        QCOMPARE(image.IP4ToQStr(256), QStringLiteral("10.0.0.1"));
        QCOMPARE(image.text(260, 12), QStringLiteral("А"));
        QCOMPARE(image.IP4ToQStr(272), QStringLiteral("10.0.0.2"));
        QCOMPARE(image.IP4ToQStr(288), QStringLiteral("9.9.9.9"));
    }

    void junkImportedAsText()
    {
        MainWindow w;
        w.show();
        ModalAnswerer answerer;
        const QByteArray before = imageBytes(w.image());
        choose(answerer, QStringLiteral("Импорт адресной книги из файла"), fixture("junk.bin"));
        click(w, "DMRImportButton");
        QVERIFY(answerer.waitHandled(1));
        const QByteArray after = imageBytes(w.image());
        // Only the DMR book can change.
        QCOMPARE(after.left(768), before.left(768));
        QCOMPARE(after.mid(1536), before.mid(1536));
        for (int i = 0; i < 48; ++i)
            QVERIFY(quint8(after.at(768 + 16 * i + 3)) == 0 ||
                    after.mid(768 + 16 * i, 16) == before.mid(768 + 16 * i, 16));

        choose(answerer, QStringLiteral("Импорт адресной книги из файла"),
               m_dir.filePath(QStringLiteral("no-such.txt")));
        click(w, "ABImportButton");
        QVERIFY(answerer.waitHandled(2));
        // The open dialog may refuse a missing file itself; then nothing is read either.
        QVERIFY(imageBytes(w.image()).mid(256, 240) == before.mid(256, 240));
    }
};

QTEST_MAIN(TestConsoleFiles)
#include "tst_consolefiles.moc"
