#include "MainWindow.h"

#include "ui_MainWindow.h"

#include "ConsoleAddress.h"
#include "widgets/TypedField.h"

#include "eventlog/EventLogger.h"
#include "ConsoleSerial.h"

#include <QDir>
#include <QHeaderView>
#include <QMessageBox>
#include <QSerialPort>
#include <QSettings>
#include <QTimer>
#include <QUdpSocket>

namespace {

QSettings userSettings()
{
    return QSettings(QSettings::UserScope, QStringLiteral("Tarvel"),
                     QStringLiteral("PS_KALVIS Customizer"));
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    // The pictures live in this static library; its tests link it too.
    Q_INIT_RESOURCE(consolesetup);
    ui->setupUi(this);
    Read_Log_Settings();

    ui->BreakButton->hide();
    ui->StatusInfo->hide();
    ui->DebugMemo->setMaximumBlockCount(kRangeLogLines);

    palette_valid = ui->comboBox_72->palette();
    palette_invalid = palette_valid;
    palette_invalid.setColor(QPalette::Base, QColor(255, 128, 128));
    palette_invalid.setColor(QPalette::WindowText, QColor(128, 0, 0));
    palette_invalid.setColor(QPalette::ButtonText, QColor(128, 0, 0));
    palette_grey = ui->ExitButton->palette();
    palette_grey.setColor(QPalette::WindowText, palette_grey.color(QPalette::Dark));
    palette_grey.setColor(QPalette::ButtonText, palette_grey.color(QPalette::Dark));
    QPalette status = ui->StatusInfo->palette();
    status.setColor(QPalette::WindowText, status.color(QPalette::Highlight));
    ui->StatusInfo->setPalette(status);
    ui->PBXPassChng_label->setPalette(palette_invalid);
    for (QLabel *label : {ui->gray_label_1, ui->gray_label_2, ui->gray_label_3, ui->label_vers})
        label->setPalette(palette_grey);

    ui->label_vers->setText(QString::asprintf("%02d%02d%02d", 23, 6, 29));

    crc_tables.fill();
    setUpTables();
    attachTypedFields();

    Timer2 = new QTimer();
    connect(Timer2, &QTimer::timeout, this, &MainWindow::on_Timer2);

    New_Config();

    QSettings settings = userSettings();
    ui->RemoteIPEdit->setText(
        settings.value(QStringLiteral("RangeIP"), QStringLiteral("0.0.0.0")).toString());
    com_port = settings.value(QStringLiteral("COMport"), 0).toInt() & 0xFF;
    QRadioButton *const ports[] = {ui->COMradioButton_1, ui->COMradioButton_2,
                                   ui->COMradioButton_3, ui->COMradioButton_4};
    if (com_port >= 1 && com_port <= 4)
        ports[com_port - 1]->click();

    link_state = 0;
    receive_count = 0;
    escape_pending = 0;
    packet_count = 0;

    QTimer::singleShot(1, this, &MainWindow::Event_Need_Read_Data);
}

MainWindow::~MainWindow()
{
    ui_writeback = false;
    delete udp_socket;
    udp_socket = nullptr;
    if (serial_port)
        serial_port->disconnect(this);
    delete serial_port;
    serial_port = nullptr;
    Timer2->stop();
    delete Timer2;
    Timer2 = nullptr;

    QSettings settings = userSettings();
    // An address not typed whole keeps the range kept before.
    if (const std::optional<QString> range = ConsoleAddress::range(TypedField::shown(ui->RemoteIPEdit)))
        settings.setValue(QStringLiteral("RangeIP"), *range);
    if (com_port != 0)
        settings.setValue(QStringLiteral("COMport"), com_port);

    delete ui;
}

void MainWindow::setUpTables()
{
    QFont font(QStringLiteral("Arial"), 9);
    font.setWeight(QFont::Normal);
    // Each column is headed with the caption of the field that edits it.
    const struct
    {
        QTableWidget *table;
        int rows;
        const QLabel *first;
        const QLabel *name;
    } tables[] = {
        {ui->AB_tableWidget, ConfigImage::kRadioEntries, ui->AB_label_first, ui->AB_label_name},
        {ui->DMR_tableWidget, ConfigImage::kDmrEntries, ui->DMR_label_first, ui->DMR_label_name},
        {ui->PS_tableWidget, ConfigImage::kConsoleEntries, ui->PS_label_first, ui->PS_label_name}};
    for (const auto &[table, rows, first, name] : tables) {
        table->clear();
        table->setColumnCount(0);
        table->setRowCount(0);
        table->setColumnCount(2);
        table->setHorizontalHeaderLabels({first->text(), name->text()});
        table->setRowCount(rows);
        table->setColumnWidth(0, 165);
        table->setColumnWidth(1, 165);
        // The style's own minimum would make the rows taller than the form's 23 pixels.
        table->verticalHeader()->setMinimumSectionSize(23);
        for (int r = 0; r < rows; ++r) {
            auto *header = new QTableWidgetItem(QString::number(r + 1));
            header->setFont(font);
            table->setVerticalHeaderItem(r, header);
            table->setRowHeight(r, 23);
            for (int c = 0; c < 2; ++c) {
                auto *item = new QTableWidgetItem();
                item->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
                item->setFont(font);
                table->setItem(r, c, item);
            }
        }
        table->setCurrentCell(0, 0);
        table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    }
}

void MainWindow::Read_Log_Settings()
{
    log_settings = ConsoleLogSettings::read(QDir::currentPath());
}

void MainWindow::Event_Need_Read_Data()
{
    event_logger = log_settings.startLogger(this, user_name, &log_user);
    if (!start_ip.isEmpty()) {
        ui->RemoteIPEdit->setText(start_ip);
        ui->NetReadButton->click();
    }
}

void MainWindow::New_Config()
{
    config_image = ConfigImage::factory();
    config_image[ConfigImage::ModelAt] = 1;
    config_title = QStringLiteral("Новая конфигурация");
    ui->comments->setPlainText(config_title + QLatin1Char('\n') + Time_Stamp_Str());
    Image_To_Ui(-1);
}

void MainWindow::Set_Busy_Mode()
{
    ui->progressBar->setRange(0, ConfigImage::kSize);
    ui->progressBar->setValue(0);
    ui->ComReadButton->hide();
    ui->ComWriteButton->hide();
    ui->NetReadButton->hide();
    ui->NetWriteButton->hide();
    ui->tabWidget_1->setEnabled(false);
    ui->tabWidget_2->setEnabled(false);
    ui->BreakButton->show();
}

void MainWindow::Set_Idle_Mode()
{
    ui->BreakButton->hide();
    ui->StatusInfo->setText(QString());
    ui->progressBar->setValue(0);
    ui->tabWidget_1->setEnabled(true);
    ui->tabWidget_2->setEnabled(true);
    ui->ComReadButton->show();
    ui->ComWriteButton->show();
    ui->NetReadButton->show();
    ui->NetWriteButton->show();
    Timer2->stop();
    packet_count = 0;
    link_state = 0;
}

void MainWindow::on_BreakButton_clicked()
{
    Set_Idle_Mode();
    QMessageBox::information(this, QStringLiteral("Информация"),
                             QStringLiteral("Работа прекращена пользователем."));
}

void MainWindow::on_ExitButton_clicked()
{
    close();
}

void MainWindow::on_tabWidget_2_currentChanged(int index)
{
    ui->StatusInfo->setText(QString());
    if (index >= 0 && index <= 2)
        ui->StatusInfo->show();
    else if (index == 3)
        ui->StatusInfo->hide();
}

void MainWindow::on_FileNewButton_clicked()
{
    New_Config();
}

void MainWindow::on_COMradioButton_1_clicked() { Open_COM_Port(1); }
void MainWindow::on_COMradioButton_2_clicked() { Open_COM_Port(2); }
void MainWindow::on_COMradioButton_3_clicked() { Open_COM_Port(3); }
void MainWindow::on_COMradioButton_4_clicked() { Open_COM_Port(4); }

void MainWindow::Open_COM_Port(int n)
{
    ui->progressBar->setValue(0);
    link_state = 0;
    if (serial_port) {
        serial_port->close();
        delete serial_port;
        serial_port = nullptr;
    }
    serial_port = ConsoleSerial::open(n);
    if (!serial_port) {
        ui->ComReadButton->setEnabled(false);
        ui->ComWriteButton->setEnabled(false);
        ui->StatusInfo->setText(QStringLiteral("Порт занят или отсутствует"));
        return;
    }
    connect(serial_port, &QSerialPort::errorOccurred, this, &MainWindow::COM_Error);
    connect(serial_port, &QSerialPort::readyRead, this, &MainWindow::COM_ReadData);
    ui->ComReadButton->setEnabled(true);
    ui->ComWriteButton->setEnabled(true);
    ui->StatusInfo->setText(QString());
    com_port = n;
}
