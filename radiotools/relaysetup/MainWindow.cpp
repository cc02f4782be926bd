#include "MainWindow.h"

#include "RepeaterAddresses.h"
#include "RepeaterPacket.h"
#include "eventlog/EventLogger.h"
#include "db/WorkConnection.h"
#include "widgets/TypedField.h"
#include "ui_MainWindow.h"

#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    // The form fills its fixed lists before anything is connected, so their first entries
    // store nothing; the lists filled below do store theirs.
    ui->setupUi(this);
    // Pastes are judged whole; what is typed is judged by RepeaterAddresses on every path.
    for (const auto &[edit, name] : {std::pair<QLineEdit *, const char *>{ui->e_IP, "IP-адрес"},
                                     {ui->e_Mask, "Маска подсети"},
                                     {ui->e_Shluz, "Шлюз"},
                                     {ui->e_IP_Pult, "IP-адрес пульта"},
                                     {ui->e_Multicast, "Мультикаст"}})
        TypedField::attach(edit, TypedValue::Shape::Address, QString::fromUtf8(name));
    connectForm();

    Read_Group_Settings();

    ui->clb_i_4->hide();
    ui->stackedWidget->setCurrentIndex(0);
    // The console page stays out of reach for the whole run.
    ui->clb_i_2->hide();

    m_attemptCounter = 0;
    m_reading = m_writing = false;
    m_linkOpen = false;
    m_packetId = 1;

    // Relative on purpose: the icon is the one of the directory the program was started in.
    setWindowIcon(QIcon(QStringLiteral("logo.ico")));

    fillLists();
    markAddressFields();

    // Made here rather than at the start of the work, so that no exchange can meet a missing
    // timer; it stays stopped until the first send.
    m_replyTimer = new QTimer(this);
    connect(m_replyTimer, &QTimer::timeout, this, &MainWindow::ConfTimerEvent);

    // After the event loop has started, so that the command line's values are in place.
    QTimer::singleShot(1, this, &MainWindow::InitMyData);

    m_status = new QLabel(QStringLiteral("Состояние: Отключено"), this);
    statusBar()->addWidget(m_status, 0);
}

MainWindow::~MainWindow()
{
    if (m_work)
        m_work->database().close();
    delete ui;
}

