#include "ConsoleSimulator.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <iterator>

namespace {

template <typename T> T *child(QWidget &w, const QString &name)
{
    T *found = w.findChild<T *>(name);
    if (!found)
        qWarning("no %s", qPrintable(name));
    return found;
}

QLineEdit *edit(QWidget &w, const QString &name) { return child<QLineEdit>(w, name); }
QComboBox *combo(QWidget &w, const QString &name) { return child<QComboBox>(w, name); }

void putText(ConfigImage &image, int offset, const QString &text)
{
    const QByteArray bytes = ConsoleSimulator::toCp866(text);
    std::memcpy(image.data() + offset, bytes.constData(), size_t(bytes.size()));
}

void putAddress(ConfigImage &image, int offset, quint8 a, quint8 b, quint8 c, quint8 d)
{
    image[offset] = a;
    image[offset + 1] = b;
    image[offset + 2] = c;
    image[offset + 3] = d;
}

// An image with something in every field the window shows, written byte by byte.
ConfigImage fixtureImage()
{
    ConfigImage image = ConfigImage::factory();
    putAddress(image, 16, 10, 20, 30, 40);
    image[20] = 24;
    putAddress(image, 24, 10, 20, 30, 1);
    for (int i = 0; i < 7; ++i)
        putAddress(image, 32 + 4 * i, 192, 168, 0, quint8(101 + i));
    image[72] = 20;
    image[73] = 1;
    image[74] = 2;
    image[75] = 3;
    image[76] = 4;
    image[77] = 0;
    image[78] = 1;
    image[79] = 5;
    putText(image, 96, QStringLiteral("Пульт 7"));
    image[128] = 1;
    image[129] = 10;
    image[130] = 0xA4;
    image[131] = 0x13; // 5028
    putAddress(image, 132, 172, 16, 0, 9);
    putText(image, 176, QStringLiteral("auth.login"));
    putText(image, 192, QStringLiteral("sip-7"));
    putText(image, 208, QStringLiteral("pbx.example.net"));
    putAddress(image, 256 + 16 * 2, 10, 0, 0, 7);
    putText(image, 260 + 16 * 2, QStringLiteral("Склад"));
    putAddress(image, 256 + 16 * 14, 10, 0, 0, 99);
    putText(image, 260 + 16 * 14, QStringLiteral("Диспетчер-12"));
    image.setWord32(768 + 16 * 47, 0x56000000u | 2501234u);
    putText(image, 772 + 16 * 47, QStringLiteral("Иванов"));
    putAddress(image, 576 + 16 * 11, 10, 5, 5, 5);
    putText(image, 580 + 16 * 11, QStringLiteral("Пульт ДНЦ"));
    putText(image, 1952 + 44 * 7, QStringLiteral("+74951234567"));
    putText(image, 1964 + 44 * 7, QStringLiteral("Дежурный по станции Ёлкино"));
    return image;
}

} // namespace

class TestImageMapping : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;

    static void clickTab(MainWindow &w, int index)
    {
        QTabBar *bar = child<QTabWidget>(w, QStringLiteral("tabWidget_1"))->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }

