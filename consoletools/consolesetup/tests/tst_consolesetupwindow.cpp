#include "MainWindow.h"
#include "DesktopFont.h"
#include "FreshRegistry.h"
#include "ModalAnswerer.h"
#include "eventlog/EventLogger.h"
#include "map/StationAddress.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPort>
#include <QSettings>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QSignalSpy>

#include <cstring>
#include <memory>
#include <pty.h>
#include <unistd.h>

namespace {

QSettings userSettings()
{
    return QSettings(QSettings::UserScope, QStringLiteral("Tarvel"),
                     QStringLiteral("PS_KALVIS Customizer"));
}

template <typename T> T *child(QWidget &w, const char *name)
{
    T *found = w.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qWarning("no %s", name);
    return found;
}

// One end of a pseudo-terminal pair stands for a serial port.
struct Pty
{
    int master = -1;
    int slave = -1;
    QString slaveName;
    bool open()
    {
        char name[128] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return false;
        slaveName = QString::fromLocal8Bit(name);
        return true;
    }
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    }
};

} // namespace

class TestConsoleSetupWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    QTemporaryDir m_workDir;
    FreshRegistry m_registry;


private slots:
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        QVERIFY(m_workDir.isValid());
        qputenv("XDG_CONFIG_HOME", m_settingsDir.path().toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
        QVERIFY(QDir(m_workDir.path()).mkpath(QStringLiteral("tools")));
        QVERIFY(QDir(m_workDir.path()).mkpath(QStringLiteral("Zelkon-2")));
        QVERIFY(QDir::setCurrent(m_workDir.filePath(QStringLiteral("tools"))));
    }

    void init()
    {
        qputenv("ZELKON_REGISTRY", m_registry.next().toUtf8());
        userSettings().clear();
        qunsetenv("ZELKON_COM1");
        qunsetenv("ZELKON_COM3");
    }

    void form()
    {
        MainWindow w;
        QCOMPARE(w.minimumSize(), QSize(640, 416));
        QCOMPARE(w.maximumSize(), QSize(640, 416));
        QCOMPARE(child<QTabWidget>(w, "tabWidget_1")->currentIndex(), 0);
        QCOMPARE(child<QTabWidget>(w, "tabWidget_2")->currentIndex(), 1);
        QCOMPARE(child<QTabWidget>(w, "tabWidget_1")->geometry(), QRect(0, 0, 640, 340));
        QCOMPARE(child<QTabWidget>(w, "tabWidget_2")->geometry(), QRect(0, 344, 449, 72));
        auto *memo = child<QPlainTextEdit>(w, "DebugMemo");
        QVERIFY(memo->isReadOnly());
        QCOMPARE(memo->geometry().top(), 416);
        QCOMPARE(memo->geometry().bottom(), 600);
        QVERIFY(child<QPushButton>(w, "BreakButton")->isHidden());
        QVERIFY(child<QLabel>(w, "StatusInfo")->isHidden());
        QVERIFY(!child<QProgressBar>(w, "progressBar")->isTextVisible());
        QCOMPARE(child<QLabel>(w, "label_vers")->text(), QStringLiteral("230629"));
        QVERIFY(!child<QLabel>(w, "label_40")->pixmap(Qt::ReturnByValue).isNull());

        const QStringList pages1{"Сеть", "Радиостанции", "Адресная книга DMR", "АТС",
                                 "Телефонная книга", "Пульты", "Доп. парам."};
        const QStringList names1{"tab1_0", "tab1_1", "tab1_2", "tab1_3", "tab1_4", "tab", "tab1_5"};
        auto *tabs1 = child<QTabWidget>(w, "tabWidget_1");
        QCOMPARE(tabs1->count(), 7);
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(tabs1->tabText(i), pages1[i]);
            QCOMPARE(tabs1->widget(i)->objectName(), names1[i]);
        }
        const QStringList pages2{"Работа по RS-232", "Работа по сети", "Работа с файлами",
                                 "О программе"};
        auto *tabs2 = child<QTabWidget>(w, "tabWidget_2");
        QCOMPARE(tabs2->count(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(tabs2->tabText(i), pages2[i]);
            QCOMPARE(tabs2->widget(i)->objectName(), QStringLiteral("tab2_%1").arg(i));
        }

        // Captions of buttons, check box and radio buttons, with the icons' resource names.
        const QList<QPair<QString, QString>> captions{
            {"ABStoreButton", "Записать в адр.книгу"}, {"ABImportButton", "Импорт"},
            {"ABExportButton", "Экспорт"}, {"DMRStoreButton", "Записать в адр.книгу"},
            {"DMRImportButton", "Импорт"}, {"DMRExportButton", "Экспорт"},
            {"DMRSortName", "Сорт.по имени"}, {"DMRSortNum", "Сорт.по DMR ID"},
            {"PSStoreButton", "Записать в адр.книгу"}, {"PSImportButton", "Импорт"},
            {"PSExportButton", "Экспорт"}, {"PBXPassButton", "Пароль"},
            {"ComReadButton", "Считать"}, {"ComWriteButton", "Записать"},
            {"NetReadButton", "Считать"}, {"NetWriteButton", "Записать"},
            {"FileReadButton", "Открыть"}, {"FileWriteButton", "Сохранить"},
            {"FileNewButton", "Очистить всё"}, {"ExitButton", "Выход"},
            {"BreakButton", "Остановить"}};
        for (const auto &[name, text] : captions) {
            auto *b = w.findChild<QPushButton *>(name);
            QVERIFY2(b, qPrintable(name));
            QCOMPARE(b->text(), text);
        }
        for (const char *name : {"ABStoreButton", "ABImportButton", "ABExportButton",
                                 "DMRSortName", "DMRSortNum", "FileReadButton",
                                 "FileWriteButton", "FileNewButton"})
            QVERIFY2(!child<QPushButton>(w, name)->icon().isNull(), name);
        QCOMPARE(child<QCheckBox>(w, "checkBox_128")->text(), QStringLiteral("Включен"));
        for (int n = 1; n <= 4; ++n)
            QCOMPARE(w.findChild<QRadioButton *>(QStringLiteral("COMradioButton_%1").arg(n))->text(),
                     QStringLiteral("COM%1").arg(n));

        // Labels the operator reads, and the ones the program addresses by name.
        const QStringList labelTexts{
            "IP-адрес ..............................", "Маска подсети ..................",
            "Шлюз ...................................", "Администратор 1 .............",
            "Администратор 2 .............", "Администратор 3 .............",
            "Администратор 4 .............", "Администратор 5 .............",
            "Администратор 6 .............", "Сервер времени (NTP) ...",
            "Часовой пояс ..........", "Коментарии:", "IP адрес", "Название", "Имя", "DMR ID",
            "Порт", "Логин авторизации", "Отображаемое имя", "SIP имя", "Домен",
            "Уровень (у.е.)", "Задержка (мс)", "Уведомление о входящем вызове", "Номер",
            "Компрессор сигнала микрофона", "Компрессор сигналов приёма", "Хранитель экрана",
            "Программа конфигурирования", "КД9 ВД", "АО \"Тарвел\""};
        QStringList shown;
        for (QLabel *l : w.findChildren<QLabel *>())
            shown << l->text();
        for (const QString &text : labelTexts)
            QVERIFY2(shown.contains(text), qPrintable(text));
        for (const char *name : {"gray_label_1", "gray_label_2", "gray_label_3"})
            QCOMPARE(child<QLabel>(w, name)->text(), QStringLiteral("(12 символов)"));
        QCOMPARE(child<QLabel>(w, "label_129")->text(),
                 QStringLiteral("Автоматический ответ на входящий вызов"));
        QCOMPARE(child<QLabel>(w, "label_78")->text(), QStringLiteral("Отображение телеметрии"));
        QCOMPARE(child<QGroupBox>(w, "groupBox_silence")->title(),
                 QStringLiteral("Детектор тишины"));

        // Masks and limits.
        for (const char *name :
             {"IP_IPEdit", "Gate_IPEdit", "Admin1_IPEdit", "Admin2_IPEdit", "Admin3_IPEdit",
              "ServMon_IPEdit", "ServMo2_IPEdit", "ServMo3_IPEdit", "NTPServ_IPEdit", "ABIPEdit",
              "PSIPEdit", "PBXIPEdit", "RemoteIPEdit"})
            QCOMPARE(child<QLineEdit>(w, name)->inputMask(), QStringLiteral("000.000.000.000"));
        const QList<QPair<QString, int>> limits{
            {"ABNameEdit", 12}, {"DMRIDEdit", 8}, {"DMRNameEdit", 12}, {"PSNameEdit", 12},
            {"PBXPortEdit", 5}, {"PBXLoginEdit", 16}, {"PBXDisplayNameEdit", 32},
            {"PBXSipNameEdit", 32}, {"PBXDomainEdit", 32}};
        for (const auto &[name, limit] : limits)
            QCOMPARE(w.findChild<QLineEdit *>(name)->maxLength(), limit);
        for (int k = 1; k <= 8; ++k) {
            QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("TelNumberEdit_%1").arg(k))->maxLength(),
                     12);
            QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("TelNameEdit_%1").arg(k))->maxLength(),
                     32);
        }
        QCOMPARE(child<QLineEdit>(w, "PBXPortEdit")->text(), QStringLiteral("5060"));
        QCOMPARE(child<QLineEdit>(w, "RemoteIPEdit")->text(), QStringLiteral("0.0.0.0"));

        // Tooltips.
        QCOMPARE(child<QComboBox>(w, "comboBox_72")->toolTip(),
                 QStringLiteral("<html><head/><body><p>Установите ваш часовой пояс</p><p>для "
                                "правильной синхронизации</p><p>внутренних часов "
                                "ПС.</p></body></html>"));
        QCOMPARE(child<QPlainTextEdit>(w, "comments")->toolTip(),
                 QStringLiteral("Описание к данному набору параметров.\nМожно добавить "
                                "собственный комментарий.\nТекст записывается в файл, но не "
                                "записывается в ПС."));
        const QString answerTip = QStringLiteral(
            "При не ответе оператора на входящий вызов\nчерез заданное время\nвызывающий абонент "
            "будет автоматически\nподключен к группе \"Циркуляр\"");
        QCOMPARE(child<QComboBox>(w, "comboBox_129")->toolTip(), answerTip);
        QCOMPARE(child<QLabel>(w, "label_129")->toolTip(), answerTip);
        const QString telemetryTip = QStringLiteral(
            "Отображение телеметрии\nот радиостанций ТК-730 и СТ-840Д\nна кнопках абонентов");
        QCOMPARE(child<QComboBox>(w, "comboBox_78")->toolTip(), telemetryTip);
        QCOMPARE(child<QLabel>(w, "label_78")->toolTip(), telemetryTip);

        // The tables.
        const QList<QPair<QString, int>> tables{
            {"AB_tableWidget", 15}, {"DMR_tableWidget", 48}, {"PS_tableWidget", 12}};
        for (const auto &[name, rows] : tables) {
            auto *t = w.findChild<QTableWidget *>(name);
            QVERIFY2(t, qPrintable(name));
            QCOMPARE(t->rowCount(), rows);
            QCOMPARE(t->columnCount(), 2);
            QCOMPARE(t->columnWidth(0), 165);
            QCOMPARE(t->columnWidth(1), 165);
            QCOMPARE(t->rowHeight(rows - 1), 23);
            QCOMPARE(t->verticalHeaderItem(rows - 1)->text(), QString::number(rows));
            QCOMPARE(t->verticalHeaderItem(0)->font().family(), QStringLiteral("Arial"));
            QCOMPARE(t->verticalHeaderItem(0)->font().pointSize(), 9);
            QCOMPARE(t->item(rows - 1, 1)->textAlignment(), int(Qt::AlignCenter));
            QCOMPARE(t->currentRow(), 0);
            QCOMPARE(t->currentColumn(), 0);
            QCOMPARE(t->editTriggers(), QAbstractItemView::NoEditTriggers);
            QCOMPARE(t->selectionMode(), QAbstractItemView::SingleSelection);
            QCOMPARE(t->selectionBehavior(), QAbstractItemView::SelectRows);
            QCOMPARE(t->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        }
    }

    // The address books' columns are headed by what they hold, in full at the desktop's fonts,
    // and their widest entries (an address of four three-digit groups, a DMR ID of eight
    // digits, a name of twelve letters) show whole.
    void addressBookHeadings_data()
    {
        QTest::addColumn<int>("pixels");
        for (const int pixels : {12, 13, 16})
            QTest::newRow(qPrintable(QStringLiteral("%1 px").arg(pixels))) << pixels;
    }
    void addressBookHeadings()
    {
        QFETCH(int, pixels);
        const DesktopFont font(pixels);
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const struct
        {
            const char *table;
            int page;
            QStringList headings;
            QString widest;
        } books[] = {
            {"AB_tableWidget", 1, {"IP адрес", "Название"}, "255.255.255.255"},
            {"DMR_tableWidget", 2, {"DMR ID", "Имя"}, "16777215"},
            {"PS_tableWidget", 5, {"IP адрес", "Название"}, "255.255.255.255"},
        };
        for (const auto &book : books) {
            child<QTabWidget>(w, "tabWidget_1")->setCurrentIndex(book.page);
            auto *t = child<QTableWidget>(w, book.table);
            t->item(0, 0)->setText(book.widest);
            t->item(0, 1)->setText(QStringLiteral("ЖЖЖЖЖЖЖЖЖЖЖЖ"));
            QApplication::processEvents();
            for (int c = 0; c < 2; ++c) {
                const QString where = QStringLiteral("%1 column %2").arg(book.table).arg(c);
                QCOMPARE(t->model()->headerData(c, Qt::Horizontal).toString(),
                         book.headings.at(c));
                QVERIFY2(t->horizontalHeader()->sectionSize(c) >=
                             t->horizontalHeader()->sectionSizeHint(c),
                         qPrintable(where));
                const QTableWidgetItem *widest = t->item(0, c);
                const int margin = t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t);
                QVERIFY2(t->columnWidth(c) >=
                             QFontMetrics(widest->font()).horizontalAdvance(widest->text()) +
                                 2 * (margin + 1),
                         qPrintable(where));
            }
        }
    }

    void palettes()
    {
        MainWindow w;
        const QPalette valid = child<QComboBox>(w, "comboBox_72")->palette();
        QCOMPARE(w.validPalette(), valid);
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            QCOMPARE(w.invalidPalette().color(group, QPalette::Base), QColor(255, 128, 128));
            QCOMPARE(w.invalidPalette().color(group, QPalette::WindowText), QColor(128, 0, 0));
            QCOMPARE(w.invalidPalette().color(group, QPalette::ButtonText), QColor(128, 0, 0));
            QCOMPARE(w.invalidPalette().color(group, QPalette::Text), valid.color(group, QPalette::Text));
        }
        const QPalette exit = child<QPushButton>(w, "ExitButton")->palette();
        QCOMPARE(w.greyPalette().color(QPalette::WindowText), exit.color(QPalette::Dark));
        QCOMPARE(w.greyPalette().color(QPalette::ButtonText), exit.color(QPalette::Dark));
        for (const char *name : {"gray_label_1", "gray_label_2", "gray_label_3", "label_vers"})
            QCOMPARE(child<QLabel>(w, name)->palette().color(QPalette::WindowText),
                     exit.color(QPalette::Dark));
        QCOMPARE(child<QLabel>(w, "PBXPassChng_label")->palette().color(QPalette::WindowText),
                 QColor(128, 0, 0));
        auto *status = child<QLabel>(w, "StatusInfo");
        QCOMPARE(status->palette().color(QPalette::WindowText),
                 status->palette().color(QPalette::Highlight));
    }

    void newConfiguration()
    {
        MainWindow w;
        ConfigImage expected = ConfigImage::factory();
        expected[ConfigImage::ModelAt] = 1;
        QVERIFY(w.image() == expected);
        QCOMPARE(w.windowTitle(), QStringLiteral("\"Новая конфигурация\""));
        const QString comment = child<QPlainTextEdit>(w, "comments")->toPlainText();
        QVERIFY2(comment.startsWith(QStringLiteral("Новая конфигурация\n")), qPrintable(comment));

        // "Очистить всё" starts over from the template.
        std::memset(w.image().data() + 16, 0x33, 200);
        child<QPlainTextEdit>(w, "comments")->setPlainText(QStringLiteral("старый"));
        QTest::mouseClick(child<QPushButton>(w, "FileNewButton"), Qt::LeftButton);
        QVERIFY(w.image() == expected);
        QVERIFY(child<QPlainTextEdit>(w, "comments")->toPlainText().startsWith(
            QStringLiteral("Новая конфигурация\n")));
    }

    void userSettingsRoundTrip_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("last octet made 0") << "192.168.5.77" << "192.168.5.0";
        // Kept only when typed whole: the range kept before (none here) stays.
        QTest::newRow("a group above 255") << "10.300.2.9" << "";
        QTest::newRow("empty field") << "" << "0.0.0.0";
    }
    void userSettingsRoundTrip()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        {
            MainWindow w;
            QCOMPARE(child<QLineEdit>(w, "RemoteIPEdit")->text(), QStringLiteral("0.0.0.0"));
            child<QLineEdit>(w, "RemoteIPEdit")->setText(typed);
        }
        QCOMPARE(userSettings().value(QStringLiteral("RangeIP")).toString(), stored);
        // No port was opened, so none is saved.
        QVERIFY(!userSettings().contains(QStringLiteral("COMport")));
        MainWindow again;
        QCOMPARE(StationAddress::lenient(child<QLineEdit>(again, "RemoteIPEdit")->text()).toString(),
                 stored.isEmpty() ? QStringLiteral("0.0.0.0") : stored);
    }

    void savedPort_data()
    {
        QTest::addColumn<int>("saved");
        QTest::addColumn<int>("opened");
        QTest::newRow("COM3") << 3 << 3;
        QTest::newRow("low byte names COM1") << 0x101 << 1;
        QTest::newRow("5 selects nothing") << 5 << 0;
        QTest::newRow("negative selects nothing") << -1 << 0;
    }
    void savedPort()
    {
        QFETCH(int, saved);
        QFETCH(int, opened);
        Pty pty;
        QVERIFY(pty.open());
        qputenv("ZELKON_COM1", pty.slaveName.toLocal8Bit());
        qputenv("ZELKON_COM3", pty.slaveName.toLocal8Bit());
        userSettings().setValue(QStringLiteral("COMport"), saved);
        {
            MainWindow w;
            QCOMPARE(w.comPort(), saved & 0xFF);
            for (int n = 1; n <= 4; ++n)
                QCOMPARE(w.findChild<QRadioButton *>(QStringLiteral("COMradioButton_%1").arg(n))
                             ->isChecked(),
                         n == opened);
            QCOMPARE(w.serialPort() != nullptr, opened != 0);
            if (opened) {
                QCOMPARE(QStringLiteral("/dev/") + w.serialPort()->portName(), pty.slaveName);
                QVERIFY(w.serialPort()->isOpen());
                QVERIFY(child<QPushButton>(w, "ComReadButton")->isEnabled());
            }
        }
        QCOMPARE(userSettings().value(QStringLiteral("COMport")).toInt(), saved & 0xFF);
    }

    void portThatCannotOpen()
    {
        qputenv("ZELKON_COM3", m_workDir.filePath(QStringLiteral("no-such-device")).toLocal8Bit());
        userSettings().setValue(QStringLiteral("COMport"), 3);
        MainWindow w;
        QVERIFY(!w.serialPort());
        QCOMPARE(child<QLabel>(w, "StatusInfo")->text(),
                 QStringLiteral("Порт занят или отсутствует"));
        QVERIFY(!child<QPushButton>(w, "ComReadButton")->isEnabled());
        QVERIFY(!child<QPushButton>(w, "ComWriteButton")->isEnabled());
        QCOMPARE(w.comPort(), 3); // kept, so the next start tries the same port
    }

    void logUser_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("user");
        QTest::newRow("Zelkon, no arguments") << "Zelkon" << QStringList{} << "-";
        QTest::newRow("Zelkon, address only") << "Zelkon" << QStringList{"10.1.2.3"} << "-";
        QTest::newRow("Zelkon, a name") << "Zelkon" << QStringList{"10.1.2.3", "petrov"}
                                        << "petrov";
        QTest::newRow("Zelkon-2, no arguments") << "Zelkon-2" << QStringList{} << "zk2_-";
        QTest::newRow("Zelkon-2, a name") << "Zelkon-2" << QStringList{"10.1.2.3", "petrov"}
                                          << "zk2_petrov";
        QTest::newRow("Zelkon-2, root") << "Zelkon-2" << QStringList{"10.1.2.3", "root"} << "root";
        QTest::newRow("no group: no log") << "" << QStringList{"10.1.2.3", "petrov"} << "";
    }
    void logUser()
    {
        QFETCH(QString, group);
        QFETCH(QStringList, arguments);
        QFETCH(QString, user);
        if (!group.isEmpty())
            Registry::setValue(group, QStringLiteral("iphost"), QStringLiteral("127.0.0.1"));
        MainWindow w;
        QSignalSpy reads(child<QPushButton>(w, "NetReadButton"), &QPushButton::clicked);
        w.Set_Start_IP(arguments.value(0));
        w.Set_User_Name(arguments.size() >= 2 ? arguments[1] : QStringLiteral("-"));
        QVERIFY(!w.eventLogger()); // nothing before the event loop runs
        QTRY_COMPARE(w.logUser(), user);
        QCOMPARE(w.eventLogger() != nullptr, !group.isEmpty());
        if (w.eventLogger())
            QCOMPARE(w.eventLogger()->Get_Host(), QStringLiteral("127.0.0.1"));
        QTRY_COMPARE(reads.count(), arguments.isEmpty() ? 0 : 1);
        if (!arguments.isEmpty())
            QCOMPARE(child<QLineEdit>(w, "RemoteIPEdit")->text(), arguments[0]);
    }

    void directoryNamesTheGroup()
    {
        Registry::setValue(QStringLiteral("Zelkon"), QStringLiteral("iphost"), QStringLiteral("a"));
        Registry::setValue(QStringLiteral("Zelkon-2"), QStringLiteral("iphost"),
                           QStringLiteral("b"));
        QVERIFY(QDir::setCurrent(m_workDir.filePath(QStringLiteral("Zelkon-2"))));
        MainWindow inGroupDir;
        QVERIFY(QDir::setCurrent(m_workDir.filePath(QStringLiteral("tools"))));
        MainWindow inTools;
        QCOMPARE(inGroupDir.logSettings().group, QStringLiteral("Zelkon-2"));
        QCOMPARE(inGroupDir.logSettings().host, QStringLiteral("b"));
        QCOMPARE(inTools.logSettings().group, QStringLiteral("Zelkon"));
        QCOMPARE(inTools.logSettings().host, QStringLiteral("a"));
    }

    void busyAndIdle()
    {
        MainWindow w;
        w.show();
        const char *exchange[] = {"ComReadButton", "ComWriteButton", "NetReadButton",
                                  "NetWriteButton"};
        w.Set_Busy_Mode();
        QCOMPARE(child<QProgressBar>(w, "progressBar")->maximum(), 2304);
        QCOMPARE(child<QProgressBar>(w, "progressBar")->value(), 0);
        for (const char *name : exchange)
            QVERIFY2(child<QPushButton>(w, name)->isHidden(), name);
        QVERIFY(!child<QTabWidget>(w, "tabWidget_1")->isEnabled());
        QVERIFY(!child<QTabWidget>(w, "tabWidget_2")->isEnabled());
        QVERIFY(child<QPushButton>(w, "BreakButton")->isVisible());

        child<QLabel>(w, "StatusInfo")->setText(QStringLiteral("Нет ответа. Повтор."));
        child<QProgressBar>(w, "progressBar")->setValue(1280);
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        QTest::mouseClick(child<QPushButton>(w, "BreakButton"), Qt::LeftButton);
        QVERIFY(answerer.waitHandled(1));
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Информация"));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Работа прекращена пользователем."));
        for (const char *name : exchange)
            QVERIFY2(!child<QPushButton>(w, name)->isHidden(), name);
        QVERIFY(child<QTabWidget>(w, "tabWidget_1")->isEnabled());
        QVERIFY(child<QTabWidget>(w, "tabWidget_2")->isEnabled());
        QVERIFY(child<QPushButton>(w, "BreakButton")->isHidden());
        QCOMPARE(child<QLabel>(w, "StatusInfo")->text(), QString());
        QCOMPARE(child<QProgressBar>(w, "progressBar")->value(), 0);
    }

    void statusLineFollowsLowerPages()
    {
        MainWindow w;
        w.show();
        auto *tabs = child<QTabWidget>(w, "tabWidget_2");
        auto *status = child<QLabel>(w, "StatusInfo");
        status->setText(QStringLiteral("что-то"));
        tabs->setCurrentIndex(3);
        QVERIFY(status->isHidden());
        QCOMPARE(status->text(), QString());
        status->setText(QStringLiteral("что-то"));
        tabs->setCurrentIndex(0);
        QVERIFY(status->isVisible());
        QCOMPARE(status->text(), QString());
    }

    void exitCloses()
    {
        MainWindow w;
        w.show();
        QTest::mouseClick(child<QPushButton>(w, "ExitButton"), Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }
};

QTEST_MAIN(TestConsoleSetupWindow)
#include "tst_consolesetupwindow.moc"
