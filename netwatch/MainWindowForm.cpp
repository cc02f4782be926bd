#include "MainWindow.h"
#include "ui_MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsScene>
#include <QLabel>
#include <QSpinBox>

// The scene of the map view; the view stays hidden until a map is open.
void MainWindow::setUpMapView()
{
    m_mapOpen = false;
    m_krugPixmap = QPixmap(QStringLiteral("img/krug.xpm"));
    m_scene = new QGraphicsScene(ui->gvMAPViewer);
    connect(m_scene, &QGraphicsScene::selectionChanged, this, &MainWindow::Scene_Selection_Changed);
    ui->gvMAPViewer->setScene(m_scene);
    m_displayMode = false;
    m_backgroundShown = false;
}

// The map controls of the tool bar, all disabled until a map is open. They carry no object
// names, so the form's connection by name leaves them alone; they are connected here. The
// combo boxes hand their slots the text of the new current item (empty when there is none).
void MainWindow::buildToolBar()
{
    QToolBar *bar = ui->MainToolBar;

    bar->addWidget(new QLabel(QStringLiteral("Карта сети: "), bar));
    m_mapNameLabel = new QLabel(bar);
    bar->addWidget(m_mapNameLabel);
    bar->addSeparator();

    bar->addWidget(new QLabel(QStringLiteral("Версия: "), bar));
    m_mapVersionLabel = new QLabel(bar);
    bar->addWidget(m_mapVersionLabel);
    bar->addSeparator();

    chkBackground = new QCheckBox(QStringLiteral("Фон"), bar);
    chkBackground->setEnabled(false);
    connect(chkBackground, &QCheckBox::clicked, this, &MainWindow::on_chkBackground_clicked);
    bar->addWidget(chkBackground);
    bar->addSeparator();

    bar->addWidget(new QLabel(QStringLiteral("Масштаб:"), bar));
    spnScaleMAP = new QSpinBox(bar);
    spnScaleMAP->setRange(1, 1000);
    spnScaleMAP->setSuffix(QStringLiteral("%"));
    spnScaleMAP->setSingleStep(10);
    // A typed zoom is taken when the typing ends (Enter, or the box left): the map is not
    // zoomed to each digit on the way, and the log gets one row.
    spnScaleMAP->setKeyboardTracking(false);
    spnScaleMAP->setValue(100);
    spnScaleMAP->setEnabled(false);
    connect(spnScaleMAP, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &MainWindow::on_spnScaleMAP_valueChanged);
    bar->addWidget(spnScaleMAP);
    bar->addSeparator();

    chkMonitoring = new QCheckBox(QStringLiteral("Мониторинг"), bar);
    chkMonitoring->setEnabled(false);
    connect(chkMonitoring, &QCheckBox::clicked, this, &MainWindow::Change_State_Monitoring);
    bar->addWidget(chkMonitoring);
    bar->addSeparator();

    bar->addWidget(new QLabel(QStringLiteral("Круг:"), bar));
    comboKRUG = new QComboBox(bar);
    comboKRUG->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    comboKRUG->addItem(QString());
    comboKRUG->setEnabled(false);
    connect(comboKRUG, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { on_comboKRUG_currentIndexChanged(comboKRUG->itemText(index)); });
    bar->addWidget(comboKRUG);

    bar->addWidget(new QLabel(QStringLiteral("Элемент радиосети:"), bar));
    comboRVS = new QComboBox(bar);
    comboRVS->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    comboRVS->addItem(QString());
    comboRVS->setEnabled(false);
    connect(comboRVS, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { on_comboRVS_currentIndexChanged(comboRVS->itemText(index)); });
    bar->addWidget(comboRVS);

    bar->addWidget(new QLabel(QStringLiteral("Режим отобр.:"), bar));
    comboVisMode = new QComboBox(bar);
    comboVisMode->addItem(QStringLiteral("Все"));
    comboVisMode->addItem(QStringLiteral("Только выделенный круг"));
    comboVisMode->setEnabled(false);
    connect(
        comboVisMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this](int index) { on_comboVisMode_currentIndexChanged(comboVisMode->itemText(index)); });
    bar->addWidget(comboVisMode);

    m_monitoring = false;
}
