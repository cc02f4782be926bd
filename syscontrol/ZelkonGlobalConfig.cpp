#include "ZelkonGlobalConfig.h"
#include "ui_ZelkonGlobalConfig.h"

#include "eventlog/EventLogger.h"
#include "account/RegIni.h"
#include "account/SettingsWords.h"
#include "platform/InstallPaths.h"
#include "platform/Registry.h"
#include "platform/ServiceScript.h"
#include "text/NameList.h"
#include "widgets/StoredValues.h"
#include "widgets/TypedField.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QHeaderView>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>
#include <QTreeWidgetItemIterator>
#include <QVariant>

namespace {
const QString group = QStringLiteral("Zelkon");

// A picture of img/ in the working directory. The installation was made on a system that does
// not tell letter cases apart, so "Ok.bmp" may lie there as "ok.bmp".
QIcon shippedIcon(const QString &name)
{
    const QDir img(QStringLiteral("img"));
    QString path = img.filePath(name);
    const QStringList entries = img.entryList(QDir::Files);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            path = img.filePath(entry);
            break;
        }
    }
    return QIcon(QPixmap::fromImage(QImage(path)));
}

// How deep an item of the tree sits, in indentation steps.
int depthOf(const QTreeView *tree, QModelIndex index)
{
    int depth = tree->rootIsDecorated() ? 1 : 0;
    for (index = index.parent(); index.isValid(); index = index.parent())
        ++depth;
    return depth;
}

// Measures an item of the page tree within the width its depth leaves it: the view would
// measure it against the whole column, find room for one line and then cut the text it draws.
class PageTreeDelegate : public QStyledItemDelegate
{
public:
    explicit PageTreeDelegate(QTreeView *tree) : QStyledItemDelegate(tree), tree(tree) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem inColumn(option);
        const int width = tree->header()->sectionSize(index.column()) -
                          (index.column() == 0 ? depthOf(tree, index) * tree->indentation() : 0);
        inColumn.rect = QRect(0, 0, qMax(1, width), qMax(1, option.rect.height()));
        return QStyledItemDelegate::sizeHint(inColumn, index);
    }

private:
    QTreeView *tree;
};

// The page tree's width: its heading whole, and every word of an item whole at the item's
// depth; an item longer than that wraps at its blanks. Derived from the font, so no text of the
// tree is cut whichever font the desktop gives.
int pageTreeWidth(const QTreeWidget *tree)
{
    const QFontMetrics metrics(tree->font());
    // An item's text has a margin on each side (the style's focus frame and one pixel).
    const int textMargins =
        2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
    int width = tree->header()->sectionSizeHint(0);
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it; ++it) {
        int depth = tree->rootIsDecorated() ? 1 : 0;
        for (const QTreeWidgetItem *up = (*it)->parent(); up; up = up->parent())
            ++depth;
        const QStringList words = (*it)->text(0).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &word : words)
            width = qMax(width, depth * tree->indentation() + textMargins +
                                    metrics.horizontalAdvance(word));
    }
    return width + 2 * tree->frameWidth();
}

// An address field is at most 90 pixels wide, or as wide as a whole address needs in the
// field's font where that is more: a larger font would otherwise cut the address it shows.
void fitAddressField(QLineEdit *field)
{
    QStyleOptionFrame option;
    option.initFrom(field);
    option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth,
                                                                       &option, field)
                                         : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QMargins margins = field->textMargins();
    // The line edit keeps 2 pixels free on each side of its text, and one for the cursor.
    const int text = field->fontMetrics().horizontalAdvance(QStringLiteral("000.000.000.000")) +
                     2 * 2 + 1 + margins.left() + margins.right();
    const QSize needed = field->style()->sizeFromContents(
        QStyle::CT_LineEdit, &option, QSize(text, field->fontMetrics().height()), field);
    field->setMaximumWidth(qMax(90, needed.width()));
}

// The settings words' stored texts.
template <typename Word> QString stored(const Word &word)
{
    return SettingsWords::format(word.encode());
}

