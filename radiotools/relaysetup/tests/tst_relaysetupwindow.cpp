#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "ModalAnswerer.h"
#include "RepeaterPacket.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

namespace {
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A reply packet with a configuration every widget can show, packet id 0x0507.
QByteArray reply()
{
    return hex("80880705 e7070102 0a01a8c0 00ffffff 0101a8c0 03 0201010a 80075f0a 00321b08"
               "02c80101 0f 2c01 fe 372d1e 25250f 010000ef 01");
}

template <class W> W *child(MainWindow &w, const char *name)
{
    W *found = w.findChild<W *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no widget %s", name);
    return found;
}

QCommandLinkButton *pageButton(MainWindow &w, int k)
{
    return child<QCommandLinkButton>(w, QByteArray("clb_i_" + QByteArray::number(k)).constData());
}

int checkedPageButtons(MainWindow &w)
{
    int n = 0;
    for (int k = 0; k < 5; ++k)
        n += pageButton(w, k)->isChecked() ? 1 : 0;
    return n;
}

QString statusText(MainWindow &w)
{
    const QList<QLabel *> labels = w.statusBar()->findChildren<QLabel *>();
    return labels.isEmpty() ? QString() : labels.first()->text();
}

// The operator types a name into the file dialog and accepts it.
void chooseFile(ModalAnswerer &answerer, const QString &path)
{
    answerer.answerWith([path](QWidget *dialog) {
        auto *d = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("Выбрать файл конфигурации"));
        auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        edit->setText(path);
        static_cast<QDialog *>(d)->done(QDialog::Accepted);
    });
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
}
} // namespace

class TestRelaysetupWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    FreshRegistry m_registry;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Loads a file through the button; returns the title and text of the box that follows.
    QPair<QString, QString> load(MainWindow &w, const QString &file)
    {
        ModalAnswerer answerer;
        chooseFile(answerer, file);
        QTest::mouseClick(child<QPushButton>(w, "b_Load_From_File"), Qt::LeftButton);
        if (!answerer.waitHandled(2))
            return {};
        return {answerer.seen().at(1).title, answerer.seen().at(1).text};
    }

    QPair<QString, QString> save(MainWindow &w, const QString &file)
    {
        ModalAnswerer answerer;
        chooseFile(answerer, file);
        QTest::mouseClick(child<QPushButton>(w, "b_Save_To_File"), Qt::LeftButton);
        if (!answerer.waitHandled(2))
            return {};
        return {answerer.seen().at(1).title, answerer.seen().at(1).text};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(MainWindowTestAccess::useRegistry(m_registry));
    }

    void listsHoldTheirEntries()
    {
        MainWindow w;
        for (const char *name : {"c_Frec_In", "c_Frec_Out", "c_Frec_In_2", "c_Frec_Out_2"}) {
            auto *c = child<QComboBox>(w, name);
            QCOMPARE(c->count(), 3041);
            QCOMPARE(c->itemText(0), QStringLiteral("136.0000 МГц"));
            QCOMPARE(c->itemText(1), QStringLiteral("136.0125 МГц"));
            QCOMPARE(c->itemText(1521), QStringLiteral("155.0125 МГц"));
            QCOMPARE(c->itemText(3040), QStringLiteral("174.0000 МГц"));
            QCOMPARE(c->currentIndex(), 0);
        }
        auto *sleep = child<QComboBox>(w, "c_Timeout_Sleep");
        QCOMPARE(sleep->count(), 301);
        QCOMPARE(sleep->itemText(0), QStringLiteral("Выкл."));
        QCOMPARE(sleep->itemText(1), QStringLiteral("после 1 сек."));
        QCOMPARE(sleep->itemText(300), QStringLiteral("после 300 сек."));
        auto *answer = child<QComboBox>(w, "c_Timer_Answer");
        QCOMPARE(answer->count(), 256);
        QCOMPARE(answer->itemText(0), QStringLiteral("Откл."));
        QCOMPARE(answer->itemText(1), QStringLiteral("1 сек."));
        QCOMPARE(answer->itemText(254), QStringLiteral("254 сек."));
        QCOMPARE(answer->itemText(255), QStringLiteral("Неограниченно"));

        const auto texts = [&](const char *name) {
            QStringList t;
            auto *c = child<QComboBox>(w, name);
            for (int i = 0; i < c->count(); ++i)
                t << c->itemText(i);
            return t;
        };
        QCOMPARE(texts("c_EthSpeed"),
                 QStringList({"Автоопределение", "10 Мб/с полудуплекс", "10 Мб/с дуплекс",
                              "100 Мб/с полудуплекс", "100 Мб/с дуплекс"}));
        const QStringList power{"Минимальная", "Номинальная", "Максимальная"};
        QCOMPARE(texts("c_Power"), power);
        QCOMPARE(texts("c_Power_2"), power);
        QCOMPARE(texts("c_Attenuator"), QStringList({"Откл.", "Вкл."}));
        QCOMPARE(texts("c_OneFrec"), QStringList({"Откл.", "Вкл."}));
        QCOMPARE(child<QSpinBox>(w, "s_Lat_Grad")->maximum(), 90);
        QCOMPARE(child<QSpinBox>(w, "s_Lon_Grad")->maximum(), 180);
        QCOMPARE(child<QSpinBox>(w, "s_Lat_Secunde")->suffix(), QStringLiteral("\""));
        QCOMPARE(child<QSpinBox>(w, "s_Color_Code")->maximum(), 15);
        QCOMPARE(w.windowTitle(), QStringLiteral("Конфигуратор репитера СТ840Д-72"));
        QCOMPARE(statusText(w), QStringLiteral("Состояние: Отключено"));
    }

    void constructionLeavesOnlySleepAndAnswerWaitMarked()
    {
        MainWindow w;
        QCOMPARE(w.config().Change_Summary(),
                 QStringLiteral("Спящий режим: 0; Ожидание ответа: 0; "));
        QCOMPARE(w.config().Get_Frec_In(), 136000000u);
        QCOMPARE(w.config().Get_Frec_Out(), 136000000u);
        QCOMPARE(w.config().Get_IP(), QStringLiteral("0.0.0.0"));
        QCOMPARE(w.packetId(), quint16(1));
    }

    void frequencyEntriesAreStoredAndMirrored_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("mirror");
        QTest::addColumn<int>("index");
        QTest::addColumn<quint32>("hz");
        QTest::addColumn<bool>("receive");
        QTest::newRow("last dmr receive") << "c_Frec_In_2"
                                          << "c_Frec_In" << 3040 << 174000000u << true;
        QTest::newRow("second analog receive") << "c_Frec_In"
                                               << "c_Frec_In_2" << 1 << 136012500u << true;
        QTest::newRow("middle analog transmit") << "c_Frec_Out"
                                                << "c_Frec_Out_2" << 1521 << 155012500u << false;
        QTest::newRow("first dmr transmit, from elsewhere")
            << "c_Frec_Out_2"
            << "c_Frec_Out" << 0 << 136000000u << false;
    }

    void frequencyEntriesAreStoredAndMirrored()
    {
        QFETCH(QString, list);
        QFETCH(QString, mirror);
        QFETCH(int, index);
        QFETCH(quint32, hz);
        QFETCH(bool, receive);
        MainWindow w;
        auto *c = child<QComboBox>(w, list.toLatin1().constData());
        auto *m = child<QComboBox>(w, mirror.toLatin1().constData());
        c->setCurrentIndex(7);
        c->setCurrentIndex(index);
        QCOMPARE(m->currentIndex(), index);
        QCOMPARE(receive ? w.config().Get_Frec_In() : w.config().Get_Frec_Out(), hz);
        QCOMPARE(w.config().Is_Modified(receive ? RepiterConfig::MarkFreqIn
                                                : RepiterConfig::MarkFreqOut),
                 true);
        QCOMPARE(w.config().Is_Modified(receive ? RepiterConfig::MarkFreqOut
                                                : RepiterConfig::MarkFreqIn),
                 false);
    }

    void frequencyText()
    {
        QCOMPARE(MainWindow::frequencyFromText(QStringLiteral("136.0125 МГц")), 136012500u);
        QCOMPARE(MainWindow::frequencyFromText(QStringLiteral("150,0063 МГц")), 150006300u);
        QCOMPARE(MainWindow::frequencyFromText(QStringLiteral("сто МГц")), 0u);
        QCOMPARE(MainWindow::frequencyFromText(QString()), 0u);
    }

    void powerIsMirroredBothWays()
    {
        MainWindow w;
        auto *analog = child<QComboBox>(w, "c_Power");
        auto *dmr = child<QComboBox>(w, "c_Power_2");
        analog->setCurrentIndex(2);
        QCOMPARE(dmr->currentIndex(), 2);
        QCOMPARE(w.config().Get_Power(), quint8(2));
        QVERIFY(w.config().Is_Modified(RepiterConfig::MarkPower));
        dmr->setCurrentIndex(1);
        QCOMPARE(analog->currentIndex(), 1);
        QCOMPARE(w.config().Get_Power(), quint8(1));
    }

    void fieldSlotsStoreIntoTheRecord()
    {
        MainWindow w;
        child<QComboBox>(w, "c_Timer_Answer")->setCurrentIndex(255);
        child<QComboBox>(w, "c_Timeout_Sleep")->setCurrentIndex(300);
        child<QComboBox>(w, "c_Attenuator")->setCurrentIndex(1);
        child<QComboBox>(w, "c_EthSpeed")->setCurrentIndex(3);
        child<QComboBox>(w, "c_OneFrec")->setCurrentIndex(1);
        child<QSpinBox>(w, "s_PSh")->setValue(0);
        child<QSpinBox>(w, "s_PSh")->setValue(250);
        child<QSpinBox>(w, "s_Color_Code")->setValue(11);
        child<QSpinBox>(w, "s_Lat_Minute")->setValue(30);
        child<QSpinBox>(w, "s_Lon_Grad")->setValue(170);
        child<QLineEdit>(w, "e_Mask")->selectAll();
        QTest::keyClicks(child<QLineEdit>(w, "e_Mask"), QStringLiteral("255.255.255.0"));
        const RepiterConfig &c = w.config();
        QCOMPARE(c.Get_Timer_Answer(), quint8(255));
        QCOMPARE(c.Get_Timeout_Sleep(), quint16(300));
        QCOMPARE(c.Get_Attenuator(), quint8(1));
        QCOMPARE(c.Get_Eth_Speed(), quint8(3));
        QCOMPARE(c.Get_One_Frec(), quint8(1));
        QCOMPARE(c.Get_PSh(), quint8(250));
        QCOMPARE(c.Get_Color_Code(), quint8(11));
        QCOMPARE(c.Get_Lat_Minute(), quint8(30));
        QCOMPARE(c.Get_Lon_Grad(), quint8(170));
        QCOMPARE(RepeaterPacket::addressBytes(c.Get_Mask()), hex("00ffffff"));
    }

    void exactlyOnePageButtonIsChecked()
    {
        MainWindow w;
        w.show();
        auto *pages = child<QStackedWidget>(w, "stackedWidget");
        QCOMPARE(pages->currentIndex(), 0);
        QVERIFY(pageButton(w, 0)->isChecked());
        QVERIFY(!pageButton(w, 2)->isVisible());
        QVERIFY(!pageButton(w, 4)->isVisible());
        QVERIFY(pageButton(w, 3)->isVisible());
        for (int k : {1, 3, 3, 0, 0, 1}) {
            QTest::mouseClick(pageButton(w, k), Qt::LeftButton);
            QCOMPARE(pages->currentIndex(), k);
            QVERIFY(pageButton(w, k)->isChecked());
            QCOMPARE(checkedPageButtons(w), 1);
        }
    }

    void modeSliderShowsOnlyTheCurrentRadioPage()
    {
        MainWindow w;
        w.show();
        auto *pages = child<QStackedWidget>(w, "stackedWidget");
        auto *slider = child<QSlider>(w, "horizontalSlider");
        // From the analog page the switch carries the operator to the DMR page and back.
        QTest::mouseClick(pageButton(w, 3), Qt::LeftButton);
        slider->setValue(1);
        QCOMPARE(w.config().Get_Mode(), quint8(1));
        QCOMPARE(pages->currentIndex(), 4);
        QVERIFY(pageButton(w, 4)->isChecked() && pageButton(w, 4)->isVisible());
        QVERIFY(!pageButton(w, 3)->isVisible());
        QCOMPARE(checkedPageButtons(w), 1);
        slider->setValue(0);
        QCOMPARE(w.config().Get_Mode(), quint8(0));
        QCOMPARE(pages->currentIndex(), 3);
        QVERIFY(pageButton(w, 3)->isChecked() && pageButton(w, 3)->isVisible());
        QVERIFY(!pageButton(w, 4)->isVisible());
        // From any other page it only swaps the radio page buttons.
        QTest::mouseClick(pageButton(w, 1), Qt::LeftButton);
        slider->setValue(1);
        QCOMPARE(pages->currentIndex(), 1);
        QVERIFY(pageButton(w, 1)->isChecked());
        QVERIFY(pageButton(w, 4)->isVisible() && !pageButton(w, 3)->isVisible());
        QCOMPARE(checkedPageButtons(w), 1);
        QVERIFY(w.config().Is_Modified(RepiterConfig::MarkMode));
    }

    void readRequestCarriesThePacketId()
    {
        MainWindow w;
        QTest::mouseClick(child<QPushButton>(w, "b_Read"), Qt::LeftButton);
        QCOMPARE(w.outgoingPacket(), hex("80880100"));
        QCOMPARE(statusText(w), QStringLiteral("Состояние: Чтение с устройства"));
        QByteArray p = reply();
        QVERIFY(w.Decoding_Packet(&p));
        QTest::mouseClick(child<QPushButton>(w, "b_Read"), Qt::LeftButton);
        QCOMPARE(w.outgoingPacket(), hex("80880705"));
    }

    void decodedReplyIsShownAndLeavesNoMark()
    {
        MainWindow w;
        QByteArray p = reply();
        QVERIFY(w.Decoding_Packet(&p));
        QCOMPARE(w.packetId(), quint16(0x0507));
        QCOMPARE(w.config().Change_Summary(), QString());
        QCOMPARE(child<QLabel>(w, "l_Year")->text(), QStringLiteral("Год: 2023"));
        QCOMPARE(child<QLabel>(w, "l_Number")->text(), QStringLiteral("№ 513"));
        QCOMPARE(child<QLineEdit>(w, "e_IP")->text(), QStringLiteral("192.168.1.10"));
        QCOMPARE(child<QLineEdit>(w, "e_Multicast")->text(), QStringLiteral("239.0.0.1"));
        QCOMPARE(child<QComboBox>(w, "c_Frec_In")->currentText(), QStringLiteral("174.0000 МГц"));
        QCOMPARE(child<QComboBox>(w, "c_Frec_Out_2")->currentIndex(), 0);
        QCOMPARE(child<QComboBox>(w, "c_Power_2")->currentIndex(), 2);
        QCOMPARE(child<QComboBox>(w, "c_EthSpeed")->currentIndex(), 3);
        QCOMPARE(child<QComboBox>(w, "c_Timeout_Sleep")->currentIndex(), 300);
        QCOMPARE(child<QComboBox>(w, "c_Timer_Answer")->currentIndex(), 254);
        QCOMPARE(child<QSlider>(w, "horizontalSlider")->value(), 1);
        QCOMPARE(child<QSpinBox>(w, "s_Lat_Grad")->value(), 55);
        QCOMPARE(child<QSpinBox>(w, "s_Lon_Secunde")->value(), 15);
        // Read back from the widgets, the record is the packet itself.
        QByteArray written;
        w.Encoding_Packet(&written);
        QByteArray want = reply();
        want[1] = RepeaterPacket::kKindWrite;
        QCOMPARE(written, want);

        // A write directly after a read changes nothing by hand: its row names the address,
        // the mask and the channel written.
        w.Set_Repiter_IP(QStringLiteral("192.168.1.10"));
        QTest::mouseClick(child<QPushButton>(w, "b_Write"), Qt::LeftButton);
        QCOMPARE(w.changeSummary(),
                 QStringLiteral("IP: 192.168.1.10; Маска подсети: 255.255.255.0; Частота "
                                "приема: 174.0000 МГц; Частота передачи: 136.0000 МГц; "));
        QCOMPARE(w.outgoingPacket(), want);
        QCOMPARE(statusText(w), QStringLiteral("Состояние: Запись на устройство"));
    }

    // Values the widgets cannot show are never shown as another entry: a list shows none, and
    // each page's note names the value as stored; the record, and so the write, carries what
    // the repeater reported.
    void writeIsBuiltFromTheRecordAlone()
    {
        MainWindow w;
        QByteArray p = reply();
        p.replace(25, 4, hex("eae9f008")); // 150006250 Hz, between two entries
        p.replace(29, 4, hex("30960309")); // 151230000 Hz, between two entries
        p[41] = char(200);                 // latitude beyond the spin box
        p[38] = char(0xFF);                // sleep 511 s: beyond the list
        p[51] = char(0x07);                // beyond the single-frequency list
        p[33] = char(0x03);                // power 3: beyond the list
        QVERIFY(w.Decoding_Packet(&p));
        for (const char *list : {"c_Frec_In", "c_Frec_In_2", "c_Frec_Out", "c_Frec_Out_2",
                                 "c_Timeout_Sleep", "c_OneFrec", "c_Power", "c_Power_2"})
            QCOMPARE(QString::fromLatin1(list) + QLatin1Char('=') +
                         child<QComboBox>(w, list)->currentText(),
                     QString::fromLatin1(list) + QLatin1Char('='));
        const auto note = [&w](const char *page) {
            auto *label = w.findChild<QLabel *>(QStringLiteral("lblUnshown_") +
                                                QLatin1String(page));
            return label && !label->isHidden()
                       ? label->text().split(QLatin1Char('\n')).mid(2).join(QLatin1Char('|'))
                       : QString();
        };
        QCOMPARE(note("stackedWidgetPage4"),
                 QStringLiteral("Частота приема: 150.0062 МГц|Частота передачи: 151.2300 МГц|"
                                "Мощность: 3"));
        QCOMPARE(note("stackedWidgetPage5"),
                 QStringLiteral("Частота приема: 150.0062 МГц|Частота передачи: 151.2300 МГц|"
                                "Мощность: 3|Спящий режим: 511|Широта: 200°|Одночастотный: 7"));
        QCOMPARE(note("stackedWidgetPage2"), QString());
        child<QSpinBox>(w, "s_PSh")->setValue(17);
        w.Set_Repiter_IP(QStringLiteral("192.168.1.10"));
        QTest::mouseClick(child<QPushButton>(w, "b_Write"), Qt::LeftButton);
        const QByteArray out = w.outgoingPacket();
        QCOMPARE(out.size(), 52);
        QCOMPARE(out.left(4), hex("80890705"));
        QCOMPARE(out.mid(25, 4), hex("eae9f008"));
        QCOMPARE(quint8(out.at(41)), quint8(200));
        QCOMPARE(out.mid(38, 2), hex("ff01"));
        QCOMPARE(quint8(out.at(51)), quint8(7));
        QCOMPARE(quint8(out.at(33)), quint8(3));
        QCOMPARE(quint8(out.at(34)), quint8(17));
        QCOMPARE(out.mid(29, 4), hex("30960309"));
        QCOMPARE(w.changeSummary(),
                 QStringLiteral("IP: 192.168.1.10; Маска подсети: 255.255.255.0; Частота "
                                "приема: 150.0062 МГц; Частота передачи: 151.2300 МГц; ПШ: 17; "));

        // Chosen by the operator, a list shows the entry and its line leaves the note.
        child<QComboBox>(w, "c_Power")->setCurrentIndex(1);
        QCOMPARE(w.config().Get_Power(), quint8(1));
        QCOMPARE(child<QComboBox>(w, "c_Power_2")->currentIndex(), 1);
        QCOMPARE(note("stackedWidgetPage4"),
                 QStringLiteral("Частота приема: 150.0062 МГц|Частота передачи: 151.2300 МГц"));
    }

    // An address typed half (three groups, two, a number above 255, nothing) is
    // marked in its field as it is typed; a write, a template and a file refuse it, naming it,
    // before anything is sent, asked or stored, and put the cursor back into the field. Typed
    // whole, the mark goes and the write takes it.
    void halfTypedAddressIsRefusedWhereTyped_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("whole");
        QTest::newRow("three groups") << "e_Mask" << "255.255.255" << "255.255.255."
                                      << "Маска подсети 255.255.255.: группа 4 не заполнена"
                                      << "255.255.255.0";
        QTest::newRow("two groups") << "e_IP" << "192.168" << "192.168.."
                                    << "IP-адрес 192.168..: группа 3 не заполнена"
                                    << "192.168.1.10";
        QTest::newRow("above 255") << "e_Shluz" << "192.168.1.256" << "192.168.1.256"
                                   << "Шлюз 192.168.1.256: 256 — больше 255"
                                   << "192.168.1.254";
        QTest::newRow("nothing") << "e_Multicast" << "" << "..."
                                 << "Мультикаст ...: группа 1 не заполнена"
                                 << "239.0.0.2";
    }

    void halfTypedAddressIsRefusedWhereTyped()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, named);
        QFETCH(QString, whole);
        MainWindow w;
        QByteArray p = reply();
        QVERIFY(w.Decoding_Packet(&p));
        w.Set_Repiter_IP(QStringLiteral("192.168.1.10"));
        w.show();
        auto *edit = child<QLineEdit>(w, field.toLatin1().constData());
        const QPalette plain = edit->palette();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), shown);
        QCOMPARE(edit->toolTip(), named);
        QCOMPARE(edit->palette().color(QPalette::Base), QColor(255, 128, 128));
        QTest::mouseClick(pageButton(w, 0), Qt::LeftButton);

        const QString lines = QStringLiteral("\n\n - ") + named;
        const QStringList refused{
            QStringLiteral("Запись конфигурации|Конфигурация не записана: в ней невозможные "
                           "адреса") + lines,
            QStringLiteral("Сохранение установок|Шаблон не сохранён: в нём невозможные адреса") +
                lines,
            QStringLiteral("Сохранение конфигурации|Файл не сохранён: в нём невозможные адреса") +
                lines};
        int k = 0;
        for (const char *button : {"b_Write", "b_Save_Shablon", "b_Save_To_File"}) {
            ModalAnswerer answerer;
            QTest::mouseClick(child<QPushButton>(w, button), Qt::LeftButton);
            QVERIFY(answerer.waitHandled(1));
            QCOMPARE(answerer.boxes(), QStringList{refused.at(k++)});
            // Refused before any note or file name is asked for.
            QCOMPARE(answerer.seen().size(), 1);
            QCOMPARE(answerer.seen().first().className, QStringLiteral("QMessageBox"));
            QCOMPARE(w.focusWidget(), edit);
            QCOMPARE(child<QStackedWidget>(w, "stackedWidget")->currentIndex(), 1);
            QCOMPARE(checkedPageButtons(w), 1);
            QCOMPARE(w.outgoingPacket(), QByteArray());
            QCOMPARE(statusText(w), QStringLiteral("Состояние: Отключено"));
            QTest::mouseClick(pageButton(w, 0), Qt::LeftButton);
        }

        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, whole);
        QCOMPARE(edit->text(), whole);
        QCOMPARE(edit->toolTip(), QString());
        QCOMPARE(edit->palette().color(QPalette::Base), plain.color(QPalette::Base));
        QTest::mouseClick(child<QPushButton>(w, "b_Write"), Qt::LeftButton);
        QCOMPARE(w.outgoingPacket().size(), 52);
        QCOMPARE(statusText(w), QStringLiteral("Состояние: Запись на устройство"));
    }

    void savedFileLoadsBack()
    {
        MainWindow saved;
        QByteArray p = reply();
        p.replace(25, 4, hex("eae9f008"));
        QVERIFY(saved.Decoding_Packet(&p));
        child<QSpinBox>(saved, "s_Color_Code")->setValue(3);
        QCOMPARE(save(saved, path(QStringLiteral("conf"))),
                 qMakePair(QStringLiteral("Сохранение конфигурации"),
                           QStringLiteral("Сохранение прошло успешно")));
        const QByteArray bytes = fileBytes(path(QStringLiteral("conf.CT840D72")));
        QCOMPARE(bytes.size(), 52);
        QCOMPARE(bytes.left(4), hex("80880705"));
        QByteArray expected;
        saved.Encoding_Packet(&expected);
        expected[1] = RepeaterPacket::kKindConfig;
        QCOMPARE(bytes, expected);

        MainWindow loaded;
        QCOMPARE(load(loaded, path(QStringLiteral("conf.CT840D72"))),
                 qMakePair(QStringLiteral("Загрузка конфигурации"),
                           QStringLiteral("Загрузка прошла успешно")));
        QCOMPARE(loaded.packetId(), quint16(0x0507));
        QCOMPARE(loaded.config().Change_Summary(), QString());
        QByteArray again;
        loaded.Encoding_Packet(&again);
        again[1] = RepeaterPacket::kKindConfig;
        QCOMPARE(again, bytes);
        // Between two entries: the lists show none, the record keeps the exact value.
        QCOMPARE(child<QComboBox>(loaded, "c_Frec_In")->currentIndex(), -1);
        QCOMPARE(loaded.config().Get_Frec_In(), 150006250u);
        QCOMPARE(child<QSpinBox>(loaded, "s_Color_Code")->value(), 3);
    }

    void nameKeepsTheExtensionAnywhere()
    {
        MainWindow w;
        QByteArray p = reply();
        QVERIFY(w.Decoding_Packet(&p));
        QCOMPARE(save(w, path(QStringLiteral("conf.CT840D72.bak"))).second,
                 QStringLiteral("Сохранение прошло успешно"));
        QCOMPARE(fileBytes(path(QStringLiteral("conf.CT840D72.bak"))).size(), 52);
        QVERIFY(!QFile::exists(path(QStringLiteral("conf.CT840D72.bak.CT840D72"))));
    }

    // Files that are no configuration, and one with addresses no repeater can hold (a mask
    // with a gap, a group address as its own): the box says which, and the window keeps what
    // it shows.
    void badFilesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("said");
        const QString wrongForm = QStringLiteral("Неправильный формат файла конфигурации");
        QByteArray config = reply();
        QByteArray write = reply();
        write[1] = RepeaterPacket::kKindWrite;
        QByteArray impossible = reply();
        impossible.replace(12, 4, hex("00ff00ff")); // mask 255.0.255.0
        impossible.replace(8, 4, hex("010000e0"));  // own address 224.0.0.1
        QTest::newRow("empty") << QByteArray() << wrongForm;
        QTest::newRow("short") << config.left(51) << wrongForm;
        QTest::newRow("wrong kind") << write << wrongForm;
        QTest::newRow("text") << QByteArray("IP=10.0.0.1\n") << wrongForm;
        QTest::newRow("impossible addresses")
            << impossible
            << QStringLiteral("Файл не загружен: в нём невозможные адреса\n\n"
                              " - IP-адрес 224.0.0.1: не адрес устройства\n"
                              " - Маска подсети 255.0.255.0: не маска подсети");
        QTest::newRow("long") << config + QByteArray(100, 'x')
                              << QStringLiteral("Загрузка прошла успешно");
    }

    void badFilesChangeNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, said);
        const QString name = path(QStringLiteral("bad.CT840D72"));
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(content), qint64(content.size()));
        f.close();

        MainWindow w;
        child<QSpinBox>(w, "s_PSh")->setValue(42);
        QByteArray before;
        w.Encoding_Packet(&before);
        const QString summary = w.config().Change_Summary();
        const auto box = load(w, name);
        QCOMPARE(box.first, QStringLiteral("Загрузка конфигурации"));
        QCOMPARE(box.second, said);
        if (said == QStringLiteral("Загрузка прошла успешно")) {
            QCOMPARE(w.packetId(), quint16(0x0507));
            QCOMPARE(child<QSpinBox>(w, "s_PSh")->value(), 200);
            return;
        }
        QByteArray after;
        w.Encoding_Packet(&after);
        QCOMPARE(after, before);
        QCOMPARE(w.packetId(), quint16(1));
        QCOMPARE(w.config().Change_Summary(), summary);
        QCOMPARE(child<QSpinBox>(w, "s_PSh")->value(), 42);
    }

    void missingFilesAndNamesAreReported()
    {
        MainWindow w;
        QByteArray p = reply();
        QVERIFY(w.Decoding_Packet(&p));
        QCOMPARE(load(w, path(QStringLiteral("absent.CT840D72"))).second,
                 QStringLiteral("Ошибка открытия конфигурации"));
        for (const char *button : {"b_Save_To_File", "b_Load_From_File"}) {
            ModalAnswerer answerer;
            answerer.rejectDialog();
            QTest::mouseClick(child<QPushButton>(w, button), Qt::LeftButton);
            QVERIFY(answerer.waitHandled(2));
            QCOMPARE(answerer.seen().at(1).text, QStringLiteral("Не выбран ни один файл"));
        }
    }

    // Tests run as root: a path below a regular file is what cannot be written.
    void unwritableTargetIsReported()
    {
        const QString plain = path(QStringLiteral("plain"));
        QFile f(plain);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        MainWindow w;
        QByteArray p = reply();
        QVERIFY(w.Decoding_Packet(&p));
        const auto box = save(w, plain + QStringLiteral("/conf"));
        QCOMPARE(box.first, QStringLiteral("Сохранение конфигурации"));
        QCOMPARE(box.second, QStringLiteral("Ошибка открытия конфигурации"));
        QCOMPARE(fileBytes(plain), QByteArray("x"));
    }
};

QTEST_MAIN(TestRelaysetupWindow)
#include "tst_relaysetupwindow.moc"
