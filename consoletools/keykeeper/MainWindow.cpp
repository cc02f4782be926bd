#include "MainWindow.h"

#include "ui_MainWindow.h"

#include "ConsoleAddress.h"
#include "ConsoleSecrets.h"
#include "ConsoleSerial.h"
#include "PassWind.h"
#include "PasswordBlock.h"
#include "eventlog/EventLogger.h"
#include "widgets/TypedField.h"
#include "widgets/SaveFileName.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSerialPort>
#include <QSettings>
#include <QTimer>
#include <QUdpSocket>
#include <cstring>

namespace {

QSettings userSettings()
{
    return QSettings(QSettings::UserScope, QStringLiteral("Tarvel"),
                     QStringLiteral("keykeeper Manager"));
}

const QString kFilter = QStringLiteral("Файлы паролей ПС (*.kkp)");
// What the filter lists: a file saved without it would not be offered again.
const QStringList kSuffixes{QStringLiteral(".kkp")};

// A word for a salt or a nonce: the generator's next word, mixed with the system's randomness
// (the generator alone starts from the same state in every run).
quint32 randomWord()
{
    return Gen_Next_Word() ^ QRandomGenerator::system()->generate();
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    Q_INIT_RESOURCE(keykeeper);
    ui->setupUi(this);
    Read_Log_Settings();
    ui->StopButton->hide();

    palette_valid = ui->lineEdit_1->palette();
    palette_invalid = palette_valid;
    palette_invalid.setColor(QPalette::Base, QColor(255, 128, 128));
    palette_editing = QPalette();
    palette_editing.setColor(QPalette::Text, QColor(255, 0, 0));
    {
        QPalette status = ui->StatusNetInfo->palette();
        status.setColor(QPalette::WindowText, status.color(QPalette::Highlight));
        ui->StatusComInfo->setPalette(status);
        ui->StatusNetInfo->setPalette(status);
        status.setColor(QPalette::WindowText, status.color(QPalette::Dark));
        for (int n = 1; n <= 11; ++n)
            findChild<QLabel *>(QStringLiteral("gray_label_%1").arg(n))->setPalette(status);
        ui->label_vers->setPalette(status);
    }
    ui->label_vers->setText(QString::asprintf("%02d%02d%02d", 23, 6, 29));
    crc_tables.fill();

    for (int n = 1; n <= 11; ++n) {
        connect(passButton(n), &QPushButton::clicked, this, [this, n] { Change_Record_Password(n); });
        connect(deleteButton(n), &QPushButton::clicked, this, [this, n] { deleteRecord(n); });
        connect(nameEdit(n), &QLineEdit::editingFinished, this, [this, n] { nameEdited(n); });
    }

    TypedField::attach(ui->RemoteIPEdit, TypedValue::Shape::Address, QStringLiteral("IP-адрес ПС"));
    QSettings settings = userSettings();
    com_port = settings.value(QStringLiteral("COMport"), 0).toInt() & 0xFF;
    ui->RemoteIPEdit->setText(
        settings.value(QStringLiteral("RangeIP"), QStringLiteral("0.0.0.0")).toString());
    QRadioButton *const ports[] = {ui->COMradioButton_1, ui->COMradioButton_2,
                                   ui->COMradioButton_3, ui->COMradioButton_4};
    if (com_port >= 1 && com_port <= 4)
        ports[com_port - 1]->click();

    Timer1 = new QTimer();
    Timer2 = new QTimer();
    connect(Timer1, &QTimer::timeout, this, &MainWindow::on_Timer1);
    connect(Timer2, &QTimer::timeout, this, &MainWindow::on_Timer2);
    Timer1->start(20);

    QTimer::singleShot(1, this, &MainWindow::Event_Need_Read_Data);
}

MainWindow::~MainWindow()
{
    delete udp_socket;
    udp_socket = nullptr;
    if (serial_port)
        serial_port->disconnect(this);
    delete serial_port;
    serial_port = nullptr;
    ConsoleSecrets::wipe(password, sizeof password);
    Timer1->stop();
    Timer2->stop();
    delete Timer1;
    delete Timer2;
    PasswordBlock::instance().wipe();

    QSettings settings = userSettings();
    if (com_port != 0)
        settings.setValue(QStringLiteral("COMport"), com_port);
    // An address not typed whole keeps the range kept before, as in consolesetup.
    if (const std::optional<QString> range = ConsoleAddress::range(TypedField::shown(ui->RemoteIPEdit)))
        settings.setValue(QStringLiteral("RangeIP"), *range);
    delete ui;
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

QLineEdit *MainWindow::nameEdit(int n) const
{
    return findChild<QLineEdit *>(QStringLiteral("lineEdit_%1").arg(n));
}

QPushButton *MainWindow::passButton(int n) const
{
    return findChild<QPushButton *>(QStringLiteral("PassBtn_%1").arg(n));
}

QPushButton *MainWindow::deleteButton(int n) const
{
    return findChild<QPushButton *>(QStringLiteral("DelBtn_%1").arg(n));
}

void MainWindow::Ui_To_Block()
{
    PasswordBlock &block = PasswordBlock::instance();
    for (int n = 1; n <= 11; ++n)
        PasswordBlock::encodeName(nameEdit(n)->text(), block.records[n].name);
}

void MainWindow::Block_To_Ui()
{
    const PasswordBlock &block = PasswordBlock::instance();
    for (int n = 1; n <= 11; ++n) {
        const PasswordRecord &r = block.records[n];
        nameEdit(n)->setText(PasswordBlock::decodeName(r.name));
        passButton(n)->setText(r.hasPassword() ? QStringLiteral("Изменить пароль")
                                               : QStringLiteral("Ввести пароль"));
        deleteButton(n)->setEnabled(r.hasName());
    }
}

void MainWindow::nameEdited(int n)
{
    quint8 *name = PasswordBlock::instance().records[n].name;
    PasswordBlock::encodeName(nameEdit(n)->text(), name);
    nameEdit(n)->setText(PasswordBlock::decodeName(name));
}

void MainWindow::deleteRecord(int n)
{
    Ui_To_Block();
    ConsoleSecrets::wipe(&PasswordBlock::instance().records[n], sizeof(PasswordRecord));
    Block_To_Ui();
}

void MainWindow::Change_Record_Password(int n)
{
    Ui_To_Block();
    nameEdit(n)->setPalette(palette_editing);
    quint8 work[48] = {};
    for (int i = 0; i < 4; ++i) {
        const quint32 word = randomWord();
        std::memcpy(work + 32 + 4 * i, &word, 4);
    }
    quint8 buffer[48];
    std::memcpy(buffer, work, 48);
    const auto finish = [&] {
        ConsoleSecrets::wipe(work, sizeof work);
        ConsoleSecrets::wipe(buffer, sizeof buffer);
        nameEdit(n)->setPalette(palette_valid);
    };
    {
        PassWind first(3, buffer, this);
        if (first.exec() != 1) {
            finish();
            return;
        }
    }
    std::memcpy(work, buffer, 32);
    ConsoleSecrets::wipe(buffer, 32);
    {
        PassWind again(1, buffer, this);
        if (again.exec() != 1) {
            finish();
            return;
        }
    }
    if (std::memcmp(work, buffer, 48) == 0) {
        std::memcpy(&PasswordBlock::instance().records[n], buffer, 48);
        Block_To_Ui();
    } else {
        QMessageBox::critical(this, QStringLiteral("ОШИБКА!"),
                              QStringLiteral("Пароли не совпадают!"));
    }
    finish();
}

bool MainWindow::Save_Block_File(const QString &path)
{
    QByteArray bytes = PasswordBlock::instance().fileBytes(crc_tables);
    // A record's key alone answers the console's challenge: the file is for its owner only,
    // and a failed write leaves any earlier file as it was.
    QSaveFile file(path);
    bool written = false;
    if (!file.open(QIODevice::WriteOnly)) {
        QMessageBox::critical(this, QStringLiteral("ОШИБКА!"),
                              QStringLiteral("Ошибка при открытии файла:\n") + path);
    } else {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // QSaveFile commits a file whose buffered bytes failed to reach the disk: the flush is
        // checked first, so a full disk cannot replace the passwords with a truncated file.
        written = file.write(bytes) == bytes.size() && file.flush() && file.commit();
        if (!written) {
            file.cancelWriting();
            QMessageBox::critical(this, QStringLiteral("ОШИБКА!"),
                                  QStringLiteral("Ошибка при записи файла"));
        }
    }
    ConsoleSecrets::wipe(bytes);
    return written;
}

bool MainWindow::Load_Block_File(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::critical(this, QStringLiteral("ОШИБКА!"),
                              QStringLiteral("Ошибка при открытии файла:\n") + path);
        return false;
    }
    QByteArray bytes = file.read(PasswordBlock::kFileSize);
    const bool accepted = PasswordBlock::instance().fromFile(bytes, crc_tables);
    ConsoleSecrets::wipe(bytes);
    if (!accepted) {
        QMessageBox::critical(this, QStringLiteral("ОШИБКА!"),
                              QStringLiteral("Неправильный формат файла или файл повреждён!"));
        return false;
    }
    Block_To_Ui();
    return true;
}

void MainWindow::on_FileWriteButton_clicked()
{
    Ui_To_Block();
    const QString chosen = QFileDialog::getSaveFileName(
        this, QStringLiteral("Сохранение паролей в файл"), QStringLiteral("./"), kFilter);
    if (chosen.isEmpty())
        return;
    const QString path =
        SaveFileName::confirm(this, chosen, kSuffixes, QStringLiteral("ВНИМАНИЕ!"));
    if (!path.isEmpty())
        Save_Block_File(path);
}

void MainWindow::on_FileReadButton_clicked()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Чтение паролей из файла"), QStringLiteral("./"), kFilter);
    if (!path.isEmpty())
        Load_Block_File(path);
}