// The word Apply stores: the page's value of each field the operator changed (`now` differs
// from `shown` there), the stored one of every other field.
template <typename Word, typename... Types>
QString keptWord(const QString &storedText, const QString &shownText, const QString &nowText,
                 Types Word::*...fields)
{
    const Word was = Word::decode(SettingsWords::parse(storedText));
    const Word shown = Word::decode(SettingsWords::parse(shownText));
    const Word now = Word::decode(SettingsWords::parse(nowText));
    Word out = now;
    ((out.*fields = now.*fields == shown.*fields ? was.*fields : now.*fields), ...);
    return stored(out);
}

// A stored value that a field may not be able to show: the field, the widget whose text names
// it, and the number it holds in a settings word (none: the value is a text, named as stored).
struct Unshown
{
    const char *value;
    const char *field;
    const char *caption;
    qint64 (*number)(quint32 word);
};

const Unshown unshownValues[] = {
    {"MainP", "comboLanguage", "label",
     [](quint32 w) { return qint64(MainPWord::decode(w).language); }},
    {"MainP", "spnLongPass", "label_2",
     [](quint32 w) { return qint64(MainPWord::decode(w).passwordLifetime); }},
    {"MainP", "spnCountLastPass", "label_3",
     [](quint32 w) { return qint64(MainPWord::decode(w).historyDepth); }},
    {"MainP", "comboDfkltPass", "label_4",
     [](quint32 w) { return qint64(MainPWord::decode(w).complexity); }},
    {"MonP", "chkMonEnSound", "chkMonEnSound",
     [](quint32 w) { return qint64(MonPWord::decode(w).sound); }},
    {"MonP", "spnMonTimeout", "label_5",
     [](quint32 w) { return qint64(MonPWord::decode(w).pollPeriod); }},
    {"MonP", "spnMonSolve", "label_6",
     [](quint32 w) { return qint64(MonPWord::decode(w).packets); }},
    {"SoundWay", "edtMonSoundWay", "radioSoundT2", nullptr},
    {"IPESMA1", "edtESMA1", "lblESMA1", nullptr},
    {"IPESMA2", "edtESMA2", "lblESMA2", nullptr},
    {"MonAC", "groupBox_3", "groupBox_3", nullptr},
    {"ConfP", "spnConfTimeout", "label_7",
     [](quint32 w) { return qint64(ConfPWord::decode(w).timeout); }},
    {"ConfP", "spnConfCountErr", "label_8",
     [](quint32 w) { return qint64(ConfPWord::decode(w).attempts); }},
    {"PAM", "spnRegTimeout", "label_9",
     [](quint32 w) { return qint64(PAMWord::decode(w).period); }},
};

} // namespace

ZelkonGlobalConfig::ZelkonGlobalConfig(QWidget *parent)
    : QDialog(parent), ui(new Ui::ZelkonGlobalConfig)
{
    ui->setupUi(this);
    ui->comboDfkltPass->addItems(MainPWord::complexityLabels());
    ui->comboDfkltPass->setCurrentIndex(MainPWord().complexity);
    for (QLabel *heading : {ui->lbl_pageGLC, ui->lbl_pageCMon, ui->lbl_pageCC, ui->lbl_pageCME,
                            ui->lbl_pageCUE, ui->lbl_pageCL, ui->lbl_page})
        heading->hide();
    ui->stackedWidget->setCurrentWidget(ui->pageNoSel);
    ui->treeWidget->setItemDelegate(new PageTreeDelegate(ui->treeWidget));
    ui->treeWidget->setFixedWidth(pageTreeWidth(ui->treeWidget));
    fitAddressField(ui->edtESMA1);
    fitAddressField(ui->edtESMA2);
    TypedField::attach(ui->edtESMA1, TypedValue::Shape::Address, QStringLiteral("IP сервера ЕСМА 1"));
    TypedField::attach(ui->edtESMA2, TypedValue::Shape::Address, QStringLiteral("IP сервера ЕСМА 2"));

    sentIcon = shippedIcon(QStringLiteral("Ok.bmp"));
    lockedIcon = shippedIcon(QStringLiteral("Cancel.bmp"));

    Sound_Folder = Registry::value(group, QStringLiteral("Location")) + QStringLiteral("/*wav");
    // Background monitoring runs on the server machine only.
    if (Registry::value(group, QStringLiteral("iphost")) != QLatin1String("localhost"))
        ui->chkPhoneMon->hide();
}

ZelkonGlobalConfig::~ZelkonGlobalConfig()
{
    delete ui;
}

QString ZelkonGlobalConfig::resetScriptPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/reset.sh");
}

