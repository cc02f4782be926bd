#include "BuildPaths.h"
#include "GlobalConfigTestAccess.h"
#include "ZelkonGlobalConfig.h"

#include "account/SettingsWords.h"
#include "eventlog/EventLogger.h"
#include "db/DbConnection.h"
#include "platform/Registry.h"

#include "CutTexts.h"
#include "DesktopFont.h"
#include "ModalAnswerer.h"
#include "StartupFixture.h"

#include <QTest>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QVector>
#include <QTemporaryDir>

#include <QScopeGuard>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QString>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>
#include <QWidget>

#include <memory>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
const QString group = QStringLiteral("Zelkon");
const QString connectionName = QStringLiteral("MyConn");

// The eleven values the dialog writes.
const QStringList settingNames{"MainP", "MonP",    "ConfP",   "MEP",     "UEP",     "PHM",
                               "PAM",   "MonAC",   "SoundWay", "IPESMA1", "IPESMA2"};

using Texts = QMap<QString, QString>;

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// reg.ini as the installer reads it: twelve QDataStream strings, a null one as 0xFFFFFFFF.
QByteArray regIniBytes(const QStringList &texts)
{
    QByteArray out;
    for (const QString &t : texts) {
        const quint32 size = t.isNull() ? 0xFFFFFFFFu : quint32(t.size() * 2);
        for (int shift = 24; shift >= 0; shift -= 8)
            out += char((size >> shift) & 0xFF);
        for (const QChar c : t) {
            out += char(c.unicode() >> 8);
            out += char(c.unicode() & 0xFF);
        }
    }
    return out;
}

// A widget's state as the tables name it: check boxes and radio buttons 0/1, spin boxes their
// value, lists their index, line and time edits their text.
QString stateOf(QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto *s = qobject_cast<QSpinBox *>(w))
        return QString::number(s->value());
    if (auto *c = qobject_cast<QComboBox *>(w))
        return QString::number(c->currentIndex());
    if (auto *t = qobject_cast<QTimeEdit *>(w))
        return t->text();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    return QStringLiteral("<?>");
}

// Sets a widget as the tables name its state (see stateOf).
bool setState(QWidget *w, const QString &state)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        b->setChecked(state == QLatin1String("1"));
    else if (auto *s = qobject_cast<QSpinBox *>(w))
        s->setValue(state.toInt());
    else if (auto *c = qobject_cast<QComboBox *>(w))
        c->setCurrentIndex(state.toInt());
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(state);
    else
        return false;
    return true;
}

// MonP as the dialog stores it with its defaults but for these fields.
QString monP(int period, int packets, int sound = MonPWord::SoundNone, bool esma1 = false)
{
    MonPWord m;
    m.pollPeriod = quint16(period);
    m.packets = quint8(packets);
    m.sound = quint8(sound);
    m.forwardEsma1 = esma1;
    return SettingsWords::format(m.encode());
}

// The notes that name stored values a page cannot show, as "page|line" (the note's lines after
// its heading); hidden notes are none.
QStringList unshownNotes(QWidget *dialog)
{
    QStringList out;
    const QString prefix = QStringLiteral("lblUnshown_");
    for (QLabel *note : dialog->findChildren<QLabel *>()) {
        if (!note->objectName().startsWith(prefix) || note->isHidden())
            continue;
        QStringList lines = note->text().split(QLatin1Char('\n'));
        lines = lines.mid(2); // after the heading's two lines
        for (const QString &line : lines)
            out << note->objectName().mid(prefix.size()) + QLatin1Char('|') + line;
    }
    out.sort();
    return out;
}

StationPrototype typeWithTraps(const QString &name, const QVector<qint32> &ids)
{
    StationPrototype type;
    type.Set_Name(name);
    for (qint32 id : ids) {
        PrototipeTrap trap;
        trap.Set_Description(QStringLiteral("Трап %1").arg(id));
        trap.Set_Id_Traplist(id);
        type.Add_Trap(trap);
    }
    return type;
}

// The boxes seen, as "title|text".
QStringList boxes(const ModalAnswerer &answerer)
{
    QStringList out;
    for (const ModalAnswerer::Seen &s : answerer.seen())
        out << s.title + QLatin1Char('|') + s.text;
    return out;
}

// The texts of the dialog that are drawn cut as it stands (cutTexts), and an item of the page
// tree whose text, wrapped at its blanks, does not fit its row.
QStringList cutDialogTexts(QWidget *dialog)
{
    QStringList cut = cutTexts(dialog);
    auto *tree = dialog->findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
    if (!tree)
        return cut << QStringLiteral("no page tree");
    const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QRect row = tree->visualItemRect(*it);
        const int width = row.width() - 2 * margin;
        const QRect need = tree->fontMetrics().boundingRect(QRect(0, 0, width, 10000),
                                                            Qt::TextWordWrap, (*it)->text(0));
        if (need.width() > width || need.height() > row.height())
            cut << QStringLiteral("treeWidget: ") + (*it)->text(0);
    }
    return cut;
}

const QString success = QStringLiteral("Сохранение настроек|Настройки успешно сохранены");
} // namespace

// The global settings dialog, on a registry of each case's own and "zelkondb" of the test's own
// server, with the trap service's stand-in in the installation folder.
class TestGlobalConfig : public StartupTestCase
{
    Q_OBJECT
public:
    TestGlobalConfig() : StartupTestCase(QStringLiteral("globalconfig"), StartupFixture::Zelkondb)
    {
    }

private:
    QSqlDatabase m_conn;
    std::unique_ptr<QSqlQuery> m_query;
    std::unique_ptr<EventLogger> m_logger;
    QWidget m_parent;

    QString location() const { return f->location(); }
    QString controllerLog() const { return QDir(location()).filePath("controller.log"); }

    bool linkController()
    {
        return QFile::link(BuildPaths::built(QStringLiteral(CONTROLLER_BIN)),
                           QDir(location()).filePath("controller"));
    }

    // A dialog loaded with `types` (none by default).
    std::unique_ptr<ZelkonGlobalConfig> load(QVector<StationPrototype> types = {})
    {
        auto d = std::make_unique<ZelkonGlobalConfig>(&m_parent);
        d->Load_Settings(types, m_query.get(), m_logger.get());
        return d;
    }

    static QPushButton *applyButton(ZelkonGlobalConfig &d)
    {
        return d.findChild<QPushButton *>(QStringLiteral("btnApply"));
    }

    // Apply with its boxes answered: the success box alone, and `written` in the registry.
    void applyStores(ZelkonGlobalConfig &d, const Texts &written)
    {
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        applyButton(d)->click();
        QCOMPARE(boxes(answerer), QStringList{success});
        for (auto it = written.cbegin(); it != written.cend(); ++it)
            QCOMPARE(it.key() + QLatin1Char('=') + Registry::value(group, it.key()),
                     it.key() + QLatin1Char('=') + it.value());
    }

    QMap<int, qint64> lockedRows()
    {
        QMap<int, qint64> rows;
        QSqlQuery q(f->root());
        q.exec(QStringLiteral("select idtraplist, Locked from traplist"));
        while (q.next())
            rows.insert(q.value(0).toInt(), q.value(1).toLongLong());
        return rows;
    }

