#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "EventTable.h"
#include "HostIdentity.h"

#include "account/SettingsWords.h"
#include "platform/HelpPage.h"
#include "platform/Registry.h"
#include "widgets/AboutBox.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHostInfo>
#include <QIcon>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    tableModel = new EventTableModel(this);
    ui->tableEvent->setModel(tableModel);
    columnFitter = new ColumnFitter(ui->tableEvent);
    connectForm();
    ui->btnApplyFilter->hide();
    ui->groupBox_4->hide();
    ui->chkTrain->hide(); // stays ticked: locomotive events always show

    chkLogFileShow = new QCheckBox(QStringLiteral("Включение режима просмотра резервных копий"));
    chkLogFileShow->setObjectName(QStringLiteral("chkLogFileShow"));
    ui->MainToolBar->addWidget(chkLogFileShow);
    connect(chkLogFileShow, &QCheckBox::clicked, this, &MainWindow::En_Dis_Log_File_Show);
    edtLogFile = new QLineEdit;
    edtLogFile->setObjectName(QStringLiteral("edtLogFile"));
    edtLogFile->setReadOnly(true);
    edtLogFile->setMinimumWidth(200);
    edtLogFile->setMaximumWidth(400);
    ui->MainToolBar->addWidget(edtLogFile);
    btnLogFile = new QToolButton;
    btnLogFile->setObjectName(QStringLiteral("btnLogFile"));
    btnLogFile->setText(QStringLiteral("..."));
    ui->MainToolBar->addWidget(btnLogFile);
    connect(btnLogFile, &QToolButton::clicked, this, &MainWindow::Find_Dlg_Log_File);

    setWindowTitle(HostIdentity::windowTitle(
        QHostInfo::localHostName(),
        HostIdentity::interfaceText(HostIdentity::systemInterfaces())));

    startupFinished = false;
    noEndEvent = false;
    QTimer::singleShot(1, this, &MainWindow::InitMyData);

    readSettings();
    // A missing icon file leaves the window without one; nobody is told.
    setWindowIcon(QIcon(QStringLiteral("logo.ico")));
}

MainWindow::~MainWindow()
{
    // The program's end is logged unless the operator would not reach a server at start-up.
    if (eventLogger && !noEndEvent)
        eventLogger->writeEndEvent();

    // The widgets die after this object has stopped being a MainWindow; whatever they signal on
    // the way must not reach its slots.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
    delete ui;
}

// The form's objects reach the slots named after them. The connections are made here rather
// than by name at run time, so that the compiler checks every one of them.
void MainWindow::connectForm()
{
    connect(ui->action, &QAction::triggered, this, &MainWindow::on_action_triggered);
    connect(ui->action_2, &QAction::triggered, this, &MainWindow::on_action_2_triggered);
    connect(ui->action_3, &QAction::triggered, this, &MainWindow::on_action_3_triggered);
    connect(ui->act_Save_Log_Dlg, &QAction::triggered, this,
            &MainWindow::on_act_Save_Log_Dlg_triggered);
    connect(ui->aPrintLog, &QAction::triggered, this, &MainWindow::on_aPrintLog_triggered);

    connect(ui->dateTimeBegin, &QDateTimeEdit::editingFinished, this,
            &MainWindow::on_dateTimeBegin_editingFinished);
    connect(ui->dateTimeEnd, &QDateTimeEdit::editingFinished, this,
            &MainWindow::on_dateTimeEnd_editingFinished);
    connect(ui->dateTimeBegin, &QDateTimeEdit::dateTimeChanged, this,
            &MainWindow::on_dateTimeBegin_dateTimeChanged);
    connect(ui->dateTimeEnd, &QDateTimeEdit::dateTimeChanged, this,
            &MainWindow::on_dateTimeEnd_dateTimeChanged);
    connect(ui->chkEnUsrF, &QCheckBox::clicked, this, &MainWindow::on_chkEnUsrF_clicked);
    connect(ui->chkEnNPO, &QCheckBox::clicked, this, &MainWindow::on_chkEnNPO_clicked);
    connect(ui->chkEnTrainF, &QCheckBox::clicked, this, &MainWindow::on_chkEnTrainF_clicked);
    // Both slots of the element switch, in this order: the one that enables the field first.
    connect(ui->chkEnRVSF, &QCheckBox::clicked, this,
            QOverload<bool>::of(&MainWindow::on_chkEnRVSF_clicked));
    connect(ui->chkEnRVSF, &QCheckBox::clicked, this,
            QOverload<>::of(&MainWindow::on_chkEnRVSF_clicked));
    connect(ui->btnApplyFilter, &QPushButton::clicked, this,
            &MainWindow::on_btnApplyFilter_clicked);
    connect(ui->comboUser, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MainWindow::on_comboUser_currentIndexChanged);
    connect(ui->comboPO, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MainWindow::on_comboPO_currentIndexChanged);
    connect(ui->edtIP, &QLineEdit::editingFinished, this, &MainWindow::on_edtIP_editingFinished);
    connect(ui->spnNTrain, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &MainWindow::on_spnNTrain_valueChanged);
    connect(ui->chkSYS, &QCheckBox::clicked, this, &MainWindow::on_chkSYS_clicked);
    connect(ui->chkMAP, &QCheckBox::clicked, this, &MainWindow::on_chkMAP_clicked);
    connect(ui->chkCFG, &QCheckBox::clicked, this, &MainWindow::on_chkCFG_clicked);
    connect(ui->chkRVS, &QCheckBox::clicked, this, &MainWindow::on_chkRVS_clicked);
    connect(ui->chkUSR, &QCheckBox::clicked, this, &MainWindow::on_chkUSR_clicked);
    connect(ui->chkProto, &QCheckBox::clicked, this, &MainWindow::on_chkProto_clicked);
    connect(ui->chkTrain, &QCheckBox::clicked, this, &MainWindow::on_chkTrain_clicked);
}

// The registry group is always "Zelkon": the viewer serves one installation.
void MainWindow::readSettings()
{
    const QString group = QStringLiteral("Zelkon");
    passwordLifetime = SettingsWords::readOrDefault<MainPWord>(group).passwordLifetime;
    const auto reg = Registry::openGroup(group);
    hostName = reg->value(QStringLiteral("iphost"), QStringLiteral("localhost")).toString();
    versionText = reg->value(QStringLiteral("journalview"), QStringLiteral("-")).toString();
    buildText = AboutBox::buildText(group, hostName);
}

void MainWindow::Set_Login(const QString &value)
{
    login = value;
}

void MainWindow::Set_Password(const QString &value)
{
    password = value;
}

void MainWindow::on_action_triggered()
{
    close();
}

void MainWindow::on_action_2_triggered()
{
    AboutBox::show(this,
                   AboutBox::titledLines(QStringLiteral("Zelkon-Просмотр логов"),
                                         QStringLiteral("Программа просмотра логов")),
                   buildText, versionText);
}

void MainWindow::on_action_3_triggered()
{
    HelpPage::open(location);
}

void MainWindow::Find_Dlg_Log_File()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Выбрать файл резервной копии лога"), QStringLiteral("*.jrnl"));
    if (path.isEmpty())
        return;
    edtLogFile->setText(path);
    // While archives are viewed the table shows the file the field names: the newly chosen one.
    if (chkLogFileShow->isChecked())
        openArchive();
}