void ZelkonGlobalConfig::reportDatabaseFailure(const QString &error)
{
    if (logger)
        logger->Write_Event(0, QString(), 0x004, 1, error);
}

void ZelkonGlobalConfig::Load_Settings(QVector<StationPrototype> &list, QSqlQuery *callerQuery,
                                       EventLogger *callerLogger)
{
    // The copy gets storage of its own before any trap in it is referred to, so the flags the
    // dialog changes stay in it until the caller takes it back.
    prototypes = list;
    prototypes.detach();
    query = callerQuery;
    logger = callerLogger;
    Trap_Items.clear();
    ui->treeMonTraps->clear();

    // One statement prepared for all traps; a failed preparation fails every trap in turn.
    const bool prepared =
        query && query->prepare(
                     QStringLiteral("SELECT Locked FROM zelkondb.traplist where idtraplist=?"));
    const QString prepareError = query ? query->lastError().text() : QString();
    for (StationPrototype &type : prototypes) {
        if (type.Trap_Count() < 1)
            continue;
        auto *typeRow = new QTreeWidgetItem(ui->treeMonTraps, {type.Get_Name()});
        typeRow->setExpanded(true);
        for (qint32 i = 0; i < type.Trap_Count(); ++i) {
            PrototipeTrap *trap = type.Get_Trap(i);
            auto *trapRow = new QTreeWidgetItem(typeRow, {trap->Get_Description()});
            Trap_Items.insert(trapRow, trap);

            const qint32 id = trap->Get_Id_Traplist();
            qint64 locked = 0;
            bool ok = false;
            QString error;
            if (prepared) {
                query->bindValue(0, id);
                ok = query->exec();
                error = query->lastError().text();
            } else {
                error = query ? prepareError : QStringLiteral("no connection to the server");
            }
            if (!ok) {
                reportDatabaseFailure(error);
                QMessageBox::critical(this, QStringLiteral("Загрузка состояния трапов"),
                                      QStringLiteral("У трапа ") + QString::number(id) +
                                          QStringLiteral("Состояние выставлено по умолчанию"),
                                      QMessageBox::Ok);
            } else if (query->next()) {
                locked = query->value(0).toLongLong();
            }
            if (query)
                query->finish();
            // Locked above 0 means not forwarded, for the flag as for the icon.
            trap->Set_Flag(locked > 0);
            trapRow->setIcon(0, locked > 0 ? lockedIcon : sentIcon);
        }
    }
    fillPages();
    takeStored(collectSettings());
}

void ZelkonGlobalConfig::takeStored(const QMap<QString, QString> &shown)
{
    m_shown = shown;
    m_stored.clear();
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        m_stored.insert(it.key(), Registry::value(group, it.key()));
    showUnshown();
}

void ZelkonGlobalConfig::showUnshown()
{
    QMap<QWidget *, QStringList> lines;
    for (const Unshown &u : unshownValues) {
        const QString name = QLatin1String(u.value);
        const QString was = m_stored.value(name);
        if (was.isNull())
            continue;
        auto *field = findChild<QWidget *>(QLatin1String(u.field));
        auto *caption = findChild<QWidget *>(QLatin1String(u.caption));
        if (!field || !caption)
            continue;
        QString named;
        if (u.number) {
            const qint64 value = u.number(SettingsWords::parse(was));
            if (value == u.number(SettingsWords::parse(m_shown.value(name))))
                continue;
            named = QString::number(value);
            if (const auto *spin = qobject_cast<const QSpinBox *>(field))
                named += spin->suffix();
        } else {
            if (was == m_shown.value(name))
                continue;
            // A long text (a path) is cut short: the note widens the dialog to its longest line.
            named = QStringLiteral("«") + (was.isEmpty() ? was : NameList::shown(was, 40)) +
                    QStringLiteral("»");
        }
        QWidget *page = field;
        while (page->parentWidget() && page->parentWidget() != ui->stackedWidget)
            page = page->parentWidget();
        lines[page] << UnshownNote::line(UnshownNote::captionOf(caption), named);
    }
    // Every page: a note whose values are stored again goes.
    for (int i = 0; i < ui->stackedWidget->count(); ++i)
        UnshownNote::show(ui->stackedWidget->widget(i), lines.value(ui->stackedWidget->widget(i)));
}