void MainWindow::on_tabWidget_currentChanged(int index)
{
    Ui_To_Block();
    Block_To_Ui();
    ui->StatusComInfo->setText(QString());
    ui->StatusNetInfo->setText(QString());
    QRadioButton *const ports[] = {ui->COMradioButton_1, ui->COMradioButton_2,
                                   ui->COMradioButton_3, ui->COMradioButton_4};
    if (index == 0 && com_port >= 1 && com_port <= 4)
        ports[com_port - 1]->click();
}

void MainWindow::on_RemoteIPEdit_textEdited(const QString &text)
{
    Q_UNUSED(text)
    ui->RemoteIPEdit->setPalette(TypedField::fault(ui->RemoteIPEdit).isEmpty() ? palette_valid
                                                                                : palette_invalid);
}

void MainWindow::on_ExitButton_clicked()
{
    close();
}

void MainWindow::on_Timer1()
{
    Gen_Next_Word();
}

void MainWindow::Open_COM_Port(int n)
{
    link_state = 0;
    if (serial_port) {
        serial_port->disconnect(this);
        serial_port->close();
        delete serial_port;
    }
    serial_port = ConsoleSerial::open(n);
    ui->ComReadButton->setEnabled(serial_port != nullptr);
    ui->ComWriteButton->setEnabled(serial_port != nullptr);
    if (!serial_port) {
        ui->StatusComInfo->setText(QStringLiteral("Порт занят или отсутствует"));
        return;
    }
    connect(serial_port, &QSerialPort::errorOccurred, this, &MainWindow::COM_Error);
    connect(serial_port, &QSerialPort::readyRead, this, &MainWindow::COM_ReadData);
    ui->StatusComInfo->setText(QString());
    com_port = n;
}

void MainWindow::on_COMradioButton_1_clicked()
{
    Open_COM_Port(1);
}

void MainWindow::on_COMradioButton_2_clicked()
{
    Open_COM_Port(2);
}

void MainWindow::on_COMradioButton_3_clicked()
{
    Open_COM_Port(3);
}

void MainWindow::on_COMradioButton_4_clicked()
{
    Open_COM_Port(4);
}