private slots:
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        qputenv("ZELKON_REGISTRY", m_settingsDir.filePath(QStringLiteral("none.ini")).toUtf8());
    }

    void comboLists_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("items");
        QStringList masks;
        for (int n = 0; n <= 32; ++n) {
            const quint32 m = n == 0 ? 0 : ~0u << (32 - n);
            masks << QStringLiteral(" /%1 (%2.%3.%4.%5)")
                         .arg(n)
                         .arg(m >> 24)
                         .arg((m >> 16) & 255)
                         .arg((m >> 8) & 255)
                         .arg(m & 255);
        }
        QCOMPARE(masks[24], QStringLiteral(" /24 (255.255.255.0)"));
        QCOMPARE(masks[1], QStringLiteral(" /1 (128.0.0.0)"));
        QTest::newRow("prefix") << "comboBox_20" << masks;
        QTest::newRow("time zone")
            << "comboBox_72"
            << QStringList{"UTC+4",  "UTC+5",  "UTC+6", "UTC+7", "UTC+8", "UTC+9",
                           "UTC+10", "UTC+11", "UTC+12", "UTC-11", "UTC-10", "UTC-9",
                           "UTC-8",  "UTC-7",  "UTC-6", "UTC-5", "UTC-4", "UTC-3",
                           "UTC-2",  "UTC-1",  "UTC",   "UTC+1", "UTC+2", "UTC+3"};
        QTest::newRow("microphone") << "comboBox_73" << QStringList{"Откл", "6 дБ", "12 дБ"};
        QTest::newRow("receive") << "comboBox_74" << QStringList{"Откл", "6 дБ", "12 дБ"};
        QTest::newRow("call signal")
            << "comboBox_75" << QStringList{"Сигнал 1", "Сигнал 2", "Сигнал 3", "Сигнал 4"};
        QTest::newRow("silence level") << "comboBox_76" << QStringList{"1", "2", "3", "4", "5"};
        QTest::newRow("silence delay")
            << "comboBox_77" << QStringList{"500", "750", "1000", "1250", "1500"};
        QTest::newRow("telemetry") << "comboBox_78" << QStringList{"Откл.", "Вкл."};
        QTest::newRow("screen saver")
            << "comboBox_79"
            << QStringList{"Откл", "1 час", "30 мин.", "15 мин.", "10 мин.", "5 мин."};
        QTest::newRow("automatic answer")
            << "comboBox_129"
            << QStringList{"Откл.", "2 с",  "4 с",  "6 с",  "8 с", "10 с",
                           "12 с",  "14 с", "16 с", "18 с", "20 с"};
    }
    void comboLists()
    {
        QFETCH(QString, box);
        QFETCH(QStringList, items);
        MainWindow w;
        QComboBox *c = combo(w, box);
        QStringList shown;
        for (int i = 0; i < c->count(); ++i)
            shown << c->itemText(i);
        QCOMPARE(shown, items);
    }

    void refreshShowsEveryPage()
    {
        MainWindow w;
        w.image() = fixtureImage();
        w.Image_To_Ui(-1);
        QCOMPARE(edit(w, "IP_IPEdit")->text(), QStringLiteral("10.20.30.40"));
        QCOMPARE(edit(w, "Gate_IPEdit")->text(), QStringLiteral("10.20.30.1"));
        const QStringList admins{"Admin1_IPEdit",  "Admin2_IPEdit",  "Admin3_IPEdit",
                                 "ServMon_IPEdit", "ServMo2_IPEdit", "NTPServ_IPEdit",
                                 "ServMo3_IPEdit"};
        for (int i = 0; i < admins.size(); ++i)
            QCOMPARE(edit(w, admins[i])->text(), QStringLiteral("192.168.0.%1").arg(101 + i));
        QCOMPARE(combo(w, "comboBox_20")->currentText(), QStringLiteral(" /24 (255.255.255.0)"));
        QCOMPARE(combo(w, "comboBox_72")->currentText(), QStringLiteral("UTC"));
        QCOMPARE(combo(w, "comboBox_73")->currentText(), QStringLiteral("6 дБ"));
        QCOMPARE(combo(w, "comboBox_74")->currentText(), QStringLiteral("12 дБ"));
        QCOMPARE(combo(w, "comboBox_75")->currentText(), QStringLiteral("Сигнал 4"));
        QCOMPARE(combo(w, "comboBox_76")->currentText(), QStringLiteral("5"));
        QCOMPARE(combo(w, "comboBox_77")->currentText(), QStringLiteral("500"));
        QCOMPARE(combo(w, "comboBox_78")->currentText(), QStringLiteral("Вкл."));
        QCOMPARE(combo(w, "comboBox_79")->currentText(), QStringLiteral("5 мин."));
        QCOMPARE(combo(w, "comboBox_129")->currentText(), QStringLiteral("20 с"));
        QCOMPARE(child<QCheckBox>(w, "checkBox_128")->checkState(), Qt::Checked);
        QCOMPARE(edit(w, "PBXIPEdit")->text(), QStringLiteral("172.16.0.9"));
        QCOMPARE(edit(w, "PBXPortEdit")->text(), QStringLiteral("5028"));
        QCOMPARE(edit(w, "PBXLoginEdit")->text(), QStringLiteral("auth.login"));
        QCOMPARE(edit(w, "PBXSipNameEdit")->text(), QStringLiteral("sip-7"));
        QCOMPARE(edit(w, "PBXDomainEdit")->text(), QStringLiteral("pbx.example.net"));
        QCOMPARE(edit(w, "PBXDisplayNameEdit")->text(), QStringLiteral("Пульт 7"));
        QCOMPARE(edit(w, "TelNumberEdit_8")->text(), QStringLiteral("+74951234567"));
        QCOMPARE(edit(w, "TelNameEdit_8")->text(), QStringLiteral("Дежурный по станции Ёлкино"));
        QCOMPARE(edit(w, "TelNumberEdit_1")->text(), QString());

        auto *ab = child<QTableWidget>(w, "AB_tableWidget");
        QCOMPARE(ab->item(2, 0)->text(), QStringLiteral("10.0.0.7"));
        QCOMPARE(ab->item(2, 1)->text(), QStringLiteral("Склад"));
        QCOMPARE(ab->item(14, 1)->text(), QStringLiteral("Диспетчер-12"));
        QCOMPARE(ab->item(0, 0)->text(), QStringLiteral("0.0.0.0"));
        auto *dmr = child<QTableWidget>(w, "DMR_tableWidget");
        QCOMPARE(dmr->item(47, 0)->text(), QStringLiteral("2501234"));
        QCOMPARE(dmr->item(47, 1)->text(), QStringLiteral("Иванов"));
        auto *ps = child<QTableWidget>(w, "PS_tableWidget");
        QCOMPARE(ps->item(11, 0)->text(), QStringLiteral("10.5.5.5"));
        QCOMPARE(ps->item(11, 1)->text(), QStringLiteral("Пульт ДНЦ"));

        // The edit fields show the current row.
        ab->setCurrentCell(2, 0);
        dmr->setCurrentCell(47, 0);
        ps->setCurrentCell(11, 0);
        w.Image_To_Ui(-1);
        QCOMPARE(edit(w, "ABIPEdit")->text(), QStringLiteral("10.0.0.7"));
        QCOMPARE(edit(w, "ABNameEdit")->text(), QStringLiteral("Склад"));
        QCOMPARE(edit(w, "DMRIDEdit")->text(), QStringLiteral("2501234"));
        QCOMPARE(edit(w, "DMRNameEdit")->text(), QStringLiteral("Иванов"));
        QCOMPARE(edit(w, "PSIPEdit")->text(), QStringLiteral("10.5.5.5"));
        QCOMPARE(edit(w, "PSNameEdit")->text(), QStringLiteral("Пульт ДНЦ"));

        // The refresh itself writes nothing (the port was not 0).
        QVERIFY(w.image() == fixtureImage());
        QCOMPARE(w.windowTitle(), QStringLiteral("\"Новая конфигурация\""));
    }

    void pageChangeStores()
    {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const ConfigImage before = w.image();
        edit(w, "IP_IPEdit")->setText(QStringLiteral("10.1.2.3"));
        edit(w, "NTPServ_IPEdit")->setText(QStringLiteral("10.1.2.300"));
        QVERIFY(w.image() == before); // nothing while the page is shown
        clickTab(w, 3);
        QCOMPARE(child<QTabWidget>(w, "tabWidget_1")->currentIndex(), 3);
        QCOMPARE(w.image().IP4ToQStr(16), QStringLiteral("10.1.2.3"));
        // A group above 255 stores nothing (it was stored as 255).
        QCOMPARE(w.image().IP4ToQStr(52), before.IP4ToQStr(52));

        // Page 3, then on to page 4, then back to page 0.
        edit(w, "PBXLoginEdit")->setText(QStringLiteral("Sip.User_1 Ёж"));
        edit(w, "PBXDisplayNameEdit")->setText(QStringLiteral("Пост №3, смена"));
        edit(w, "PBXPortEdit")->setText(QStringLiteral("70000"));
        clickTab(w, 4);
        QCOMPARE(w.image().text(176, 16), QStringLiteral("sip.user_1"));
        QCOMPARE(w.image().text(96, 32), QStringLiteral("Пост 3 смена"));
        QCOMPARE(w.image().word16(130), before.word16(130) ? before.word16(130) : quint16(5060));
        edit(w, "TelNumberEdit_2")->setText(QStringLiteral("+7 (812) 55"));
        edit(w, "TelNameEdit_2")->setText(QStringLiteral("Начальник, ДС"));
        clickTab(w, 0);
        QCOMPARE(w.image().text(1952 + 44, 12), QStringLiteral("+781255"));
        QCOMPARE(w.image().text(1964 + 44, 32), QStringLiteral("Начальник, ДС"));
        // The refreshed page shows what was stored, and keeps what it could not store as typed,
        // for a write or a save to name.
        QCOMPARE(edit(w, "IP_IPEdit")->text(), QStringLiteral("10.1.2.3"));
        QCOMPARE(edit(w, "NTPServ_IPEdit")->text(), QStringLiteral("10.1.2.300"));
    }

    void noStoreWithoutPageChange()
    {
        ConfigImage kept;
        {
            MainWindow w;
            w.show();
            kept = w.image();
            edit(w, "IP_IPEdit")->setText(QStringLiteral("10.9.9.9"));
            w.close();
            QVERIFY(w.image() == kept);
        }
    }

    void optionsStoreIndexPlusMinimum()
    {
        MainWindow w;
        combo(w, "comboBox_72")->setCurrentIndex(20);
        QCOMPARE(int(w.image()[72]), 20);
        combo(w, "comboBox_20")->setCurrentIndex(24);
        QCOMPARE(int(w.image()[20]), 24);
        combo(w, "comboBox_129")->setCurrentIndex(10);
        QCOMPARE(int(w.image()[129]), 10);
        auto *sip = child<QCheckBox>(w, "checkBox_128");
        sip->setCheckState(Qt::Checked);
        QCOMPARE(int(w.image()[128]), 1);
        sip->setCheckState(Qt::Unchecked);
        QCOMPARE(int(w.image()[128]), 0);
    }

    void outOfRangeShownBlankAndPink()
    {
        MainWindow w;
        w.image()[72] = 24;
        w.image()[128] = 2;
        w.image()[79] = 200;
        w.Image_To_Ui(-1);
        QCOMPARE(combo(w, "comboBox_72")->currentIndex(), -1);
        QCOMPARE(combo(w, "comboBox_72")->palette().color(QPalette::Base), QColor(255, 128, 128));
        QCOMPARE(combo(w, "comboBox_79")->currentIndex(), -1);
        QCOMPARE(combo(w, "comboBox_73")->palette().color(QPalette::Base),
                 w.validPalette().color(QPalette::Base));
        auto *sip = child<QCheckBox>(w, "checkBox_128");
        QVERIFY(sip->isTristate());
        QCOMPARE(sip->checkState(), Qt::PartiallyChecked);
        QCOMPARE(sip->palette().color(QPalette::Base), QColor(255, 128, 128));
        // Nothing was written by showing them.
        QCOMPARE(int(w.image()[72]), 24);
        QCOMPARE(int(w.image()[128]), 2);

        // Choosing a value stores it and clears the pink.
        combo(w, "comboBox_72")->setCurrentIndex(0);
        QCOMPARE(int(w.image()[72]), 0);
        QCOMPARE(combo(w, "comboBox_72")->palette().color(QPalette::Base),
                 w.validPalette().color(QPalette::Base));
        sip->setCheckState(Qt::Checked);
        QCOMPARE(int(w.image()[128]), 1);
        QVERIFY(!sip->isTristate());
        QCOMPARE(sip->palette().color(QPalette::Base), w.validPalette().color(QPalette::Base));
    }

    void sipPort()
    {
        MainWindow w;
        w.image().setWord16(130, 0);
        w.Image_To_Ui(3);
        QCOMPARE(edit(w, "PBXPortEdit")->text(), QStringLiteral("5060"));
        QCOMPARE(int(w.image()[130]), 0xC4);
        QCOMPARE(int(w.image()[131]), 0x13);
        // A port the field cannot hold stores nothing (70000 was stored as 65535, "abc" as 0).
        const QList<QPair<QString, int>> cases{
            {"70000", 5060}, {"abc", 5060}, {"", 5060}, {"1", 1}, {"65535", 65535}};
        for (const auto &[text, stored] : cases) {
            edit(w, "PBXPortEdit")->setText(text);
            w.Ui_To_Image(3);
            QCOMPARE(int(w.image().word16(130)), stored);
        }
        // The page shown again keeps what it could not store; a new image replaces it.
        edit(w, "PBXPortEdit")->setText(QStringLiteral("abc"));
        w.Ui_To_Image(3);
        w.Image_To_Ui(3);
        QCOMPARE(edit(w, "PBXPortEdit")->text(), QStringLiteral("abc"));
        QCOMPARE(int(w.image().word16(130)), 65535);
        w.Image_To_Ui(-1);
        QCOMPARE(edit(w, "PBXPortEdit")->text(), QStringLiteral("65535"));
    }

    void rangeCheck_data()
    {
        QTest::addColumn<bool>("repair");
        QTest::newRow("Yes repairs from the template") << true;
        QTest::newRow("No keeps the bytes") << false;
    }
    void rangeCheck()
    {
        QFETCH(bool, repair);
        MainWindow w;
        w.show();
        ConfigImage image = fixtureImage();
        image[72] = 24;
        image[128] = 2;
        image[79] = 9;
        w.image() = image;
        ModalAnswerer answerer;
        answerer.answerMessageBox(repair ? QMessageBox::Yes : QMessageBox::No);
        w.Check_Image_Ranges();
        QVERIFY(answerer.waitHandled(1));
        const ModalAnswerer::Seen &box = answerer.seen().at(0);
        QCOMPARE(box.title, QStringLiteral("ВНИМАНИЕ!"));
        QCOMPARE(box.text, QStringLiteral("Некоторые параметры конфигурации имеют значения "
                                          "превышающие допустимые."));
        QCOMPARE(box.informative,
                 QStringLiteral("Предлагается установить заводские значения для этих параметров. "
                                "Другие параметры исправляться не будут.\n\nИсправить параметры "
                                "с неправильными значениями?"));
        QCOMPARE(child<QPlainTextEdit>(w, "DebugMemo")->toPlainText(),
                 QStringLiteral("Wrong value:  [72]=24\nWrong value:  [79]=9\n"
                                "Wrong value:  [128]=2"));
        QCOMPARE(w.height(), 600);
        QCOMPARE(w.maximumHeight(), 600);
        ConfigImage expected = image;
        if (repair) {
            expected[72] = 0;
            expected[79] = 3;
            expected[128] = 0;
        }
        QVERIFY(w.image() == expected);
        QCOMPARE(combo(w, "comboBox_72")->currentIndex(), repair ? 0 : -1);
        QCOMPARE(child<QCheckBox>(w, "checkBox_128")->checkState(),
                 repair ? Qt::Unchecked : Qt::PartiallyChecked);
        QCOMPARE(edit(w, "IP_IPEdit")->text(), QStringLiteral("10.20.30.40"));

        // A clean image asks nothing and leaves the window as it is.
        w.image() = fixtureImage();
        w.Check_Image_Ranges();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(w.height(), 600);
    }

    // Range checks one after another (a window open all day) keep the latest lines of the log.
    void rangeLogKeepsItsTail()
    {
        MainWindow w;
        ModalAnswerer answerer;
        const int offsets[] = {20, 72, 73, 74, 75, 76, 77, 78, 79, 128, 129};
        const int perCheck = int(std::size(offsets));
        const int checks = MainWindow::kRangeLogLines / perCheck + 5;
        for (int check = 0; check < checks; ++check) {
            ConfigImage image = ConfigImage::factory();
            for (const int offset : offsets)
                image[offset] = quint8(100 + check);
            w.image() = image;
            answerer.answerMessageBox(QMessageBox::No);
            w.Check_Image_Ranges();
        }
        QVERIFY(answerer.waitHandled(checks));
        const QStringList lines =
            child<QPlainTextEdit>(w, "DebugMemo")->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), MainWindow::kRangeLogLines);
        const auto line = [&](int n) {
            return QStringLiteral("Wrong value:  [%1]=%2")
                .arg(offsets[n % perCheck])
                .arg(100 + n / perCheck);
        };
        const int written = checks * perCheck;
        QCOMPARE(lines.first(), line(written - MainWindow::kRangeLogLines));
        QCOMPARE(lines.last(), line(written - 1));
    }

    void everyOptionOutOfRangeWithJunkNames()
    {
        MainWindow w;
        w.show();
        ConfigImage image = ConfigImage::factory();
        for (int offset : {20, 72, 73, 74, 75, 76, 77, 78, 79, 128, 129})
            image[offset] = 0xFF;
        for (int offset = 96; offset < 256; ++offset)
            image[offset] = quint8(offset * 7 + 1);
        for (int offset = 256; offset < ConfigImage::kSize; ++offset)
            image[offset] = quint8(0x80 | (offset * 13));
        w.image() = image;
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::No);
        w.Check_Image_Ranges();
        QVERIFY(answerer.waitHandled(1));
        QCOMPARE(child<QPlainTextEdit>(w, "DebugMemo")->toPlainText().count(
                     QStringLiteral("Wrong value:  [")),
                 11);
        for (const char *name : {"comboBox_20", "comboBox_72", "comboBox_73", "comboBox_74",
                                 "comboBox_75", "comboBox_76", "comboBox_77", "comboBox_78",
                                 "comboBox_79", "comboBox_129"}) {
            QCOMPARE(combo(w, name)->currentIndex(), -1);
            QCOMPARE(combo(w, name)->palette().color(QPalette::Base), QColor(255, 128, 128));
        }
        QCOMPARE(edit(w, "TelNameEdit_1")->text().size(), 32);
        QCOMPARE(child<QTableWidget>(w, "DMR_tableWidget")->item(0, 1)->text().size(), 12);
    }

    void refreshOfNoPageOnlyTitles()
    {
        MainWindow w;
        edit(w, "IP_IPEdit")->setText(QStringLiteral("1.1.1.1"));
        w.image()[16] = 9;
        w.setWindowTitle(QStringLiteral("x"));
        w.Image_To_Ui(7);
        QCOMPARE(w.windowTitle(), QStringLiteral("\"Новая конфигурация\""));
        QCOMPARE(edit(w, "IP_IPEdit")->text(), QStringLiteral("1.1.1.1"));
    }

    void addressColouring()
    {
        MainWindow w;
        w.show();
        QLineEdit *ip = edit(w, "IP_IPEdit");
        const QColor pink(255, 128, 128);
        ip->setFocus();
        ip->selectAll();
        QTest::keyClick(ip, Qt::Key_Backspace);
        QTest::keyClicks(ip, QStringLiteral("192.168.1."));
        QCOMPARE(ip->palette().color(QPalette::Base), pink);
        QTest::keyClicks(ip, QStringLiteral("5"));
        QCOMPARE(ip->text(), QStringLiteral("192.168.1.5"));
        QCOMPARE(ip->palette().color(QPalette::Base), w.validPalette().color(QPalette::Base));
        // Nothing is stored while typing.
        QCOMPARE(w.image().IP4ToQStr(16), QStringLiteral("0.0.0.0"));

        for (const char *name : {"Gate_IPEdit", "PBXIPEdit", "ABIPEdit", "PSIPEdit",
                                 "RemoteIPEdit", "ServMo3_IPEdit"}) {
            QLineEdit *e = edit(w, name);
            e->setFocus();
            e->selectAll();
            QTest::keyClick(e, Qt::Key_Backspace);
            QTest::keyClicks(e, QStringLiteral("10.1"));
            QVERIFY2(e->palette().color(QPalette::Base) == pink, name);
        }
    }
};

QTEST_MAIN(TestImageMapping)
#include "tst_imagemapping.moc"