QMap<QString, QString> ZelkonGlobalConfig::keptSettings(const QMap<QString, QString> &now) const
{
    QMap<QString, QString> kept;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const QString &name = it.key();
        const QString was = m_stored.value(name);
        const QString shown = m_shown.value(name);
        if (it.value() == shown) { // nothing of it changed; an absent value stays absent
            if (!was.isNull())
                kept.insert(name, was);
        } else if (was.isNull()) // absent until now: the page's value
            kept.insert(name, it.value());
        else if (name == QLatin1String(MainPWord::name))
            kept.insert(name, keptWord(was, shown, it.value(), &MainPWord::language,
                                       &MainPWord::passwordLifetime, &MainPWord::historyDepth,
                                       &MainPWord::complexity));
        else if (name == QLatin1String(MonPWord::name))
            kept.insert(name, keptWord(was, shown, it.value(), &MonPWord::showProperties,
                                       &MonPWord::showEvents, &MonPWord::fullScreen,
                                       &MonPWord::autoMonitoring, &MonPWord::autoOpenMap,
                                       &MonPWord::sound, &MonPWord::forwardEsma1,
                                       &MonPWord::forwardEsma2, &MonPWord::relayUnknownTraps,
                                       &MonPWord::pollPeriod, &MonPWord::packets));
        else if (name == QLatin1String(ConfPWord::name))
            kept.insert(name, keptWord(was, shown, it.value(), &ConfPWord::timeout,
                                       &ConfPWord::attempts, &ConfPWord::directory));
        else // a word whose fields all show as stored, one of one field, or a text
            kept.insert(name, it.value());
    }
    return kept;
}

// Every value only when the group holds it, shown within the ranges the widgets offer.
void ZelkonGlobalConfig::fillPages()
{
    if (const auto w = SettingsWords::read<MainPWord>(group)) {
        const MainPWord m = w->clamped();
        ui->comboLanguage->setCurrentIndex(m.language);
        ui->spnLongPass->setValue(m.passwordLifetime);
        ui->spnCountLastPass->setValue(m.historyDepth);
        ui->comboDfkltPass->setCurrentIndex(m.complexity);
    }
    if (const auto w = SettingsWords::read<MonPWord>(group)) {
        const MonPWord m = w->clamped();
        ui->chkMonShowProp->setChecked(m.showProperties);
        ui->chkMonShowEvents->setChecked(m.showEvents);
        ui->chkMonFullsqr->setChecked(m.fullScreen);
        ui->chkMonAutomonitoring->setChecked(m.autoMonitoring);
        ui->chkMonAutoOpenMap->setChecked(m.autoOpenMap);
        switch (m.sound) {
        case MonPWord::SoundNone:
            ui->chkMonEnSound->setChecked(false);
            ui->radioSoundT1->setChecked(false);
            ui->radioSoundT2->setChecked(false);
            break;
        case MonPWord::SoundSystem:
            ui->chkMonEnSound->setChecked(true);
            ui->radioSoundT1->setChecked(true);
            ui->radioSoundT2->setChecked(false);
            break;
        case MonPWord::SoundFile:
            ui->chkMonEnSound->setChecked(true);
            ui->radioSoundT2->setChecked(true);
            ui->radioSoundT1->setChecked(false);
            break;
        }
        ui->chkESMA1->setChecked(m.forwardEsma1);
        ui->chkESMA2->setChecked(m.forwardEsma2);
        ui->chkMonResendUnknownTraps->setChecked(m.relayUnknownTraps);
        ui->spnMonTimeout->setValue(m.pollPeriod);
        ui->spnMonSolve->setValue(m.packets);
    }
    const auto text = [](const char *name) {
        return Registry::value(group, QString::fromLatin1(name));
    };
    if (const QString v = text("SoundWay"); !v.isNull())
        ui->edtMonSoundWay->setText(v);
    if (const QString v = text("IPESMA1"); !v.isNull())
        ui->edtESMA1->setText(v);
    if (const QString v = text("IPESMA2"); !v.isNull())
        ui->edtESMA2->setText(v);
    if (const QString v = text(ActiveControlSchedule::name); !v.isNull()) {
        const ActiveControlSchedule s = ActiveControlSchedule::parse(v);
        switch (s.kind) {
        case ActiveControlSchedule::Off:
            ui->rb_ActiveControl_Dis->setChecked(true);
            break;
        case ActiveControlSchedule::Daily:
            ui->rb_ActiveControl_EveryDay->setChecked(true);
            // A time that does not read as "HH:mm:ss" leaves the field as it was.
            if (s.time.isValid())
                ui->teACTimeEvent->setTime(s.time);
            break;
        case ActiveControlSchedule::EveryHours:
            ui->rb_ActiveControl_Timeout->setChecked(true);
            ui->sbACTimeout->setValue(s.hours); // the box keeps it within 1..100
            break;
        }
    }
    if (const auto w = SettingsWords::read<ConfPWord>(group)) {
        const ConfPWord c = w->clamped();
        ui->spnConfTimeout->setValue(c.timeout);
        ui->spnConfCountErr->setValue(c.attempts);
        ui->chkConfFinder->setChecked(c.directory);
    }
    if (const auto w = SettingsWords::read<MEPWord>(group)) {
        const MEPWord m = w->clamped();
        ui->chkMEShowKrugList->setChecked(m.showCircleList);
        ui->chkMEShowRVSList->setChecked(m.showStationList);
        ui->chkMEShowProp->setChecked(m.showStationProperties);
        ui->chkMEShowMapProp->setChecked(m.showMapProperties);
        ui->chkMEShowMiniMap->setChecked(m.showMiniMap);
        ui->chkMEFullsqr->setChecked(m.fullScreen);
    }
    if (const auto w = SettingsWords::read<UEPWord>(group))
        ui->chkUEFullsqr->setChecked(w->clamped().fullScreen);
    if (const auto w = SettingsWords::read<PHMWord>(group))
        ui->chkPhoneMon->setChecked(w->clamped().backgroundMonitoring);
    if (const auto w = SettingsWords::read<PAMWord>(group))
        ui->spnRegTimeout->setValue(w->clamped().period);
}