void MainWindow::connectForm()
{
    using Combo = QComboBox;
    const auto index = QOverload<int>::of(&Combo::currentIndexChanged);
    connect(ui->b_Read, &QPushButton::clicked, this, &MainWindow::on_b_Read_clicked);
    connect(ui->b_Write, &QPushButton::clicked, this, &MainWindow::on_b_Write_clicked);
    connect(ui->b_Save_To_File, &QPushButton::clicked, this,
            &MainWindow::on_b_Save_To_File_clicked);
    connect(ui->b_Load_From_File, &QPushButton::clicked, this,
            &MainWindow::on_b_Load_From_File_clicked);
    connect(ui->b_Save_Shablon, &QPushButton::clicked, this,
            &MainWindow::on_b_Save_Shablon_clicked);
    connect(ui->b_Load_Shablon, &QPushButton::clicked, this,
            &MainWindow::on_b_Load_Shablon_clicked);
    connect(ui->bExit, &QPushButton::clicked, this, &MainWindow::on_bExit_clicked);

    connect(ui->e_IP, &QLineEdit::textChanged, this, &MainWindow::on_e_IP_textChanged);
    connect(ui->e_Mask, &QLineEdit::textChanged, this, &MainWindow::on_e_Mask_textChanged);
    connect(ui->e_Shluz, &QLineEdit::textChanged, this, &MainWindow::on_e_Shluz_textChanged);
    connect(ui->e_IP_Pult, &QLineEdit::textChanged, this, &MainWindow::on_e_IP_Pult_textChanged);
    connect(ui->e_Multicast, &QLineEdit::textChanged, this,
            &MainWindow::on_e_Multicast_textChanged);
    connect(ui->c_EthSpeed, index, this, &MainWindow::on_c_EthSpeed_currentIndexChanged);

    connect(ui->c_Frec_In, &Combo::currentTextChanged, this,
            &MainWindow::on_c_Frec_In_currentTextChanged);
    connect(ui->c_Frec_Out, &Combo::currentTextChanged, this,
            &MainWindow::on_c_Frec_Out_currentTextChanged);
    connect(ui->c_Frec_In_2, &Combo::currentTextChanged, this,
            &MainWindow::on_c_Frec_In_2_currentTextChanged);
    connect(ui->c_Frec_Out_2, &Combo::currentTextChanged, this,
            &MainWindow::on_c_Frec_Out_2_currentTextChanged);
    connect(ui->c_Frec_In, index, this, &MainWindow::on_c_Frec_In_currentIndexChanged);
    connect(ui->c_Frec_Out, index, this, &MainWindow::on_c_Frec_Out_currentIndexChanged);
    connect(ui->c_Frec_In_2, index, this, &MainWindow::on_c_Frec_In_2_currentIndexChanged);
    connect(ui->c_Frec_Out_2, index, this, &MainWindow::on_c_Frec_Out_2_currentIndexChanged);
    connect(ui->c_Power, index, this, &MainWindow::on_c_Power_currentIndexChanged);
    connect(ui->c_Power_2, index, this, &MainWindow::on_c_Power_2_currentIndexChanged);
    connect(ui->c_Attenuator, index, this, &MainWindow::on_c_Attenuator_currentIndexChanged);
    connect(ui->c_Timeout_Sleep, index, this, &MainWindow::on_c_Timeout_Sleep_currentIndexChanged);
    connect(ui->c_Timer_Answer, index, this, &MainWindow::on_c_Timer_Answer_currentIndexChanged);
    connect(ui->c_OneFrec, index, this, &MainWindow::on_c_OneFrec_currentIndexChanged);

    const auto value = QOverload<int>::of(&QSpinBox::valueChanged);
    connect(ui->s_PSh, value, this, &MainWindow::on_s_PSh_valueChanged);
    connect(ui->s_Color_Code, value, this, &MainWindow::on_s_Color_Code_valueChanged);
    connect(ui->s_Lat_Grad, value, this, &MainWindow::on_s_Lat_Grad_valueChanged);
    connect(ui->s_Lat_Minute, value, this, &MainWindow::on_s_Lat_Minute_valueChanged);
    connect(ui->s_Lat_Secunde, value, this, &MainWindow::on_s_Lat_Secunde_valueChanged);
    connect(ui->s_Lon_Grad, value, this, &MainWindow::on_s_Lon_Grad_valueChanged);
    connect(ui->s_Lon_Minute, value, this, &MainWindow::on_s_Lon_Minute_valueChanged);
    connect(ui->s_Lon_Secunde, value, this, &MainWindow::on_s_Lon_Secunde_valueChanged);

    // A field the operator sets holds a value it shows: its line leaves the page's note.
    for (QComboBox *field : {ui->c_EthSpeed, ui->c_Frec_In, ui->c_Frec_Out, ui->c_Frec_In_2,
                             ui->c_Frec_Out_2, ui->c_Power, ui->c_Power_2, ui->c_Attenuator,
                             ui->c_Timeout_Sleep, ui->c_Timer_Answer, ui->c_OneFrec})
        // The last of a list's signals: the record has taken the new entry by then.
        connect(field, &Combo::currentTextChanged, this, &MainWindow::showUnshown);
    for (QSpinBox *field : {ui->s_PSh, ui->s_Color_Code, ui->s_Lat_Grad, ui->s_Lat_Minute,
                            ui->s_Lat_Secunde, ui->s_Lon_Grad, ui->s_Lon_Minute,
                            ui->s_Lon_Secunde})
        connect(field, value, this, &MainWindow::showUnshown);

    connect(ui->horizontalSlider, &QSlider::valueChanged, this,
            &MainWindow::on_horizontalSlider_valueChanged);
    connect(ui->clb_i_0, &QCommandLinkButton::clicked, this, &MainWindow::on_clb_i_0_clicked);
    connect(ui->clb_i_1, &QCommandLinkButton::clicked, this, &MainWindow::on_clb_i_1_clicked);
    connect(ui->clb_i_2, &QCommandLinkButton::clicked, this, &MainWindow::on_clb_i_2_clicked);
    connect(ui->clb_i_3, &QCommandLinkButton::clicked, this, &MainWindow::on_clb_i_3_clicked);
    connect(ui->clb_i_4, &QCommandLinkButton::clicked, this, &MainWindow::on_clb_i_4_clicked);
}

