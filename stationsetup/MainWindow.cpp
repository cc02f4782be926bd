#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "widgets/AboutBox.h"
#include "widgets/TypedField.h"

#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QTimer>
#include <QUdpSocket>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    connectForm();
    setWindowIcon(QIcon(QStringLiteral("logo.ico")));

    // The operation stays the one the form checks: nothing offers the other.
    ui->groupBox->hide();
    connect(ui->btnExit, &QPushButton::clicked, this, &QWidget::close);
    ui->edtIP->setInputMask(QStringLiteral("999.999.999.999"));
    TypedField::attach(ui->edtIP, TypedValue::Shape::Address, QStringLiteral("IP"));

    ConfPrototype = &m_emptyType;
    m_noEndEvent = false;
    ConfSkipAll = false;
    m_settings.answerTimeoutMs = 5000;
    m_settings.attempts = 3;
    m_settings.stationList = false;

    Read_Config_Settings();
    // Without an installation there is nothing to start: the entry function ends the program.
    if (!m_settingsFound)
        return;

    m_user = UserAccount(m_settings.group);

    QTimer::singleShot(1, this, &MainWindow::InitMyData);
}

// The form's objects reach the slots named after them. The connections are made here rather than
// by name at run time, so that the compiler checks every one of them.
void MainWindow::connectForm()
{
    connect(ui->btnOpen, &QPushButton::clicked, this, &MainWindow::on_btnOpen_clicked);
    connect(ui->comboNameRVS, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &MainWindow::on_comboNameRVS_currentIndexChanged);
    connect(ui->action, &QAction::triggered, this, &MainWindow::on_action_triggered);
    connect(ui->action_2, &QAction::triggered, this, &MainWindow::on_action_2_triggered);
    connect(ui->action_3, &QAction::triggered, this, &MainWindow::on_action_3_triggered);
}

MainWindow::~MainWindow()
{
    // The program end is logged unless the operator refused to reach a server at start-up.
    if (m_logger && !m_noEndEvent)
        m_logger->writeEndEvent();

    // The widgets die after this object has stopped being a MainWindow; whatever they signal on
    // the way must not reach its slots.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
    delete ui;
}

void MainWindow::Set_User_Login(const QString &login)
{
    m_login = login;
}

void MainWindow::Set_User_Password(const QString &password)
{
    m_password = password;
}

void MainWindow::Set_Station_Address(const QString &address, const QString &type)
{
    m_stationAddress = address;
    bool ok = false;
    const uint number = type.toUInt(&ok, 10);
    m_stationType = ok ? number : 0;
}

void MainWindow::Set_Station_Name(const QByteArray &name)
{
    m_stationName = QString::fromUtf8(name);
}

void MainWindow::Event_Conf_Apply()
{
    // Judged whole before the first request: a series stopped at a value the station cannot
    // take would leave it half set.
    if (!typedValuesAccepted(QStringLiteral("Установка параметров")))
        return;
    if (!ConfAnswered)
        ConfSkipAll = false;
    ConfWriteMode = true;
    ConfButtonWrite = false;
    ConfAttemptCount = 0;
    ConfAnswered = false;
    ConfNotSet.clear();
    ConfSeriesSent = false;
    // Connected directly: the exchange step runs before this slot returns.
    emit TimerEvenReadMessage();
}

void MainWindow::Close_Config_Form()
{
    ui->comboNameRVS->setEnabled(true);
    if (ui->comboNameRVS->currentIndex() == 0) {
        ui->edtIP->setEnabled(true);
        ui->comboTypeRVS->setEnabled(true);
    }
    ui->groupBox->setEnabled(true);
    ui->btnOpen->setEnabled(true);

    if (m_logger)
        m_logger->Write_Event(1, ui->edtIP->text(), 0x202, 0, QString());

    // A station from the command line was the whole task: the program ends with its form.
    if (m_stationType != 0)
        QApplication::closeAllWindows();

    if (ConfDialog)
        ConfDialog->close();
}

void MainWindow::on_comboNameRVS_currentIndexChanged(int index)
{
    if (index <= 0 || index > m_listAddresses.size()) {
        ui->comboTypeRVS->setEnabled(true);
        ui->edtIP->setEnabled(true);
        return;
    }
    ui->comboTypeRVS->setEnabled(false);
    ui->edtIP->setEnabled(false);
    ui->edtIP->setText(m_listAddresses.at(index - 1));
    const quint8 type = quint8(m_listTypes.at(index - 1));
    // A station whose type is not loaded gets no type rather than the one shown before, so
    // "Открыть" cannot configure it with another type's parameters.
    int item = -1;
    for (const StationPrototype &prototype : qAsConst(m_prototypes)) {
        if (prototype.Get_Type_Number() == type) {
            item = ui->comboTypeRVS->findText(prototype.Get_Name());
            break;
        }
    }
    ui->comboTypeRVS->setCurrentIndex(item);
}

void MainWindow::on_action_triggered()
{
    close();
}

void MainWindow::on_action_2_triggered()
{
    AboutBox::show(this,
                   {QStringLiteral("АО \"Тарвел\" "), QStringLiteral(" "),
                    QStringLiteral("\"Zelkon-Конфигуратор\" "), QStringLiteral(" "),
                    QStringLiteral("Программа конфигурирования "),
                    QStringLiteral("объектов радиосети "), QStringLiteral(" ")},
                   m_settings.buildText, m_settings.versionText);
}