void ZelkonGlobalConfig::Get_Prototypes(QVector<StationPrototype> &list)
{
    // The caller's list gets storage of its own, so the traps the tree refers to stay ours.
    list = prototypes;
    list.detach();
}

void ZelkonGlobalConfig::on_treeWidget_itemSelectionChanged()
{
    static const struct
    {
        const char *text;
        QWidget *Ui::ZelkonGlobalConfig::*page;
    } pages[] = {
        {"Общие настройки", &Ui::ZelkonGlobalConfig::pageGLC},
        {"Настройки монитора", &Ui::ZelkonGlobalConfig::pageCMon},
        {"Настройки конфигуратора", &Ui::ZelkonGlobalConfig::pageCC},
        {"Настройки редактора карт", &Ui::ZelkonGlobalConfig::pageCME},
        {"Настройки редактора пользователей", &Ui::ZelkonGlobalConfig::pageCUE},
        {"Настройки просмотрщика логов", &Ui::ZelkonGlobalConfig::pageCL},
        {"Фоновый мониторинг", &Ui::ZelkonGlobalConfig::page},
        {"Регистрация аудиопереговоров", &Ui::ZelkonGlobalConfig::page_2},
    };
    const QList<QTreeWidgetItem *> selected = ui->treeWidget->selectedItems();
    QWidget *page = ui->pageNoSel;
    if (!selected.isEmpty()) {
        const QString text = selected.first()->text(0);
        for (const auto &p : pages) {
            if (text == QString::fromUtf8(p.text))
                page = ui->*(p.page);
        }
    }
    ui->stackedWidget->setCurrentWidget(page);
}

void ZelkonGlobalConfig::on_btnClose_clicked()
{
    close();
}

void ZelkonGlobalConfig::on_chkESMA1_toggled(bool checked)
{
    ui->edtESMA1->setEnabled(checked);
}

void ZelkonGlobalConfig::on_chkESMA2_toggled(bool checked)
{
    ui->edtESMA2->setEnabled(checked);
}

void ZelkonGlobalConfig::on_radioSoundT2_toggled(bool checked)
{
    ui->edtMonSoundWay->setEnabled(checked);
    ui->toolMonSelSoundF->setEnabled(checked);
}

void ZelkonGlobalConfig::on_chkMonEnSound_toggled(bool checked)
{
    ui->groupSoundType->setEnabled(checked);
}