void MainWindow::fillLists()
{
    QComboBox *const frequencyLists[] = {ui->c_Frec_In, ui->c_Frec_Out, ui->c_Frec_In_2,
                                         ui->c_Frec_Out_2};
    for (QComboBox *c : frequencyLists)
        c->clear();
    // The first entry of each list becomes current and stores 136 MHz as modified: the marks
    // are cleared once the lists stand.
    for (int i = 0; i <= 3040; ++i) {
        const QString entry =
            RepiterConfig::megahertz(136000000u + quint32(i) * 12500u) + QStringLiteral(" МГц");
        for (QComboBox *c : frequencyLists)
            c->addItem(entry);
    }
    m_config.Clear_Flags();

    // These two lists come after the marks were cleared, so the sleep time-out and the answer
    // wait stand modified until a configuration is decoded.
    ui->c_Timeout_Sleep->clear();
    ui->c_Timeout_Sleep->addItem(QStringLiteral("Выкл."));
    for (int n = 1; n <= 300; ++n)
        ui->c_Timeout_Sleep->addItem(QStringLiteral("после ") + QString::number(n) +
                                     QStringLiteral(" сек."));
    ui->c_Timer_Answer->clear();
    ui->c_Timer_Answer->addItem(QStringLiteral("Откл."));
    for (int n = 1; n <= 254; ++n)
        ui->c_Timer_Answer->addItem(QString::number(n) + QStringLiteral(" сек."));
    ui->c_Timer_Answer->addItem(QStringLiteral("Неограниченно"));
}

quint32 MainWindow::frequencyFromText(QString text)
{
    text.remove(QStringLiteral(" МГц"));
    text.remove(QLatin1Char('.'));
    text.remove(QLatin1Char(','));
    bool ok = false;
    const quint32 digits = text.toUInt(&ok, 10);
    return ok ? digits * 100u : 0u;
}

void MainWindow::on_bClose_clicked()
{
    close();
}

void MainWindow::on_bExit_clicked()
{
    close();
}

void MainWindow::on_b_Read_clicked()
{
    m_reading = true;
    m_writing = false;
    m_status->setText(QStringLiteral("Состояние: Чтение с устройства"));
    m_outPacket = RepeaterPacket::readRequest(m_packetId);
    m_attemptCounter = 0;
    StartSendPacket();
}