    bool addTrapRow(int id, qint64 locked)
    {
        QSqlQuery q(f->root());
        q.prepare(QStringLiteral(
            "insert into traplist (idtraplist, id_rvspro, Description, Locked) values (?, 1, ?, ?)"));
        q.addBindValue(id);
        q.addBindValue(QStringLiteral("Трап %1").arg(id));
        q.addBindValue(locked);
        if (!q.exec())
            qWarning("%s", qPrintable(q.lastError().text()));
        return q.isActive();
    }

private slots:
    void initTestCase()
    {
        StartupTestCase::initTestCase();
        m_conn = DbConnection::open(connectionName, TestDatabase::host(),
                                    QStringLiteral("zelkondb"), QStringLiteral("root"),
                                    TestDatabase::rootPassword());
        QVERIFY2(m_conn.isOpen(), qPrintable(m_conn.lastError().text()));
        m_query = std::make_unique<QSqlQuery>(m_conn);
        m_logger = std::make_unique<EventLogger>(&m_parent, EventLogger::Administration,
                                                 TestDatabase::host(), QStringLiteral("zelkondb"));
    }

    void cleanupTestCase()
    {
        m_logger.reset();
        m_query.reset();
        m_conn.close();
        m_conn = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        StartupTestCase::cleanupTestCase();
    }

    void init()
    {
        StartupTestCase::init();
        QSqlQuery q(f->root());
        QVERIFY(q.exec(QStringLiteral("delete from traplist")));
        // The icons are looked up in img/ of the working directory, whatever their case.
        QVERIFY(QDir::setCurrent(location()));
        QVERIFY(QDir(location()).mkpath(QStringLiteral("img")));
        QImage green(4, 4, QImage::Format_RGB32);
        green.fill(Qt::green);
        QImage red(4, 4, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(green.save(QStringLiteral("img/ok.bmp"), "BMP"));
        QVERIFY(red.save(QStringLiteral("img/CANCEL.BMP"), "BMP"));
        QVERIFY(linkController());
        QFile::remove(ZelkonGlobalConfig::resetScriptPath());
    }

    // The form as the dialog starts: first page empty, headings hidden but on the last page,
    // the complexity list in the order the password check reads it.
    void form()
    {
        auto d = load();
        QCOMPARE(d->windowTitle(), QStringLiteral("Настройки системы Zelkon"));
        QCOMPARE(d->size(), QSize(722, 482));
        auto *stack = d->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("pageNoSel"));
        auto *combo = d->findChild<QComboBox *>(QStringLiteral("comboDfkltPass"));
        QCOMPARE(combo->count(), 5);
        QCOMPARE(combo->itemText(0), QStringLiteral("Без проверки конфигураций"));
        for (int n = 2; n <= 5; ++n)
            QCOMPARE(combo->itemText(n - 1),
                     QStringLiteral("Наличие %1-х из 5-ти подмножеств символов в пароле").arg(n));
        QCOMPARE(combo->currentIndex(), 2);
        QVERIFY(!combo->isEnabled());
        QVERIFY(!d->findChild<QGroupBox *>(QStringLiteral("groupBox"))->isEnabled());
        QVERIFY(!d->findChild<QGroupBox *>(QStringLiteral("groupSoundType"))->isEnabled());
        auto *lang = d->findChild<QComboBox *>(QStringLiteral("comboLanguage"));
        QCOMPARE(lang->count(), 1);
        QCOMPARE(lang->itemText(0), QStringLiteral("Русский"));
        for (const char *page : {"pageGLC", "pageCMon", "pageCC", "pageCME", "pageCUE", "pageCL",
                                 "page"})
            QVERIFY2(d->findChild<QLabel *>(QStringLiteral("lbl_") + page)->isHidden(), page);
        QVERIFY(!d->findChild<QLabel *>(QStringLiteral("lbl_page_2"))->isHidden());
        QCOMPARE(GlobalConfigTestAccess(*d).soundFolder(), location() + QStringLiteral("/*wav"));
        auto *tree = d->findChild<QTreeWidget *>(QStringLiteral("treeMonTraps"));
        QCOMPARE(tree->headerItem()->text(0), QStringLiteral("Список отправляемых трап сообщений"));
    }

    // The page tree's items and the monitor's tabs as they read.
    void titles()
    {
        auto d = load();
        auto *tree = d->findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
        QCOMPARE(tree->headerItem()->text(0), QStringLiteral("Глобальные натройки Zelkon"));
        QStringList items;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            items << QString((*it)->parent() ? "  " : "") + (*it)->text(0);
        QCOMPARE(items, (QStringList{"Общие настройки", "  Настройки монитора",
                                     "  Настройки конфигуратора", "  Настройки редактора карт",
                                     "  Настройки редактора пользователей",
                                     "  Настройки просмотрщика логов", "Фоновый мониторинг",
                                     "Регистрация аудиопереговоров"}));
        auto *tabs = d->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        QStringList tabTexts;
        for (int i = 0; i < tabs->count(); ++i)
            tabTexts << tabs->tabText(i);
        QCOMPARE(tabTexts, (QStringList{"Общие", "Звуковое оповещение", "Передача трап"}));
        QCOMPARE(tabs->currentIndex(), 0);
    }

    // Every page and tab in the desktop's usual font (Sans Serif 9 pt: 12 pixels at 96 dpi, 13
    // at 100) fits the dialog's 722 x 482 with no text cut; a larger font makes the dialog
    // larger instead of cutting.
    void layoutKeepsTextsWhole_data()
    {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("formSize");
        QTest::addColumn<Texts>("stored");
        QTest::newRow("12 px") << 12 << true << Texts{};
        QTest::newRow("13 px") << 13 << true << Texts{};
        QTest::newRow("16 px") << 16 << false << Texts{};
        // Every page that can name a stored value it cannot show names them.
        const Texts unshown{{"MainP", "52976131"}, {"MonP", monP(5, 0, 3)},
                            {"MonAC", "250"},      {"IPESMA1", "10.1.2.3"},
                            {"ConfP", "65535"},    {"PAM", "200"}};
        QTest::newRow("12 px, stored values the pages cannot show") << 12 << false << unshown;
        QTest::newRow("16 px, stored values the pages cannot show") << 16 << false << unshown;
    }