void ZelkonGlobalConfig::on_rb_ActiveControl_Timeout_toggled(bool checked)
{
    ui->sbACTimeout->setEnabled(checked);
}

void ZelkonGlobalConfig::on_rb_ActiveControl_EveryDay_toggled(bool checked)
{
    ui->teACTimeEvent->setEnabled(checked);
}

void ZelkonGlobalConfig::on_treeMonTraps_itemClicked(QTreeWidgetItem *item, int column)
{
    PrototipeTrap *trap = Trap_Items.value(item, nullptr);
    if (!trap) // a station type's row
        return;
    const bool locked = !trap->Get_Flag();
    trap->Set_Flag(locked);
    item->setIcon(column, locked ? lockedIcon : sentIcon);
}

void ZelkonGlobalConfig::on_toolMonSelSoundF_clicked()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Файл звукового оповещения"), Sound_Folder, QStringLiteral("*.wav"));
    if (path.isEmpty())
        return;
    ui->edtMonSoundWay->setText(path);
    Sound_Folder = path;
}

// The eleven values as name and stored text, every word through its own encoding.
QMap<QString, QString> ZelkonGlobalConfig::collectSettings() const
{
    QMap<QString, QString> settings;

    MainPWord mainP;
    mainP.language = quint8(qMax(0, ui->comboLanguage->currentIndex()));
    mainP.passwordLifetime = quint16(ui->spnLongPass->value());
    mainP.historyDepth = quint8(ui->spnCountLastPass->value());
    mainP.complexity = quint8(qMax(0, ui->comboDfkltPass->currentIndex()));
    settings.insert(QLatin1String(MainPWord::name), stored(mainP));

    MonPWord monP;
    monP.showProperties = ui->chkMonShowProp->isChecked();
    monP.showEvents = ui->chkMonShowEvents->isChecked();
    monP.fullScreen = ui->chkMonFullsqr->isChecked();
    monP.autoMonitoring = ui->chkMonAutomonitoring->isChecked();
    monP.autoOpenMap = ui->chkMonAutoOpenMap->isChecked();
    if (!ui->chkMonEnSound->isChecked())
        monP.sound = MonPWord::SoundNone;
    else if (ui->radioSoundT2->isChecked())
        monP.sound = MonPWord::SoundFile;
    else
        monP.sound = MonPWord::SoundSystem;
    settings.insert(QStringLiteral("SoundWay"),
                    monP.sound == MonPWord::SoundFile ? ui->edtMonSoundWay->text() : QStringLiteral(""));
    monP.forwardEsma1 = ui->chkESMA1->isChecked();
    monP.forwardEsma2 = ui->chkESMA2->isChecked();
    settings.insert(QStringLiteral("IPESMA1"), monP.forwardEsma1 ? ui->edtESMA1->text() : QStringLiteral(""));
    settings.insert(QStringLiteral("IPESMA2"), monP.forwardEsma2 ? ui->edtESMA2->text() : QStringLiteral(""));
    monP.relayUnknownTraps = ui->chkMonResendUnknownTraps->isChecked();
    monP.pollPeriod = quint16(ui->spnMonTimeout->value());
    monP.packets = quint8(ui->spnMonSolve->value());
    settings.insert(QLatin1String(MonPWord::name), stored(monP));

    if (ui->rb_ActiveControl_Dis->isChecked()) {
        settings.insert(QLatin1String(ActiveControlSchedule::name), QStringLiteral(""));
    } else if (ui->rb_ActiveControl_Timeout->isChecked()) {
        settings.insert(QLatin1String(ActiveControlSchedule::name),
                        QString::number(ui->sbACTimeout->value()));
    } else {
        settings.insert(QLatin1String(ActiveControlSchedule::name), ui->teACTimeEvent->text());
    }

    ConfPWord confP;
    confP.timeout = quint16(ui->spnConfTimeout->value());
    confP.attempts = quint8(ui->spnConfCountErr->value());
    confP.directory = ui->chkConfFinder->isChecked();
    settings.insert(QLatin1String(ConfPWord::name), stored(confP));

    MEPWord mep;
    mep.showCircleList = ui->chkMEShowKrugList->isChecked();
    mep.showStationList = ui->chkMEShowRVSList->isChecked();
    mep.showStationProperties = ui->chkMEShowProp->isChecked();
    mep.showMapProperties = ui->chkMEShowMapProp->isChecked();
    mep.showMiniMap = ui->chkMEShowMiniMap->isChecked();
    mep.fullScreen = ui->chkMEFullsqr->isChecked();
    settings.insert(QLatin1String(MEPWord::name), stored(mep));

    settings.insert(QLatin1String(UEPWord::name), stored(UEPWord{ui->chkUEFullsqr->isChecked()}));
    settings.insert(QLatin1String(PHMWord::name), stored(PHMWord{ui->chkPhoneMon->isChecked()}));
    settings.insert(QLatin1String(PAMWord::name),
                    stored(PAMWord{quint8(ui->spnRegTimeout->value() & 0xFF)}));
    return settings;
}