// A configuration no device can hold is not written; one that moves the repeater to another
// address can take it off the network: the operator says so first, "Нет" being the default.
bool MainWindow::writeAgreed()
{
    if (!addressesHold(m_config, QStringLiteral("Запись конфигурации"),
                       QStringLiteral("Конфигурация не записана: в ней невозможные адреса")))
        return false;
    const QStringList risks = RepeaterAddresses::risky(m_config, m_repeaterIp);
    if (risks.isEmpty())
        return true;
    QMessageBox question(QMessageBox::Question, QStringLiteral("Запись конфигурации"),
                         QStringLiteral("ВНИМАНИЕ!\nВы пытаетесь изменить важные параметры "
                                        "репитера (%1):\n\n%2\n\nПосле записи репитер может "
                                        "перестать отвечать по сети.\nУверены, что хотите "
                                        "записать конфигурацию?")
                             .arg(m_repeaterIp, risks.join(QLatin1Char('\n'))),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    question.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    question.setDefaultButton(QMessageBox::No);
    question.setEscapeButton(QMessageBox::No);
    return question.exec() == QMessageBox::Yes;
}

// What the event row of the write says was written: the changes, and always the address, the
// mask and the channel, so that a configuration loaded whole (nothing changed by hand) is named
// too. Addresses as the packet carries them.
QString MainWindow::writtenSummary() const
{
    RepiterConfig written = m_config;
    written.Set_IP(RepeaterAddresses::sent(m_config.Get_IP()));
    written.Set_Mask(RepeaterAddresses::sent(m_config.Get_Mask()));
    written.Set_Frec_In(m_config.Get_Frec_In());
    written.Set_Frec_Out(m_config.Get_Frec_Out());
    if (m_config.Is_Modified(RepiterConfig::MarkGateway))
        written.Set_Gateway(RepeaterAddresses::sent(m_config.Get_Gateway()));
    if (m_config.Is_Modified(RepiterConfig::MarkMulticast))
        written.Set_Multicast(RepeaterAddresses::sent(m_config.Get_Multicast()));
    if (m_config.Is_Modified(RepiterConfig::MarkConsoleIp))
        written.Set_IP_Pult(RepeaterAddresses::sent(m_config.Get_IP_Pult()));
    return written.Change_Summary();
}

void MainWindow::on_b_Write_clicked()
{
    if (!writeAgreed())
        return;
    m_reading = false;
    m_writing = true;
    m_status->setText(QStringLiteral("Состояние: Запись на устройство"));
    m_changeSummary = writtenSummary();
    m_outPacket.clear();
    Encoding_Packet(&m_outPacket);
    m_attemptCounter = 0;
    StartSendPacket();
}

// Each address field says where it is typed what the check of a write or a save would refuse.
void MainWindow::on_e_IP_textChanged(const QString &text)
{
    m_config.Set_IP(text);
    markAddressFields();
}

void MainWindow::on_e_Mask_textChanged(const QString &text)
{
    m_config.Set_Mask(text);
    markAddressFields();
}

void MainWindow::on_e_Shluz_textChanged(const QString &text)
{
    m_config.Set_Gateway(text);
    markAddressFields();
}

void MainWindow::on_e_IP_Pult_textChanged(const QString &text)
{
    m_config.Set_IP_Pult(text);
    markAddressFields();
}

void MainWindow::on_e_Multicast_textChanged(const QString &text)
{
    m_config.Set_Multicast(text);
    markAddressFields();
}

void MainWindow::on_c_EthSpeed_currentIndexChanged(int index)
{
    m_config.Set_Eth_Speed(quint8(index));
}

void MainWindow::on_c_Frec_In_currentTextChanged(const QString &text)
{
    m_config.Set_Frec_In(frequencyFromText(text));
}

void MainWindow::on_c_Frec_In_2_currentTextChanged(const QString &text)
{
    m_config.Set_Frec_In(frequencyFromText(text));
}

void MainWindow::on_c_Frec_Out_currentTextChanged(const QString &text)
{
    m_config.Set_Frec_Out(frequencyFromText(text));
}

void MainWindow::on_c_Frec_Out_2_currentTextChanged(const QString &text)
{
    m_config.Set_Frec_Out(frequencyFromText(text));
}

// The analog and DMR pages show the same frequencies and power; setting the index a list
// already has fires nothing, so each mirror stops after one round trip.
void MainWindow::on_c_Frec_In_currentIndexChanged(int index)
{
    ui->c_Frec_In_2->setCurrentIndex(index);
}

void MainWindow::on_c_Frec_In_2_currentIndexChanged(int index)
{
    ui->c_Frec_In->setCurrentIndex(index);
}

void MainWindow::on_c_Frec_Out_currentIndexChanged(int index)
{
    ui->c_Frec_Out_2->setCurrentIndex(index);
}

void MainWindow::on_c_Frec_Out_2_currentIndexChanged(int index)
{
    ui->c_Frec_Out->setCurrentIndex(index);
}

void MainWindow::on_c_Power_currentIndexChanged(int index)
{
    m_config.Set_Power(quint8(index));
    ui->c_Power_2->setCurrentIndex(index);
}

void MainWindow::on_c_Power_2_currentIndexChanged(int index)
{
    m_config.Set_Power(quint8(index));
    ui->c_Power->setCurrentIndex(index);
}

void MainWindow::on_s_PSh_valueChanged(int value)
{
    m_config.Set_PSh(quint8(value));
}

void MainWindow::on_c_Attenuator_currentIndexChanged(int index)
{
    m_config.Set_Attenuator(index > 0 ? 1 : 0);
}

void MainWindow::on_s_Color_Code_valueChanged(int value)
{
    m_config.Set_Color_Code(quint8(value));
}

void MainWindow::on_c_Timeout_Sleep_currentIndexChanged(int index)
{
    m_config.Set_Timeout_Sleep(quint16(index));
}

void MainWindow::on_c_Timer_Answer_currentIndexChanged(int index)
{
    m_config.Set_Timer_Answer(quint8(index));
}

void MainWindow::on_s_Lat_Grad_valueChanged(int value)
{
    m_config.Set_Lat_Grad(quint8(value));
}

void MainWindow::on_s_Lat_Minute_valueChanged(int value)
{
    m_config.Set_Lat_Minute(quint8(value));
}

void MainWindow::on_s_Lat_Secunde_valueChanged(int value)
{
    m_config.Set_Lat_Secunde(quint8(value));
}

void MainWindow::on_s_Lon_Grad_valueChanged(int value)
{
    m_config.Set_Lon_Grad(quint8(value));
}

void MainWindow::on_s_Lon_Minute_valueChanged(int value)
{
    m_config.Set_Lon_Minute(quint8(value));
}

void MainWindow::on_s_Lon_Secunde_valueChanged(int value)
{
    m_config.Set_Lon_Secunde(quint8(value));
}

void MainWindow::on_c_OneFrec_currentIndexChanged(int index)
{
    m_config.Set_One_Frec(quint8(index));
}

QCommandLinkButton *MainWindow::pageButton(int page) const
{
    QCommandLinkButton *const buttons[] = {ui->clb_i_0, ui->clb_i_1, ui->clb_i_2, ui->clb_i_3,
                                           ui->clb_i_4};
    return buttons[page];
}

void MainWindow::selectPage(int page, bool checked)
{
    if (checked)
        ui->stackedWidget->setCurrentIndex(page);
    else
        pageButton(page)->setChecked(true);
    for (int k = 0; k < 5; ++k)
        if (k != page)
            pageButton(k)->setChecked(false);
}

void MainWindow::on_clb_i_0_clicked(bool checked)
{
    selectPage(0, checked);
}

void MainWindow::on_clb_i_1_clicked(bool checked)
{
    selectPage(1, checked);
}

void MainWindow::on_clb_i_2_clicked(bool checked)
{
    selectPage(2, checked);
}

void MainWindow::on_clb_i_3_clicked(bool checked)
{
    selectPage(3, checked);
}

void MainWindow::on_clb_i_4_clicked(bool checked)
{
    selectPage(4, checked);
}

// Only the current mode's radio page button is visible; a mode change moves the operator from
// one radio page to the other only when a radio page was showing.
void MainWindow::on_horizontalSlider_valueChanged(int value)
{
    const bool dmr = value > 0;
    m_config.Set_Mode(dmr ? 1 : 0);
    QCommandLinkButton *from = dmr ? ui->clb_i_3 : ui->clb_i_4;
    QCommandLinkButton *to = dmr ? ui->clb_i_4 : ui->clb_i_3;
    if (from->isChecked()) {
        from->setChecked(false);
        to->setChecked(true);
        ui->stackedWidget->setCurrentIndex(dmr ? 4 : 3);
    }
    from->hide();
    to->show();
}