    void layoutKeepsTextsWhole()
    {
        QFETCH(int, pixels);
        QFETCH(bool, formSize);
        QFETCH(Texts, stored);
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            QVERIFY(Registry::setValue(group, it.key(), it.value()));
        const DesktopFont font(pixels);
        // The server machine, so the background-monitoring box is shown too.
        QVERIFY(Registry::setValue(group, QStringLiteral("iphost"), QStringLiteral("localhost")));
        auto d = load({typeWithTraps(QStringLiteral("РС-46М"), {71, 72})});
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        if (formSize)
            QCOMPARE(d->size(), QSize(722, 482));
        QVERIFY(d->width() >= d->minimumSizeHint().width());
        QVERIFY(d->height() >= d->minimumSizeHint().height());

        auto *tree = d->findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
        tree->expandAll();
        auto *tabs = d->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        QStringList cut;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            tree->setCurrentItem(*it);
            const bool monitor = (*it)->text(0) == QLatin1String("Настройки монитора");
            for (int tab = 0; tab < (monitor ? tabs->count() : 1); ++tab) {
                tabs->setCurrentIndex(tab);
                QApplication::sendPostedEvents();
                QApplication::processEvents();
                for (const QString &c : cutDialogTexts(d.get()))
                    cut << (*it)->text(0) + QLatin1Char('/') + QString::number(tab) + ": " + c;
            }
        }
        cut.removeDuplicates();
        QCOMPARE(cut, QStringList());
    }

    // Selecting a tree item shows its page; anything else the empty first page.
    void pageSwitch()
    {
        auto d = load();
        auto *tree = d->findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
        auto *stack = d->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
        const QList<QPair<QString, QString>> pages{
            {"Общие настройки", "pageGLC"},
            {"Настройки монитора", "pageCMon"},
            {"Настройки конфигуратора", "pageCC"},
            {"Настройки редактора карт", "pageCME"},
            {"Настройки редактора пользователей", "pageCUE"},
            {"Настройки просмотрщика логов", "pageCL"},
            {"Фоновый мониторинг", "page"},
            {"Регистрация аудиопереговоров", "page_2"},
        };
        for (const auto &p : pages) {
            const QList<QTreeWidgetItem *> found =
                tree->findItems(p.first, Qt::MatchExactly | Qt::MatchRecursive);
            QCOMPARE(found.size(), 1);
            tree->setCurrentItem(found.first());
            QCOMPARE(stack->currentWidget()->objectName(), p.second);
        }
        tree->clearSelection();
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("pageNoSel"));
    }

    // Each switch enables what belongs to it.
    void enablingRules()
    {
        auto d = load();
        const struct
        {
            const char *control;
            QStringList enabled;
        } rules[] = {
            {"chkMonEnSound", {"groupSoundType"}},
            {"chkESMA1", {"edtESMA1"}},
            {"chkESMA2", {"edtESMA2"}},
        };
        for (const auto &r : rules) {
            auto *box = d->findChild<QAbstractButton *>(QString::fromLatin1(r.control));
            for (bool on : {true, false}) {
                box->setChecked(on);
                for (const QString &name : r.enabled)
                    QCOMPARE(d->findChild<QWidget *>(name)->isEnabled(), on);
            }
        }
        auto *t2 = d->findChild<QRadioButton *>(QStringLiteral("radioSoundT2"));
        auto *t1 = d->findChild<QRadioButton *>(QStringLiteral("radioSoundT1"));
        d->findChild<QCheckBox *>(QStringLiteral("chkMonEnSound"))->setChecked(true);
        t2->setChecked(true);
        QVERIFY(d->findChild<QWidget *>(QStringLiteral("edtMonSoundWay"))->isEnabled());
        t1->setChecked(true);
        QVERIFY(!d->findChild<QWidget *>(QStringLiteral("edtMonSoundWay"))->isEnabled());
        QVERIFY(!d->findChild<QWidget *>(QStringLiteral("toolMonSelSoundF"))->isEnabled());

        auto *hours = d->findChild<QRadioButton *>(QStringLiteral("rb_ActiveControl_Timeout"));
        auto *off = d->findChild<QRadioButton *>(QStringLiteral("rb_ActiveControl_Dis"));
        hours->setChecked(true);
        QVERIFY(d->findChild<QWidget *>(QStringLiteral("sbACTimeout"))->isEnabled());
        QVERIFY(!d->findChild<QWidget *>(QStringLiteral("teACTimeEvent"))->isEnabled());
        off->setChecked(true);
        QVERIFY(!d->findChild<QWidget *>(QStringLiteral("sbACTimeout"))->isEnabled());
    }

    // Apply untouched on a group without any of the eleven values stores none of them: the
    // programs keep taking their own defaults; the service is restarted and reg.ini copies the
    // group as it is.
    void applyOnEmptyGroup()
    {
        Registry::setValue(group, QStringLiteral("aupd"), QString(""));
        auto d = load();
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        applyButton(*d)->click();
        QCOMPARE(boxes(answerer), QStringList{success});
        for (const QString &name : settingNames)
            QVERIFY2(Registry::value(group, name).isNull(), qPrintable(name));

        QCOMPARE(readFile(controllerLog()), QByteArray("courierd -t\ncourierd -s\n"));
        QVERIFY(!QFile::exists(ZelkonGlobalConfig::resetScriptPath()));

        // ConfP IPESMA1 IPESMA2 MainP MEP MonP SoundWay UEP LastMap aupd PHM PAM: all absent
        // (null) but aupd, empty.
        QCOMPARE(readFile(QDir(location()).filePath("reg.ini")),
                 regIniBytes({QString(), QString(), QString(), QString(), QString(), QString(),
                              QString(), QString(), QString(), "", QString(), QString()}));
    }

    // Stored values, the widgets they give, and what Apply writes back untouched: what was
    // stored, also where the page cannot show it (a period below its field's range, a sound of
    // 3, an address while its forwarding is off) or shows it in another form.
    void roundTrip_data()
    {
        QTest::addColumn<Texts>("stored");
        QTest::addColumn<QStringList>("shown"); // "object=state"
        QTest::addColumn<Texts>("written");     // values checked after Apply

        QTest::newRow("panel bits") << Texts{{"MonP", "41971743"}}
                                    << QStringList{"chkMonShowProp=1", "chkMonShowEvents=1",
                                                   "chkMonFullsqr=1", "chkMonAutomonitoring=1",
                                                   "chkMonAutoOpenMap=1", "chkMonEnSound=0"}
                                    << Texts{{"MonP", "41971743"}};
        QTest::newRow("panels off 3600 s and 10 packets")
            << Texts{{"MonP", "45629440"}}
            << QStringList{"chkMonShowProp=0", "chkMonShowEvents=0", "spnMonTimeout=3600",
                           "spnMonSolve=10"}
            << Texts{{"MonP", "45629440"}};
        QTest::newRow("sound 0") << Texts{{"MonP", "41971715"}, {"SoundWay", "/snd/a.wav"}}
                                 << QStringList{"chkMonEnSound=0"}
                                 << Texts{{"MonP", "41971715"}, {"SoundWay", "/snd/a.wav"}};
        QTest::newRow("sound 1") << Texts{{"MonP", "41971747"}, {"SoundWay", "/snd/a.wav"}}
                                 << QStringList{"chkMonEnSound=1", "radioSoundT1=1",
                                                "radioSoundT2=0"}
                                 << Texts{{"MonP", "41971747"}, {"SoundWay", "/snd/a.wav"}};
        QTest::newRow("sound 2") << Texts{{"MonP", "41971779"}, {"SoundWay", "/snd/a.wav"}}
                                 << QStringList{"chkMonEnSound=1", "radioSoundT2=1",
                                                "radioSoundT1=0", "edtMonSoundWay=/snd/a.wav"}
                                 << Texts{{"MonP", "41971779"}, {"SoundWay", "/snd/a.wav"}};
        QTest::newRow("sound 3") << Texts{{"MonP", "41971811"}, {"SoundWay", "/snd/a.wav"}}
                                 << QStringList{"chkMonEnSound=0"}
                                 << Texts{{"MonP", "41971811"}, {"SoundWay", "/snd/a.wav"}};
        QTest::newRow("ЕСМА on") << Texts{{"MonP", "41972099"}, {"IPESMA1", "10.1.2.3"},
                                          {"IPESMA2", "10.9.8.7"}}
                                 << QStringList{"chkESMA1=1", "chkESMA2=1", "edtESMA1=10.1.2.3"}
                                 << Texts{{"MonP", "41972099"}, {"IPESMA1", "10.1.2.3"},
                                          {"IPESMA2", "10.9.8.7"}};
        QTest::newRow("ЕСМА off") << Texts{{"MonP", "41971715"}, {"IPESMA1", "10.1.2.3"}}
                                  << QStringList{"chkESMA1=0", "edtESMA1=10.1.2.3"}
                                  << Texts{{"IPESMA1", "10.1.2.3"}, {"IPESMA2", ""}};
        QTest::newRow("unknown-source traps") << Texts{{"MonP", "41972227"}}
                                              << QStringList{"chkMonResendUnknownTraps=1"}
                                              << Texts{{"MonP", "41972227"}};
        QTest::newRow("period and packets below range")
            << Texts{{"MonP", "5123"}} << QStringList{"spnMonTimeout=28", "spnMonSolve=1"}
            << Texts{{"MonP", "5123"}};
        QTest::newRow("MonP not a number") << Texts{{"MonP", "abc"}}
                                           << QStringList{"chkMonShowProp=0", "spnMonSolve=1"}
                                           << Texts{{"MonP", "abc"}};
        QTest::newRow("ConfP bit 17 alone") << Texts{{"ConfP", "135196"}}
                                            << QStringList{"chkConfFinder=1"}
                                            << Texts{{"ConfP", "135196"}};
        QTest::newRow("ConfP bits 18 and 19") << Texts{{"ConfP", "790556"}}
                                              << QStringList{"chkConfFinder=1"}
                                              << Texts{{"ConfP", "790556"}};
        QTest::newRow("ConfP bit 16 clear") << Texts{{"ConfP", "4124"}}
                                            << QStringList{"chkConfFinder=0"}
                                            << Texts{{"ConfP", "4124"}};
        QTest::newRow("ConfP beyond range") << Texts{{"ConfP", "65535"}}
                                            << QStringList{"spnConfTimeout=99", "spnConfCountErr=10"}
                                            << Texts{{"ConfP", "65535"}};
        QTest::newRow("ConfP attempts 0") << Texts{{"ConfP", "5"}}
                                          << QStringList{"spnConfTimeout=5", "spnConfCountErr=1"}
                                          << Texts{{"ConfP", "5"}};
        QTest::newRow("MonAC hours") << Texts{{"MonAC", "12"}}
                                     << QStringList{"rb_ActiveControl_Timeout=1", "sbACTimeout=12"}
                                     << Texts{{"MonAC", "12"}};
        QTest::newRow("MonAC daily") << Texts{{"MonAC", "07:30:00"}}
                                     << QStringList{"rb_ActiveControl_EveryDay=1",
                                                    "teACTimeEvent=07:30:00"}
                                     << Texts{{"MonAC", "07:30:00"}};
        QTest::newRow("MonAC off") << Texts{{"MonAC", ""}}
                                   << QStringList{"rb_ActiveControl_Dis=1"}
                                   << Texts{{"MonAC", ""}};
        QTest::newRow("MonAC not a number") << Texts{{"MonAC", "abc"}}
                                            << QStringList{"rb_ActiveControl_Timeout=1",
                                                           "sbACTimeout=1"}
                                            << Texts{{"MonAC", "abc"}};
        QTest::newRow("MonAC hours beyond range") << Texts{{"MonAC", "250"}}
                                                  << QStringList{"sbACTimeout=100"}
                                                  << Texts{{"MonAC", "250"}};
        QTest::newRow("MonAC bad time") << Texts{{"MonAC", "25:99:00"}}
                                        << QStringList{"rb_ActiveControl_EveryDay=1",
                                                       "teACTimeEvent=00:00:00"}
                                        << Texts{{"MonAC", "25:99:00"}};
        QTest::newRow("language 3 and complexity 6")
            << Texts{{"MainP", "52976131"}} << QStringList{"comboLanguage=0", "comboDfkltPass=4"}
            << Texts{{"MainP", "52976131"}};
        QTest::newRow("complexity 0") << Texts{{"MainP", "2644480"}}
                                      << QStringList{"comboDfkltPass=0", "spnLongPass=90"}
                                      << Texts{{"MainP", "2644480"}};
        QTest::newRow("lifetime and history beyond range")
            << Texts{{"MainP", "24904960"}}
            << QStringList{"spnLongPass=30", "spnCountLastPass=20", "comboDfkltPass=2"}
            << Texts{{"MainP", "24904960"}};
        QTest::newRow("lifetime 1000 and history 20")
            << Texts{{"MainP", "22276096"}} << QStringList{"spnLongPass=1000", "spnCountLastPass=20"}
            << Texts{{"MainP", "22276096"}};
        QTest::newRow("map editor") << Texts{{"MEP", "42"}}
                                    << QStringList{"chkMEShowKrugList=0", "chkMEShowRVSList=1",
                                                   "chkMEShowProp=0", "chkMEShowMapProp=1",
                                                   "chkMEShowMiniMap=0", "chkMEFullsqr=1"}
                                    << Texts{{"MEP", "42"}};
        QTest::newRow("map editor with unlisted bits") << Texts{{"MEP", "65"}}
                                                   << QStringList{"chkMEShowKrugList=1"}
                                                   << Texts{{"MEP", "65"}};
        QTest::newRow("user editor audio and background")
            << Texts{{"UEP", "1"}, {"PAM", "17"}, {"PHM", "1"}}
            << QStringList{"chkUEFullsqr=1", "spnRegTimeout=17", "chkPhoneMon=1"}
            << Texts{{"UEP", "1"}, {"PAM", "17"}, {"PHM", "1"}};
        QTest::newRow("audio period beyond range") << Texts{{"PAM", "200"}}
                                                   << QStringList{"spnRegTimeout=99"}
                                                   << Texts{{"PAM", "200"}};
        QTest::newRow("audio period beyond 8 bits") << Texts{{"PAM", "300"}}
                                                    << QStringList{"spnRegTimeout=44"}
                                                    << Texts{{"PAM", "300"}};
    }

    void roundTrip()
    {
        QFETCH(Texts, stored);
        QFETCH(QStringList, shown);
        QFETCH(Texts, written);
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            QVERIFY(Registry::setValue(group, it.key(), it.value()));
        auto d = load();
        for (const QString &s : shown) {
            const QString name = s.section(QLatin1Char('='), 0, 0);
            QWidget *w = d->findChild<QWidget *>(name);
            QVERIFY2(w, qPrintable(name));
            QCOMPARE(name + QLatin1Char('=') + stateOf(w), s);
        }
        applyStores(*d, written);
        if (QTest::currentTestFailed())
            return;
        // Untouched, what was stored stays and what was absent stays absent.
        for (const QString &name : settingNames)
            QVERIFY2(Registry::value(group, name).isNull() == !stored.contains(name),
                     qPrintable(name));
    }

    // Apply stores what the operator changed, field by field, and keeps every stored value whose
    // field was left as shown; a stored value a page cannot show is named on that page.
    void applyKeepsWhatWasNotChanged_data()
    {
        QTest::addColumn<Texts>("stored");
        QTest::addColumn<QStringList>("edits"); // "object=state"
        QTest::addColumn<Texts>("written");
        QTest::addColumn<QStringList>("notes");      // on opening, "page|line"
        QTest::addColumn<QStringList>("notesAfter"); // after Apply
        const QString period5 = QStringLiteral("pageCMon|Частота опроса объектов радиосвязи: 5 сек.");
        QTest::newRow("period 5 kept, packets changed")
            << Texts{{"MonP", monP(5, 3)}} << QStringList{"spnMonSolve=4"}
            << Texts{{"MonP", monP(5, 4)}} << QStringList{period5} << QStringList{period5};
        QTest::newRow("period 5 changed") << Texts{{"MonP", monP(5, 3)}}
                                          << QStringList{"spnMonTimeout=60"}
                                          << Texts{{"MonP", monP(60, 3)}} << QStringList{period5}
                                          << QStringList{};
        MonPWord full;
        full.fullScreen = true;
        full.packets = 0;
        QTest::newRow("packets 0 kept, a panel changed")
            << Texts{{"MonP", monP(28, 0)}} << QStringList{"chkMonFullsqr=1"}
            << Texts{{"MonP", SettingsWords::format(full.encode())}}
            << QStringList{"pageCMon|Количество пакетов для принятия решения: 0"}
            << QStringList{"pageCMon|Количество пакетов для принятия решения: 0"};
        const QString timeout300 = QStringLiteral("pageCC|Частота опроса объектов радиосвязи: 300 сек.");
        QTest::newRow("configurator's 300 s kept, attempts changed")
            << Texts{{"ConfP", SettingsWords::format(ConfPWord{300, 1, false}.encode())}}
            << QStringList{"spnConfCountErr=3"}
            << Texts{{"ConfP", SettingsWords::format(ConfPWord{300, 3, false}.encode())}}
            << QStringList{timeout300} << QStringList{timeout300};
        QTest::newRow("sound 3 switched on")
            << Texts{{"MonP", monP(28, 10, 3)}} << QStringList{"chkMonEnSound=1"}
            << Texts{{"MonP", monP(28, 10, MonPWord::SoundSystem)}}
            << QStringList{"pageCMon|Включить звуковое  оповещение: 3"} << QStringList{};
        QTest::newRow("forwarding switched on keeps the address")
            << Texts{{"MonP", monP(28, 10)}, {"IPESMA1", "10.1.2.3"}}
            << QStringList{"chkESMA1=1"}
            << Texts{{"MonP", monP(28, 10, MonPWord::SoundNone, true)}, {"IPESMA1", "10.1.2.3"}}
            << QStringList{"pageCMon|IP сервера ЕСМА 1: «10.1.2.3»"} << QStringList{};
        const QString every250 =
            QStringLiteral("pageCMon|Активный контроль для ТРК-7-40 и ТРК-7-47: «250»");
        QTest::newRow("schedule kept, period changed")
            << Texts{{"MonAC", "250"}, {"MonP", monP(28, 10)}} << QStringList{"spnMonTimeout=30"}
            << Texts{{"MonAC", "250"}, {"MonP", monP(30, 10)}} << QStringList{every250}
            << QStringList{every250};
        QTest::newRow("schedule switched off") << Texts{{"MonAC", "250"}}
                                               << QStringList{"rb_ActiveControl_Dis=1"}
                                               << Texts{{"MonAC", ""}} << QStringList{every250}
                                               << QStringList{};
        QTest::newRow("absent values take the page's")
            << Texts{} << QStringList{"spnMonSolve=4"} << Texts{{"MonP", monP(28, 4)}}
            << QStringList{} << QStringList{};
        MainPWord policy = MainPWord::decode(52976131); // language 3, complexity 6
        const QStringList policyNotes{"pageGLC|Сложность пароля: 6", "pageGLC|Язык системы: 3"};
        policy.passwordLifetime = 120;
        QTest::newRow("language and complexity kept, lifetime set")
            << Texts{{"MainP", "52976131"}} << QStringList{"spnLongPass=120"}
            << Texts{{"MainP", SettingsWords::format(policy.encode())}} << policyNotes
            << policyNotes;
        QTest::newRow("audio period beyond its field")
            << Texts{{"PAM", "200"}} << QStringList{"chkUEFullsqr=1"}
            << Texts{{"PAM", "200"}, {"UEP", "1"}}
            << QStringList{"page_2|Период опроса: 200 мин."}
            << QStringList{"page_2|Период опроса: 200 мин."};
    }

    void applyKeepsWhatWasNotChanged()
    {
        QFETCH(Texts, stored);
        QFETCH(QStringList, edits);
        QFETCH(Texts, written);
        QFETCH(QStringList, notes);
        QFETCH(QStringList, notesAfter);
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            QVERIFY(Registry::setValue(group, it.key(), it.value()));
        auto d = load();
        QCOMPARE(unshownNotes(d.get()), notes);
        for (const QString &e : edits) {
            QWidget *w = d->findChild<QWidget *>(e.section(QLatin1Char('='), 0, 0));
            QVERIFY2(w && setState(w, e.section(QLatin1Char('='), 1)), qPrintable(e));
        }
        applyStores(*d, written);
        if (QTest::currentTestFailed())
            return;
        // A value that was absent and is not written stays absent.
        for (const QString &name : settingNames)
            if (!stored.contains(name) && !written.contains(name))
                QVERIFY2(Registry::value(group, name).isNull(), qPrintable(name));
        QCOMPARE(unshownNotes(d.get()), notesAfter);
    }

    // A second Apply compares with what the first stored: a field set back to the value the
    // page showed at first is stored, not the value that was stored before the first.
    void secondApplyStoresWhatIsSetNow()
    {
        QVERIFY(Registry::setValue(group, QStringLiteral("MonP"), monP(5, 3)));
        auto d = load();
        auto *period = d->findChild<QSpinBox *>(QStringLiteral("spnMonTimeout"));
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        period->setValue(30);
        applyButton(*d)->click();
        QCOMPARE(Registry::value(group, QStringLiteral("MonP")), monP(30, 3));
        period->setValue(28);
        applyButton(*d)->click();
        QCOMPARE(Registry::value(group, QStringLiteral("MonP")), monP(28, 3));
        QCOMPARE(boxes(answerer), (QStringList{success, success}));
    }

    // The background-monitoring box is offered on the server machine only; its value is
    // written back in every case.
    void backgroundMonitoringBox_data()
    {
        QTest::addColumn<QString>("iphost"); // "<absent>": no value
        QTest::addColumn<bool>("shown");
        QTest::newRow("localhost") << "localhost" << true;
        QTest::newRow("other case") << "LocalHost" << false;
        QTest::newRow("address") << "127.0.0.1" << false;
        QTest::newRow("absent") << "<absent>" << false;
    }

    void backgroundMonitoringBox()
    {
        QFETCH(QString, iphost);
        QFETCH(bool, shown);
        auto reg = Registry::openGroup(group);
        reg->remove(QStringLiteral("iphost"));
        if (iphost != QLatin1String("<absent>"))
            reg->setValue(QStringLiteral("iphost"), iphost);
        reg->setValue(QStringLiteral("PHM"), QStringLiteral("1"));
        reg->sync();
        auto d = load();
        QCOMPARE(!d->findChild<QCheckBox *>(QStringLiteral("chkPhoneMon"))->isHidden(), shown);
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        applyButton(*d)->click();
        QCOMPARE(Registry::value(group, QStringLiteral("PHM")), QStringLiteral("1"));
    }

    // Rows and icons from `Locked` (above 0: not forwarded), clicks toggle, Apply sends every
    // trap's flag as shown, and the caller gets the flags back.
    void trapTree()
    {
        for (const auto &r : QVector<QPair<int, qint64>>{{11, 0}, {12, 1}, {13, 2}, {14, 256},
                                                         {21, 0}})
            QVERIFY(addTrapRow(r.first, r.second));
        QVector<StationPrototype> types{typeWithTraps("РС-46М", {11, 12, 13, 14}),
                                        typeWithTraps("Пульт", {}),
                                        typeWithTraps("РТ 'Перевал'", {21})};
        auto d = std::make_unique<ZelkonGlobalConfig>(&m_parent);
        d->Load_Settings(types, m_query.get(), m_logger.get());
        GlobalConfigTestAccess access(*d);
        QCOMPARE(access.sentIcon().pixmap(4, 4).toImage().pixelColor(1, 1), QColor(Qt::green));
        QCOMPARE(access.lockedIcon().pixmap(4, 4).toImage().pixelColor(1, 1), QColor(Qt::red));

        auto *tree = d->findChild<QTreeWidget *>(QStringLiteral("treeMonTraps"));
        QCOMPARE(tree->topLevelItemCount(), 2);
        const auto iconOf = [&](QTreeWidgetItem *item) {
            const QColor c = item->icon(0).pixmap(4, 4).toImage().pixelColor(1, 1);
            return c == QColor(Qt::red) ? QStringLiteral("locked")
                                        : c == QColor(Qt::green) ? QStringLiteral("sent")
                                                                 : QStringLiteral("?");
        };
        const auto shown = [&] {
            QStringList rows;
            for (int t = 0; t < tree->topLevelItemCount(); ++t) {
                QTreeWidgetItem *type = tree->topLevelItem(t);
                rows << type->text(0) + (type->isExpanded() ? " +" : " -");
                for (int i = 0; i < type->childCount(); ++i)
                    rows << "  " + type->child(i)->text(0) + " " + iconOf(type->child(i));
            }
            return rows;
        };
        QCOMPARE(shown(), (QStringList{"РС-46М +", "  Трап 11 sent", "  Трап 12 locked",
                                       "  Трап 13 locked", "  Трап 14 locked", "РТ 'Перевал' +",
                                       "  Трап 21 sent"}));
        QCOMPARE(access.trapItems().size(), 5);
        for (auto it = access.trapItems().cbegin(); it != access.trapItems().cend(); ++it)
            QCOMPARE(bool(it.value()->Get_Flag()), iconOf(it.key()) == QLatin1String("locked"));
        // The caller's list is not touched by the dialog.
        for (StationPrototype &type : types) {
            for (int i = 0; i < type.Trap_Count(); ++i)
                QCOMPARE(int(type.Get_Trap(i)->Get_Flag()), 0);
        }

        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        auto *tabs = d->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        auto *stack = d->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
        stack->setCurrentWidget(d->findChild<QWidget *>(QStringLiteral("pageCMon")));
        tabs->setCurrentIndex(2);
        const auto click = [&](QTreeWidgetItem *item) {
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                              tree->visualItemRect(item).center());
        };
        click(tree->topLevelItem(0));                // a type's row: nothing
        click(tree->topLevelItem(0)->child(0));      // 11: locked
        click(tree->topLevelItem(0)->child(3));      // 14: forwarded
        click(tree->topLevelItem(1)->child(0));      // 21: locked,
        click(tree->topLevelItem(1)->child(0));      //     and back
        QCOMPARE(shown(), (QStringList{"РС-46М +", "  Трап 11 locked", "  Трап 12 locked",
                                       "  Трап 13 locked", "  Трап 14 sent", "РТ 'Перевал' +",
                                       "  Трап 21 sent"}));
        // Nothing reaches the database before Apply.
        QCOMPARE(lockedRows(), (QMap<int, qint64>{{11, 0}, {12, 1}, {13, 2}, {14, 256}, {21, 0}}));

        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        applyButton(*d)->click();
        QCOMPARE(boxes(answerer), QStringList{success});
        QCOMPARE(lockedRows(), (QMap<int, qint64>{{11, 1}, {12, 1}, {13, 1}, {14, 0}, {21, 0}}));

        d->Get_Prototypes(types);
        QStringList flags;
        for (StationPrototype &type : types) {
            for (int i = 0; i < type.Trap_Count(); ++i)
                flags << QString::number(type.Get_Trap(i)->Get_Flag());
        }
        QCOMPARE(flags, (QStringList{"1", "1", "1", "0", "0"}));
        // The copy handed back is the caller's own: a later change there leaves the dialog's.
        types[0].Get_Trap(0)->Set_Flag(false);
        QCOMPARE(int(access.trapItems().value(tree->topLevelItem(0)->child(0))->Get_Flag()), 1);
        QCOMPARE(f->logRows(), QStringList());
    }

    // A lock state that the procedure refuses is reported (box and row) and the next trap is
    // still written.
    void failingTrapCall()
    {
        QVERIFY(addTrapRow(31, 1));
        QVERIFY(addTrapRow(32, 0));
        auto d = load({typeWithTraps("РС-46М", {31, -1, 32})});
        auto *tree = d->findChild<QTreeWidget *>(QStringLiteral("treeMonTraps"));
        // 32 locked by a click, 31 forwarded.
        d->on_treeMonTraps_itemClicked(tree->topLevelItem(0)->child(2), 0);
        d->on_treeMonTraps_itemClicked(tree->topLevelItem(0)->child(0), 0);
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        answerer.answerMessageBox(QMessageBox::Ok);
        applyButton(*d)->click();
        // The trap that was not stored is named, and the apply is not called a success.
        QCOMPARE(boxes(answerer),
                 (QStringList{"Загрузка прототипа|Ошибка загрузки данных трапов -1"}));
        QCOMPARE(lockedRows(), (QMap<int, qint64>{{31, 0}, {32, 1}}));
        const QStringList rows = f->logRows();
        QCOMPARE(rows.size(), 1);
        QVERIFY2(rows.at(0).startsWith(QStringLiteral("none|0||0x4|1|")) &&
                     rows.at(0).size() > 16,
                 qPrintable(rows.at(0)));
    }

    // A lock state that cannot be read: box and row for each trap, shown forwarded, loading
    // goes on.
    void failingTrapQuery()
    {
        QVERIFY(addTrapRow(41, 1));
        QVERIFY(addTrapRow(42, 1));
        QSqlQuery q(f->root());
        QVERIFY(q.exec(QStringLiteral("rename table traplist to traplist_away")));
        const auto restore = qScopeGuard([this] {
            QSqlQuery(f->root()).exec(QStringLiteral("rename table traplist_away to traplist"));
        });
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        answerer.answerMessageBox(QMessageBox::Ok);
        auto d = load({typeWithTraps("РС-46М", {41, 42})});
        QCOMPARE(boxes(answerer),
                 (QStringList{"Загрузка состояния трапов|У трапа 41Состояние выставлено по умолчанию",
                              "Загрузка состояния трапов|У трапа 42Состояние выставлено по умолчанию"}));
        GlobalConfigTestAccess access(*d);
        QCOMPARE(access.trapItems().size(), 2);
        for (auto it = access.trapItems().cbegin(); it != access.trapItems().cend(); ++it) {
            QCOMPARE(int(it.value()->Get_Flag()), 0);
            QCOMPARE(it.key()->icon(0).pixmap(4, 4).toImage().pixelColor(1, 1),
                     QColor(Qt::green));
        }
        const QStringList rows = f->logRows();
        QCOMPARE(rows.size(), 2);
        for (const QString &row : rows)
            QVERIFY2(row.startsWith(QStringLiteral("none|0||0x4|1|")) && row.contains("traplist"),
                     qPrintable(row));
    }

    // Sound from a file with no file named: the warning, and nothing at all is written.
    void soundFileMissing()
    {
        QVERIFY(addTrapRow(51, 2));
        const QString regIni = QDir(location()).filePath(QStringLiteral("reg.ini"));
        QVERIFY(writeFile(regIni, "old reg.ini"));
        Registry::setValue(group, QStringLiteral("MonP"), QStringLiteral("41971715"));
        const QByteArray registryBefore = readFile(Registry::filePath());
        auto d = load({typeWithTraps("РС-46М", {51})});
        d->findChild<QCheckBox *>(QStringLiteral("chkMonEnSound"))->setChecked(true);
        d->findChild<QRadioButton *>(QStringLiteral("radioSoundT2"))->setChecked(true);
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        applyButton(*d)->click();
        QCOMPARE(boxes(answerer),
                 QStringList{QStringLiteral("Установка параметров|Не выбран файл озвучки аварий")});
        QCOMPARE(readFile(Registry::filePath()), registryBefore);
        QCOMPARE(readFile(regIni), QByteArray("old reg.ini"));
        QCOMPARE(lockedRows(), (QMap<int, qint64>{{51, 2}}));
        QVERIFY(!QFile::exists(controllerLog()));
        QVERIFY(!QFile::exists(ZelkonGlobalConfig::resetScriptPath()));
    }

    // A trap server's address typed with a group above 255, or with an empty group, is named
    // and nothing at all is written (the trap service would send to an address nobody typed).
    void trapServerAddressTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("fault");
        QTest::newRow("above 255") << "10.1.2.300" << "IP сервера ЕСМА 1: 300 — больше 255";
        QTest::newRow("an empty group") << "10.1.2" << "IP сервера ЕСМА 1: группа 4 не заполнена";
    }
    void trapServerAddressTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, fault);
        QVERIFY(addTrapRow(51, 2));
        const QString regIni = QDir(location()).filePath(QStringLiteral("reg.ini"));
        QVERIFY(writeFile(regIni, "old reg.ini"));
        const QByteArray registryBefore = readFile(Registry::filePath());
        auto d = load({typeWithTraps("РС-46М", {51})});
        d->findChild<QCheckBox *>(QStringLiteral("chkESMA1"))->setChecked(true);
        auto *field = d->findChild<QLineEdit *>(QStringLiteral("edtESMA1"));
        field->selectAll();
        QTest::keyClicks(field, typed);
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        applyButton(*d)->click();
        QCOMPARE(boxes(answerer),
                 QStringList{QStringLiteral("Установка параметров|Ничего не сохранено и не "
                                            "отправлено:\n") +
                             fault});
        QCOMPARE(readFile(Registry::filePath()), registryBefore);
        QCOMPARE(readFile(regIni), QByteArray("old reg.ini"));
        QVERIFY(!QFile::exists(controllerLog()));
    }

    // A store, restart or rewrite that fails is reported by a box that names it, and the
    // success box never follows; what can still be written is.
    void stepsThatFail_data()
    {
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<QStringList>("seen"); // "title|text" beginnings, in order
        const QString restart =
            QStringLiteral("Сохранение настроек|Служба трапов courierd не перезапущена: ");
        QTest::newRow("reg.ini is a folder")
            << "reg.ini" << QStringList{"Сохранение настроек|Ошибка записи reg.ini "};
        QTest::newRow("installation folder below a file")
            << "Location" << QStringList{restart, "Сохранение настроек|Ошибка записи reg.ini "};
        QTest::newRow("registry file below a file")
            << "registry"
            << QStringList{"Сохранение настроек|Ошибка записи настроек в реестр ", restart};
        QTest::newRow("no controller") << "controller" << QStringList{restart};
        QTest::newRow("controller refuses") << "refusing controller" << QStringList{restart};
    }

    void stepsThatFail()
    {
        QFETCH(QString, blocked);
        QFETCH(QStringList, seen);
        QVERIFY(addTrapRow(61, 2));
        const QString regIni = QDir(location()).filePath(QStringLiteral("reg.ini"));
        QVERIFY(writeFile(regIni, "old reg.ini"));
        // Tests run as root, whom modes do not stop: a path below a regular file cannot be
        // written.
        const QString blocker = QDir(location()).filePath(QStringLiteral("blocker"));
        QVERIFY(writeFile(blocker, "a file"));
        const QString goodRegistry = Registry::filePath();
        const QString controller = QDir(location()).filePath(QStringLiteral("controller"));
        if (blocked == QLatin1String("reg.ini")) {
            // A folder in its place, with something in it, cannot be replaced by the file.
            QVERIFY(QFile::remove(regIni));
            QVERIFY(QDir(location()).mkpath(QStringLiteral("reg.ini")));
            QVERIFY(writeFile(regIni + QStringLiteral("/kept"), "kept"));
        } else if (blocked == QLatin1String("Location")) {
            Registry::setValue(group, QStringLiteral("Location"), blocker + QStringLiteral("/inst"));
        } else if (blocked == QLatin1String("registry")) {
            qputenv("ZELKON_REGISTRY", (blocker + QStringLiteral("/registry.ini")).toUtf8());
        } else if (blocked == QLatin1String("controller")) {
            QVERIFY(QFile::remove(controller));
        } else {
            // The stand-in refuses every command when it cannot keep its log.
            QVERIFY(QDir(location()).mkpath(QStringLiteral("controller.log")));
        }
        const auto restore = qScopeGuard([goodRegistry, this] {
            qputenv("ZELKON_REGISTRY", goodRegistry.toUtf8());
            QDir(QDir(location()).filePath(QStringLiteral("reg.ini"))).removeRecursively();
            QDir(controllerLog()).removeRecursively();
        });

        auto d = load({typeWithTraps("РС-46М", {61})});
        // One value changed: the one the registry is to take.
        d->findChild<QSpinBox *>(QStringLiteral("spnMonSolve"))->setValue(4);
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        answerer.answerMessageBox(QMessageBox::Ok);
        answerer.answerMessageBox(QMessageBox::Ok);
        applyButton(*d)->click();
        const QStringList shown = boxes(answerer);
        QCOMPARE(shown.size(), seen.size());
        for (int i = 0; i < seen.size(); ++i)
            QVERIFY2(shown.at(i).startsWith(seen.at(i)), qPrintable(shown.at(i)));
        QVERIFY(!shown.contains(success));
        // A failed restart names the command that failed.
        for (const QString &box : shown) {
            if (box.contains(QLatin1String("courierd не перезапущена")))
                QVERIFY2(box.contains(QLatin1String("controller courierd -t")) &&
                             box.contains(QLatin1String("controller courierd -s")),
                         qPrintable(box));
        }
        // The trap states are written in every case, and no script is left behind.
        QCOMPARE(lockedRows(), (QMap<int, qint64>{{61, 1}}));
        QVERIFY(!QFile::exists(ZelkonGlobalConfig::resetScriptPath()));

        const QByteArray applied =
            regIniBytes({QString(), QString(), QString(), QString(), QString(), monP(28, 4),
                         QString(), QString(), QString(), QString(), QString(), QString()});
        if (blocked == QLatin1String("controller") ||
            blocked == QLatin1String("refusing controller")) {
            QCOMPARE(readFile(regIni), applied);
            QCOMPARE(Registry::value(group, QStringLiteral("MonP")), monP(28, 4));
        } else if (blocked == QLatin1String("reg.ini")) {
            QCOMPARE(readFile(regIni + QStringLiteral("/kept")), QByteArray("kept"));
            QCOMPARE(readFile(controllerLog()), QByteArray("courierd -t\ncourierd -s\n"));
        } else {
            QCOMPARE(readFile(regIni), QByteArray("old reg.ini"));
            QVERIFY(!QFile::exists(controllerLog()));
        }
        if (blocked == QLatin1String("Location")) {
            // The settings themselves are stored: the one changed, and no other.
            QCOMPARE(Registry::value(group, QStringLiteral("MonP")), monP(28, 4));
            QVERIFY(Registry::value(group, QStringLiteral("MainP")).isNull());
        }
    }

    // A restart that fails speaks Russian and names the steps that failed and why; what the
    // shell or the controller said follows only as the box's details.
    void restartFailureNamesTheStep_data()
    {
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<QString>("why");    // the end of the box's text
        QTest::addColumn<QString>("detail"); // in the details
        const QString steps = QStringLiteral(
            "не выполнены шаги: остановка службы (controller courierd -t), запуск службы "
            "(controller courierd -s).");
        QTest::newRow("no controller")
            << "controller"
            << steps + QStringLiteral(" Нет программы управления службой: %1/controller")
            << "not found";
        QTest::newRow("controller refuses") << "refusing controller" << steps << "cannot write";
    }

    void restartFailureNamesTheStep()
    {
        QFETCH(QString, blocked);
        QFETCH(QString, why);
        QFETCH(QString, detail);
        QVERIFY(addTrapRow(63, 2));
        if (blocked == QLatin1String("controller"))
            QVERIFY(QFile::remove(QDir(location()).filePath(QStringLiteral("controller"))));
        else
            QVERIFY(QDir(location()).mkpath(QStringLiteral("controller.log")));
        const auto restore = qScopeGuard([this] { QDir(controllerLog()).removeRecursively(); });

        auto d = load({typeWithTraps("РС-46М", {63})});
        ModalAnswerer answerer;
        QString text, details;
        answerer.answerWith([&](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                text = box->text();
                details = box->detailedText();
            }
            w->close();
        });
        applyButton(*d)->click();
        QCOMPARE(answerer.seen().value(0).title, QStringLiteral("Сохранение настроек"));
        QCOMPARE(text, QStringLiteral("Служба трапов courierd не перезапущена: ") +
                           (why.contains(QLatin1String("%1")) ? why.arg(location()) : why));
        QVERIFY2(details.contains(detail), qPrintable(details));
        QVERIFY2(!text.contains(detail), qPrintable(text));
    }

    // The sound-file dialog: a chosen file becomes the path and the next start; a cancelled one
    // changes nothing.
    void soundFileDialog()
    {
        auto d = load();
        GlobalConfigTestAccess access(*d);
        const QString wav = QDir(location()).filePath(QStringLiteral("alarm.wav"));
        QVERIFY(writeFile(wav, "RIFF"));
        auto *path = d->findChild<QLineEdit *>(QStringLiteral("edtMonSoundWay"));
        // Answers the next file dialog: chooses `file`, or cancels when it is empty.
        QStringList titles;
        const auto answerNext = [&titles](const QString &file) {
            auto *timer = new QTimer;
            QObject::connect(timer, &QTimer::timeout, [timer, file, &titles] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                if (!dialog || !dialog->isVisible())
                    return;
                timer->stop();
                timer->deleteLater();
                titles << dialog->windowTitle();
                if (file.isEmpty()) {
                    dialog->reject();
                } else {
                    dialog->selectFile(file);
                    static_cast<QDialog *>(dialog)->accept(); // QFileDialog keeps it protected
                }
            });
            timer->start(10);
        };
        answerNext(QString());
        d->on_toolMonSelSoundF_clicked();
        QCOMPARE(titles, QStringList{QStringLiteral("Файл звукового оповещения")});
        QCOMPARE(path->text(), QString());
        QCOMPARE(access.soundFolder(), location() + QStringLiteral("/*wav"));

        answerNext(wav);
        d->on_toolMonSelSoundF_clicked();
        QCOMPARE(titles.size(), 2);
        QCOMPARE(path->text(), wav);
        QCOMPARE(access.soundFolder(), wav);
    }
};