// In ascending order of name; true when the store took every value.
bool ZelkonGlobalConfig::writeSettings(const QMap<QString, QString> &settings)
{
    bool all = true;
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        all = Registry::setValue(group, it.key(), it.value()) && all;
    return all;
}

// Every listed trap, changed or not, in the tree's order; true when every state was stored.
bool ZelkonGlobalConfig::writeTrapStates()
{
    const bool prepared =
        query && query->prepare(QStringLiteral("call Set_Trap_Lock_State(?, ?)"));
    const QString prepareError =
        query ? query->lastError().text() : QStringLiteral("no connection to the server");
    bool all = true;
    for (int t = 0; t < ui->treeMonTraps->topLevelItemCount(); ++t) {
        QTreeWidgetItem *typeRow = ui->treeMonTraps->topLevelItem(t);
        for (int i = 0; i < typeRow->childCount(); ++i) {
            const PrototipeTrap *trap = Trap_Items.value(typeRow->child(i), nullptr);
            if (!trap)
                continue;
            const qint32 id = trap->Get_Id_Traplist();
            bool ok = false;
            QString error = prepareError;
            if (prepared) {
                query->bindValue(0, id);
                query->bindValue(1, trap->Get_Flag() ? 1 : 0);
                ok = query->exec();
                error = query->lastError().text();
                query->finish();
            }
            if (!ok) {
                all = false;
                reportDatabaseFailure(error);
                QMessageBox::critical(this, QStringLiteral("Загрузка прототипа"),
                                      QStringLiteral("Ошибка загрузки данных трапов ") +
                                          QString::number(id),
                                      QMessageBox::Ok);
            }
        }
    }
    return all;
}

// Stops and starts the trap service, so that it takes the new lock states, and reports a
// restart that failed. The script ends with 1 when the stop failed, 2 when the start failed, 3
// when both did. The controller's path reaches the script through the environment, never
// through its text.
ZelkonGlobalConfig::Restart ZelkonGlobalConfig::restartTrapService()
{
    const QString location = Registry::value(group, QStringLiteral("Location"));
    const QString controller = InstallPaths::program(location, QStringLiteral("controller"));
    const ServiceScript::Result run = ServiceScript::run(
        resetScriptPath(),
        {QStringLiteral("\"$ZELKON_CONTROLLER\" courierd -t || failed=1"),
         QStringLiteral("\"$ZELKON_CONTROLLER\" courierd -s || failed=$((${failed:-0} + 2))"),
         QStringLiteral("[ -z \"$failed\" ] || exit \"$failed\"")},
        {{QStringLiteral("ZELKON_CONTROLLER"), controller}}, ServiceScript::DefaultTimeoutMs,
        QCoreApplication::applicationDirPath());
    switch (run.stage) {
    case ServiceScript::Result::OpenFailed:
        QMessageBox::warning(this, QString(), QStringLiteral("Ошибка открытия файла b1"));
        return Restart::NoScript;
    case ServiceScript::Result::WriteFailed:
        // A script that is not whole is not run.
        QMessageBox::warning(this, QString(), QStringLiteral("Ошибка записи бата"));
        return Restart::Failed;
    case ServiceScript::Result::Ran:
        break;
    }

    const ProcessResult &p = run.process;
    QString why;
    // What sh and the controller said: for the box's details, in their own words.
    QString said;
    if (!p.started) {
        why = QStringLiteral("не запускается командный интерпретатор sh.");
        said = p.errorText;
    } else if (p.timedOut) {
        why = QStringLiteral("служба не ответила за %1 с.")
                  .arg(ServiceScript::DefaultTimeoutMs / 1000);
    } else if (p.crashed) {
        why = QStringLiteral("аварийное завершение сценария перезапуска.");
    } else if (p.exitCode != 0) {
        QStringList failed;
        if (p.exitCode & 1)
            failed << QStringLiteral("остановка службы (controller courierd -t)");
        if (p.exitCode & 2)
            failed << QStringLiteral("запуск службы (controller courierd -s)");
        why = failed.isEmpty()
                  ? QStringLiteral("сценарий перезапуска завершился с кодом %1.").arg(p.exitCode)
                  : (failed.size() == 1 ? QStringLiteral("не выполнен шаг: ")
                                        : QStringLiteral("не выполнены шаги: ")) +
                        failed.join(QStringLiteral(", ")) + QLatin1Char('.');
        const QFileInfo program(controller);
        if (!program.exists())
            why += QStringLiteral(" Нет программы управления службой: ") + controller;
        else if (!program.isFile() || !program.isExecutable())
            why += QStringLiteral(" Программа управления службой не запускается: ") + controller;
        // Without sh's "<script>: <line>: " in front.
        const QString scriptPrefix = resetScriptPath() + QStringLiteral(": ");
        QStringList lines;
        for (QString line :
             QString::fromLocal8Bit(p.standardError).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.startsWith(scriptPrefix))
                line = line.mid(scriptPrefix.size()).section(QStringLiteral(": "), 1);
            lines << line.trimmed();
        }
        lines.removeDuplicates();
        said = lines.join(QLatin1Char('\n'));
    }
    if (why.isEmpty())
        return Restart::Done;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Сохранение настроек"),
                    QStringLiteral("Служба трапов courierd не перезапущена: ") + why,
                    QMessageBox::Ok, this);
    if (!said.isEmpty())
        box.setDetailedText(said);
    box.exec();
    return Restart::Failed;
}

