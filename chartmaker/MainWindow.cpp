#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "account/SettingsWords.h"
#include "map/QRVSMap.h"
#include "platform/HelpPage.h"
#include "platform/Registry.h"
#include "startup/EndSignals.h"
#include "widgets/AboutBox.h"

#include <QBrush>
#include <QCloseEvent>
#include <QDockWidget>
#include <QEvent>
#include <QStyle>
#include <QStyleOptionDockWidget>
#include <QGraphicsScene>
#include <QIcon>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(new Ui::MainWindow), rvsMap(std::make_unique<QRVSMap>())
{
    ui->setupUi(this);
    connectForm();
    // Nothing to work on until start-up has made the scene; an early stop leaves them off.
    enableMapActions(false);
    startCancelled = false;
    lastTypeName.clear();
    startTimer = new QTimer(this);
    startTimer->setSingleShot(true);
    connect(startTimer, &QTimer::timeout, this, &MainWindow::InitMyData);
    startTimer->start(1);

    readSettings();
    // A missing icon file leaves the window without one; nobody is told.
    setWindowIcon(QIcon(QStringLiteral("logo.ico")));
    fitDockTitles();
}

// A dock is at least as wide as its title: "Свойства элементов радиосети" is read whole, at any
// desktop font, not cut to "Свойства элементов радио…".
void MainWindow::fitDockTitles()
{
    for (QDockWidget *dock : findChildren<QDockWidget *>()) {
        QStyleOptionDockWidget option;
        option.initFrom(dock);
        option.title = dock->windowTitle();
        option.closable = dock->features().testFlag(QDockWidget::DockWidgetClosable);
        option.movable = dock->features().testFlag(QDockWidget::DockWidgetMovable);
        option.floatable = dock->features().testFlag(QDockWidget::DockWidgetFloatable);
        const int probe = 1000;
        option.rect = QRect(0, 0, probe, dock->fontMetrics().height() + 8);
        const QRect text = dock->style()->subElementRect(QStyle::SE_DockWidgetTitleBarText,
                                                         &option, dock);
        const int wanted =
            dock->fontMetrics().horizontalAdvance(option.title) + (probe - text.width()) + 2;
        dock->setMinimumWidth(qMax(dock->minimumWidth(), wanted));
    }
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitDockTitles();
}

// The form's objects reach the slots named after them, and the docks' and mini-map's own
// signals reach nothing. The connections are made here rather than by name at run time, so
// that the compiler checks every one of them.
void MainWindow::connectForm()
{
    connect(ui->MAP_New, &QAction::triggered, this, &MainWindow::on_MAP_New_triggered);
    connect(ui->MAP_Open, &QAction::triggered, this, &MainWindow::on_MAP_Open_triggered);
    connect(ui->MAP_Close, &QAction::triggered, this, &MainWindow::on_MAP_Close_triggered);
    connect(ui->MAP_Save, &QAction::triggered, this, &MainWindow::on_MAP_Save_triggered);
    connect(ui->MAP_Delete, &QAction::triggered, this, &MainWindow::on_MAP_Delete_triggered);
    connect(ui->MAP_LoadFile, &QAction::triggered, this, &MainWindow::on_MAP_LoadFile_triggered);
    connect(ui->MAP_SaveFile, &QAction::triggered, this, &MainWindow::on_MAP_SaveFile_triggered);
    connect(ui->Prog_Exit, &QAction::triggered, this, &MainWindow::on_Prog_Exit_triggered);
    connect(ui->SHKrugList, &QAction::toggled, this, &MainWindow::on_SHKrugList_toggled);
    connect(ui->SHRVSList, &QAction::toggled, this, &MainWindow::on_SHRVSList_toggled);
    connect(ui->SHRVSProp, &QAction::toggled, this, &MainWindow::on_SHRVSProp_toggled);
    connect(ui->SHMAPProp, &QAction::toggled, this, &MainWindow::on_SHMAPProp_toggled);
    connect(ui->aMiniMAP, &QAction::toggled, this, &MainWindow::on_aMiniMAP_toggled);
    // About and help need nothing of the start-up, so they work also after an early stop.
    connect(ui->aAboutPO, &QAction::triggered, this, &MainWindow::AboutPO);
    connect(ui->aHelper, &QAction::triggered, this, &MainWindow::Helper);

    connect(ui->edtNameMAP, &QLineEdit::editingFinished, this,
            &MainWindow::on_edtNameMAP_editingFinished);
    connect(ui->spnWidth, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &MainWindow::on_spnWidth_valueChanged);
    connect(ui->spnHeight, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &MainWindow::on_spnHeight_valueChanged);
    connect(ui->spnScaleMAP, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &MainWindow::on_spnScaleMAP_valueChanged);
    connect(ui->chkBackground, &QCheckBox::clicked, this, &MainWindow::on_chkBackground_clicked);
    connect(ui->toolButton, &QToolButton::clicked, this, &MainWindow::on_toolButton_clicked);
    // The slot takes the text of the new current item (empty when there is none).
    connect(ui->comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { on_comboBox_currentIndexChanged(ui->comboBox->itemText(index)); });
    connect(ui->lstKrugs, &QListWidget::clicked, this, &MainWindow::on_lstKrugs_clicked);
    connect(ui->lstKrugs, &QListWidget::customContextMenuRequested, this,
            &MainWindow::on_lstKrugs_customContextMenuRequested);
    connect(ui->lstRVS, &QListWidget::clicked, this, &MainWindow::on_lstRVS_clicked);
    connect(ui->lstRVS, &QListWidget::itemSelectionChanged, this,
            &MainWindow::on_lstRVS_itemSelectionChanged);
    connect(ui->lstRVS, &QListWidget::customContextMenuRequested, this,
            &MainWindow::on_lstRVS_customContextMenuRequested);
    connect(ui->gvMAPViewer, &QGraphicsView::customContextMenuRequested, this,
            &MainWindow::on_gvMAPViewer_customContextMenuRequested);
    ui->gvMAPViewer->installEventFilter(this);
    ui->gvMAPViewer->viewport()->installEventFilter(this);
}