namespace {

// The dialog writes its reset script beside the program (its installation folder), and ctest
// runs this test's parts side by side: each run goes on from a hard link of the program in a
// folder of its own below the build folder, removed at its exit (also Qt Test's own exit after
// -functions). A killed run leaves its folder (a link and a script), as a killed test leaves
// its private server's.
void runFromOwnFolder(int argc, char *argv[])
{
    static const char variable[] = "ZELKON_TEST_PROGRAM_FOLDER";
    static QByteArray own;
    if (qEnvironmentVariableIsSet(variable)) {
        own = qgetenv(variable);
        std::atexit([] { QDir(QFile::decodeName(own)).removeRecursively(); });
        return;
    }
    const QFileInfo program(QStringLiteral("/proc/self/exe"));
    const QString path = program.canonicalFilePath(), name = QFileInfo(path).fileName();
    QTemporaryDir folder(path + QStringLiteral("-XXXXXX"));
    const QString linked = folder.filePath(name);
    if (!folder.isValid() ||
        (::link(QFile::encodeName(path).constData(), QFile::encodeName(linked).constData()) != 0 &&
         !QFile::copy(path, linked))) {
        std::fprintf(stderr, "cannot give the test a folder of its own beside %s\n", qPrintable(path));
        std::exit(1);
    }
    folder.setAutoRemove(false);
    qputenv(variable, QFile::encodeName(folder.path()));
    QVector<char *> args(argv, argv + argc);
    const QByteArray file = QFile::encodeName(linked);
    args[0] = const_cast<char *>(file.constData());
    args << nullptr;
    std::fflush(nullptr);
    ::execv(file.constData(), args.data());
    std::fprintf(stderr, "cannot run %s: %s\n", file.constData(), std::strerror(errno));
    std::exit(1);
}

} // namespace

int main(int argc, char *argv[])
{
    runFromOwnFolder(argc, argv);
    QTEST_MAIN_IMPL(TestGlobalConfig)
}
#include "tst_globalconfig.moc"