void ZelkonGlobalConfig::on_btnApply_clicked()
{
    const QMap<QString, QString> now = collectSettings();
    const QMap<QString, QString> settings = keptSettings(now);
    if (ui->chkMonEnSound->isChecked() && ui->radioSoundT2->isChecked() &&
        ui->edtMonSoundWay->text().isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Установка параметров"),
                             QStringLiteral("Не выбран файл озвучки аварий"), QMessageBox::Ok);
        return;
    }
    // A server address typed here is stored only as typed: the trap service would send to a cut
    // one. One the registry held is the operator's to keep.
    QList<const QWidget *> addresses;
    if (ui->chkESMA1->isChecked() && ui->edtESMA1->isModified())
        addresses << ui->edtESMA1;
    if (ui->chkESMA2->isChecked() && ui->edtESMA2->isModified())
        addresses << ui->edtESMA2;
    if (!TypedField::accepted(this, QStringLiteral("Установка параметров"),
                              TypedField::faults(addresses)))
        return;

    // Each step that fails says so in its own box; the success box only follows when every
    // step stored what it had to.
    const bool settingsStored = writeSettings(settings);
    // The next Apply compares with what this one stored and the page showed.
    takeStored(now);
    if (!settingsStored)
        QMessageBox::warning(this, QStringLiteral("Сохранение настроек"),
                             QStringLiteral("Ошибка записи настроек в реестр ") +
                                 Registry::filePath() +
                                 QStringLiteral(". Файл reg.ini не перезаписан."),
                             QMessageBox::Ok);

    const bool trapsStored = writeTrapStates();

    const Restart restart = restartTrapService();
    if (restart == Restart::NoScript)
        return;

    // reg.ini copies what the registry holds; with the settings not stored it would not hold
    // what was applied.
    if (!settingsStored)
        return;
    QString error;
    if (!RegIni::save(group, &error)) {
        const QString file = RegIni::path(Registry::value(group, QStringLiteral("Location")));
        QMessageBox::warning(this, QStringLiteral("Сохранение настроек"),
                             QStringLiteral("Ошибка записи reg.ini ") + file +
                                 QStringLiteral(": ") + error,
                             QMessageBox::Ok);
        return;
    }
    if (!trapsStored || restart != Restart::Done)
        return;
    QMessageBox::information(this, QStringLiteral("Сохранение настроек"),
                             QStringLiteral("Настройки успешно сохранены"), QMessageBox::Ok);
}