// The registry group is always "Zelkon": the map editor serves one installation.
void MainWindow::readSettings()
{
    const QString group = QStringLiteral("Zelkon");
    passwordLifetime = SettingsWords::readOrDefault<MainPWord>(group).passwordLifetime;
    const MEPWord mep = SettingsWords::readOrDefault<MEPWord>(group);
    showKrugList = mep.showCircleList;
    showRVSList = mep.showStationList;
    showRVSProp = mep.showStationProperties;
    showMAPProp = mep.showMapProperties;
    showMiniMAP = mep.showMiniMap;
    if (mep.fullScreen)
        showMaximized();

    // Each check mark shows or hides its dock through its toggle; setVisible covers a mark that
    // is already as wanted.
    const struct
    {
        QAction *action;
        QDockWidget *dock;
        bool shown;
    } docks[] = {
        {ui->SHKrugList, ui->dockKrugList, showKrugList},
        {ui->SHRVSList, ui->dockRVSList, showRVSList},
        {ui->SHRVSProp, ui->dockRVSProp, showRVSProp},
        {ui->SHMAPProp, ui->dockMAPProp, showMAPProp},
        {ui->aMiniMAP, ui->dockMiniMAP, showMiniMAP},
    };
    for (const auto &d : docks) {
        d.action->setChecked(d.shown);
        d.dock->setVisible(d.shown);
    }

    const auto reg = Registry::openGroup(group);
    hostName = reg->value(QStringLiteral("iphost"), QStringLiteral("localhost")).toString();
    versionText = reg->value(QStringLiteral("chartmaker"), QStringLiteral("-")).toString();
    buildText = AboutBox::buildText(group, hostName);
}

MainWindow::~MainWindow()
{
    // The program's end is logged unless the operator would not reach a server at start-up.
    if (eventLogger && !startCancelled)
        eventLogger->writeEndEvent();

    // The widgets die after this object has stopped being a MainWindow; whatever they signal on
    // the way (a dock hidden, a selection emptied) must not reach its slots.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
    if (scene)
        scene->disconnect(this);
    delete sizeTimer;
    delete ui;
}

void MainWindow::Set_Login(const QString &value)
{
    login = value;
}

void MainWindow::Set_Password(const QString &value)
{
    password = value;
}

void MainWindow::Enable_Edit_Actions(bool enable)
{
    for (QAction *action : {ui->actAddKrug, ui->actChangeKrug, ui->actRemoveKrug, ui->actAddRVS,
                            ui->actChangeRVS, ui->actRemoveRVS, ui->actAddLink, ui->actAddMapKLUB})
        action->setEnabled(enable);
}

void MainWindow::enableMapActions(bool enable)
{
    for (QAction *action : {ui->MAP_New, ui->MAP_Open, ui->MAP_Save, ui->MAP_Delete,
                            ui->MAP_LoadFile, ui->MAP_SaveFile})
        action->setEnabled(enable);
}

void MainWindow::on_MAP_Close_triggered()
{
    if (!mapOpen || !dropUnsavedEdits(QStringLiteral("Закрытие карты")))
        return;
    closeMap();
}

void MainWindow::closeMap()
{
    if (!mapOpen)
        return;
    scene->setBackgroundBrush(QBrush(Qt::gray, Qt::SolidPattern));
    ui->gvMAPViewer->hide();
    ui->gvMiniMAPViewer->hide();
    ui->lstKrugs->clear();
    ui->lstRVS->clear();
    mapOpen = false;
    scene->clear();
    rvsMap->Clear();
    Enable_Edit_Actions(false);
}

void MainWindow::on_edtNameMAP_editingFinished()
{
    if (mapOpen)
        rvsMap->Set_Name(ui->edtNameMAP->text());
}

void MainWindow::on_SHKrugList_toggled(bool checked)
{
    ui->dockKrugList->setVisible(checked);
}

void MainWindow::on_SHRVSList_toggled(bool checked)
{
    ui->dockRVSList->setVisible(checked);
}

void MainWindow::on_SHRVSProp_toggled(bool checked)
{
    ui->dockRVSProp->setVisible(checked);
}

void MainWindow::on_SHMAPProp_toggled(bool checked)
{
    ui->dockMAPProp->setVisible(checked);
}

void MainWindow::on_aMiniMAP_toggled(bool checked)
{
    ui->dockMiniMAP->setVisible(checked);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A logout, a shutdown or a kill asks nothing: unsaved edits go as at a logout, and the end
    // is logged as after any close.
    if (!EndSignals::ending() && !dropUnsavedEdits(QStringLiteral("Выход"))) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::Exit_Programm()
{
    close();
}

void MainWindow::on_Prog_Exit_triggered()
{
    close();
}

void MainWindow::Helper()
{
    HelpPage::open(location);
}

void MainWindow::AboutPO()
{
    AboutBox::show(this,
                   AboutBox::titledLines(QStringLiteral("Zelkon-Редактор карт"),
                                         QStringLiteral("Программа редактирования карт радиосети")),
                   buildText, versionText);
}
