// keykeeper's transfers of records 1..11: masked with a nonce's key stream over RS-232, after
// the console's administrator login over UDP.
#include "MainWindow.h"
#include "platform/DeviceSocket.h"

#include "ui_MainWindow.h"

#include "BlockMask.h"
#include "ConsoleAddress.h"
#include "ConsoleBox.h"
#include "ConsoleRelease.h"
#include "ConsoleSecrets.h"
#include "PassWind.h"
#include "PasswordBlock.h"
#include "UsrSel.h"
#include "eventlog/EventLogger.h"
#include "widgets/TypedField.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QMessageAuthenticationCode>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTimer>
#include <QUdpSocket>
#include <cstring>

namespace {

constexpr quint16 kConsolePort = 17476;
constexpr int kPeriod = 666;
const QString kDamaged = QStringLiteral("Ошибка! Данные повреждены при передаче.");
const QString kNoAnswer = QStringLiteral("Не ответа. Повтор.");

quint8 *records()
{
    return PasswordBlock::instance().bytes() + 64;
}

QByteArray recordBytes()
{
    return QByteArray(reinterpret_cast<const char *>(records()), BlockMask::kRecords);
}

QByteArray hmac(const quint8 *challenge, const quint8 *key, const QByteArray &message)
{
    QByteArray k(64, '\0');
    std::memcpy(k.data(), challenge, 32);
    std::memcpy(k.data() + 32, key, 32);
    const QByteArray mac =
        QMessageAuthenticationCode::hash(message, k, QCryptographicHash::Sha256);
    ConsoleSecrets::wipe(k);
    return mac;
}

} // namespace

void MainWindow::box(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    ConsoleBox::later(this, icon, title, text);
}

void MainWindow::failBox(QLabel *status, const QString &text)
{
    Set_Idle_Mode();
    status->setText(QStringLiteral("Ошибка!"));
    box(QMessageBox::Critical, QStringLiteral("ОШИБКА!"), text);
}

void MainWindow::Set_Busy_Mode()
{
    ui->tabWidget->setEnabled(false);
    ui->frame->setEnabled(false);
    ui->ComReadButton->hide();
    ui->ComWriteButton->hide();
    ui->NetReadButton->hide();
    ui->NetWriteButton->hide();
    ui->StopButton->show();
}

void MainWindow::Set_Idle_Mode()
{
    ui->StopButton->hide();
    ui->ComReadButton->show();
    ui->ComWriteButton->show();
    ui->NetReadButton->show();
    ui->NetWriteButton->show();
    ui->tabWidget->setEnabled(true);
    ui->frame->setEnabled(true);
    ui->StatusComInfo->setText(QString());
    ui->StatusNetInfo->setText(QString());
    Timer2->stop();
    link_state = 0;
    send_length = 0;
    // A read that ends without its answer leaves no key behind.
    ConsoleSecrets::wipe(password, sizeof password);
}

void MainWindow::on_StopButton_clicked()
{
    Set_Idle_Mode();
    QMessageBox::information(this, QStringLiteral("Информация"),
                             QStringLiteral("Работа прекращена пользователем."));
}

void MainWindow::store(const QByteArray &bytes)
{
    send_length = quint16(qMin(bytes.size(), int(sizeof send_buffer)));
    std::memcpy(send_buffer, bytes.constData(), send_length);
}

void MainWindow::Make_PS_Frame(const quint8 *payload, int length)
{
    PsFrame::writeFrame(serial_port, crc_tables, payload, length, raw_framing);
}

void MainWindow::on_Timer2()
{
    if ((link_state & 0xF0) == 0x10 && send_length > 0 && udp_socket) {
        ui->StatusNetInfo->setText(kNoAnswer);
        udp_socket->writeDatagram(reinterpret_cast<const char *>(send_buffer), send_length,
                                  console_address, kConsolePort);
    } else if ((link_state & 0xF0) == 0x20 && send_length > 0 && serial_port) {
        if (raw_framing)
            ui->StatusComInfo->setText(kNoAnswer);
        raw_framing ^= 1;
        Make_PS_Frame(send_buffer, send_length);
    }
}

void MainWindow::on_ComReadButton_clicked()
{
    if (!serial_port)
        return;
    Ui_To_Block();
    raw_framing = 0;
    deframer.reset();
    store(QByteArray("\xFA\x00\x00\x00", 4));
    Make_PS_Frame(send_buffer, send_length);
    ui->StatusComInfo->setText(QStringLiteral("Чтение паролей"));
    Set_Busy_Mode();
    link_state = 0x20;
    Timer2->start(kPeriod);
}

void MainWindow::on_ComWriteButton_clicked()
{
    if (!serial_port)
        return;
    Ui_To_Block();
    raw_framing = 0;
    deframer.reset();
    quint8 nonce[32];
    for (int i = 0; i < 8; ++i) {
        const quint32 word = Gen_Next_Word() ^ QRandomGenerator::system()->generate();
        std::memcpy(nonce + 4 * i, &word, 4);
    }
    QByteArray plain = QCryptographicHash::hash(recordBytes(), QCryptographicHash::Sha256) +
                       recordBytes();
    BlockMask::serial(nonce, reinterpret_cast<quint8 *>(plain.data()));
    store(QByteArray("\xFC\x00\x00\x00", 4) +
          QByteArray(reinterpret_cast<const char *>(nonce), 32) + plain);
    ConsoleSecrets::wipe(plain);
    Make_PS_Frame(send_buffer, send_length);
    ui->StatusComInfo->setText(QStringLiteral("Запись паролей"));
    Set_Busy_Mode();
    link_state = 0x21;
    Timer2->start(kPeriod);
}

void MainWindow::COM_ReadData()
{
    if (!serial_port)
        return;
    const QByteArray bytes = serial_port->readAll();
    if (link_state != 0x20 && link_state != 0x21)
        return;
    deframer.feed(reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size(), raw_framing,
                  [this](const quint8 *payload, int length) { serialPayload(payload, length); });
}

void MainWindow::serialPayload(const quint8 *payload, int length)
{
    // Answers shorter than their format are dropped like bad frames; the resends go on.
    if (payload[0] == 0xFB && link_state == 0x20 && length >= 4 + 32 + BlockMask::kPlain) {
        Timer2->stop();
        serialBlock(payload);
    } else if (payload[0] == 0xFD && link_state == 0x21 && length >= 3) {
        Timer2->stop();
        writeAnswered(payload[2] == 0, ui->StatusComInfo,
                      QStringLiteral("Ошибка записи паролей!"));
    }
}

void MainWindow::serialBlock(const quint8 *payload)
{
    QByteArray plain(reinterpret_cast<const char *>(payload + 36), BlockMask::kPlain);
    BlockMask::serial(payload + 4, reinterpret_cast<quint8 *>(plain.data()));
    const bool good =
        QCryptographicHash::hash(plain.mid(32), QCryptographicHash::Sha256) == plain.left(32);
    if (good)
        std::memcpy(records(), plain.constData() + 32, BlockMask::kRecords);
    ConsoleSecrets::wipe(plain);
    if (!good) {
        failBox(ui->StatusComInfo, kDamaged);
        return;
    }
    Set_Idle_Mode();
    Block_To_Ui();
    ui->StatusComInfo->setText(QStringLiteral("Чтение завершено"));
    box(QMessageBox::Information, QStringLiteral("Информация"),
        QStringLiteral("Пароли успешно считаны из ПС."));
}

void MainWindow::logPasswordWrite(quint64 value, const QString &text)
{
    if (event_logger)
        event_logger->Write_Event(2, ui->RemoteIPEdit->text(), 0x208, value, text);
}

void MainWindow::writeAnswered(bool written, QLabel *status, const QString &refusal)
{
    // The row tells what the console did with the passwords.
    logPasswordWrite(written ? 2 : 1, written ? QStringLiteral("Конфигурация установлена")
                                              : QStringLiteral("Ошибка записи паролей"));
    if (!written) {
        failBox(status, refusal);
        return;
    }
    Set_Idle_Mode();
    status->setText(QString());
    box(QMessageBox::Information, QStringLiteral("Информация"),
        QStringLiteral("Пароли успешно записаны."));
}

void MainWindow::COM_Error(QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::ResourceError || !serial_port)
        return;
    const QString reason = serial_port->errorString();
    link_state = 0;
    ConsoleRelease::release(serial_port, this);
    ui->ComReadButton->setEnabled(false);
    ui->ComWriteButton->setEnabled(false);
    ui->StatusComInfo->setText(QStringLiteral("Ошибка!"));
    box(QMessageBox::Critical, tr("Critical Error"), reason);
}

void MainWindow::releaseUdp()
{
    ConsoleRelease::release(udp_socket, this);
}

bool MainWindow::startNetwork(bool write)
{
    Ui_To_Block();
    const std::optional<QHostAddress> address =
        ConsoleAddress::given(TypedField::shown(ui->RemoteIPEdit), ui->StatusNetInfo);
    if (!address)
        return false;
    console_address = *address;
    if (udp_socket) {
        releaseUdp();
        ConsoleRelease::pause(100);
    }
    udp_socket = new QUdpSocket(this);
    if (!DeviceSocket::bindFor(udp_socket, console_address, kConsolePort)) {
        releaseUdp();
        if (write)
            logPasswordWrite(1, QStringLiteral("Ошибка функции работы с сетью"));
        QMessageBox::critical(this, QStringLiteral("ОШИБКА!"),
                              QStringLiteral("Ошибка функции работы с сетью (bind)"));
        return false;
    }
    connect(udp_socket, &QUdpSocket::readyRead, this, &MainWindow::readPendingDatagrams);
    store(QByteArray("PS\xF8\x00\x00\x00", 6));
    udp_socket->writeDatagram(reinterpret_cast<const char *>(send_buffer), send_length,
                              console_address, kConsolePort);
    ui->StatusNetInfo->setText(QStringLiteral("Запрос списка админ-ов"));
    Set_Busy_Mode();
    link_state = write ? 0x12 : 0x11;
    Timer2->start(kPeriod);
    return true;
}

void MainWindow::on_NetReadButton_clicked()
{
    startNetwork(false);
}

void MainWindow::on_NetWriteButton_clicked()
{
    startNetwork(true);
}

void MainWindow::readPendingDatagrams()
{
    Gen_Next_Word();
    // Outside a network step the datagrams wait; the next step renews the socket.
    while (udp_socket && (link_state & 0xF0) == 0x10 && udp_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = udp_socket->receiveDatagram(65536);
        const QByteArray data = datagram.data();
        if (QHostAddress(datagram.senderAddress().toIPv4Address()) != console_address ||
            data.size() < 4 || !data.startsWith("PS") || data.at(3) != 0)
            continue;
        const quint8 kind = quint8(data.at(2));
        // Answers of another step, and answers shorter than their format, are read and dropped.
        if (kind == 0xF9 && (link_state == 0x11 || link_state == 0x12)) {
            adminList(data);
        } else if (kind == 0xFB && link_state == 0x10 && data.size() >= 6 + BlockMask::kPlain) {
            Timer2->stop();
            networkBlock(data);
        } else if (kind == 0xFD && link_state == 0x13 && data.size() >= 5) {
            Timer2->stop();
            writeAnswered(data.at(4) == 0, ui->StatusNetInfo,
                          QStringLiteral("Ошибка записи паролей!\n\nПричина может быть в "
                                         "неправильно введённом пароле,\nлибо в сбое при "
                                         "передаче данных по сети."));
        }
    }
}

void MainWindow::adminList(const QByteArray &datagram)
{
    ConsoleSecrets::AdminList list;
    const ConsoleSecrets::AdminListCheck check =
        ConsoleSecrets::parseAdminList(datagram, true, &list);
    if (check == ConsoleSecrets::AdminListCheck::Short ||
        check == ConsoleSecrets::AdminListCheck::WrongByte3)
        return;
    Timer2->stop();
    if (check != ConsoleSecrets::AdminListCheck::Good) {
        failBox(ui->StatusNetInfo, kDamaged);
        return;
    }
    const bool write = link_state == 0x12;
    link_state = 0;
    std::memcpy(challenge, list.challenge, 32);
    std::memcpy(nonce2, list.nonce2, 32);
    std::memcpy(salts, list.salts, sizeof salts);
    ConsoleSecrets::wipe(list.challenge, sizeof list.challenge);
    ConsoleSecrets::wipe(list.nonce2, sizeof list.nonce2);
    QStringList names;
    for (const QString &name : list.names)
        names << name;
    // The dialogs open once the read handler has returned.
    QTimer::singleShot(0, this, [this, write, names] { login(write, names); });
}

void MainWindow::login(bool write, const QStringList &names)
{
    int u = -1;
    {
        UsrSel choice(this);
        for (int k = 0; k < 11; ++k)
            choice.Set_Button_Name(k + 2, names.value(k));
        const int r = choice.exec();
        if (r >= 1 && r <= 12)
            u = r - 1;
    }
    if (u < 0 || !udp_socket) {
        Set_Idle_Mode();
        return;
    }
    std::memcpy(password + 32, salts[u], 16);
    {
        PassWind keyboard(0, password, this);
        if (keyboard.exec() != 1) {
            Set_Idle_Mode();
            return;
        }
    }
    QByteArray request("PS", 2);
    request += char(write ? 0xFC : 0xFA);
    request += '\0';
    request += char(u);
    request += '\0';
    if (!write) {
        request += hmac(challenge, password,
                        QByteArray(reinterpret_cast<const char *>(nonce2), 32));
        ui->StatusNetInfo->setText(QStringLiteral("Чтение паролей"));
        link_state = 0x10;
    } else {
        QByteArray plain = hmac(challenge, password, recordBytes()) + recordBytes();
        BlockMask::network(nonce2, password, reinterpret_cast<quint8 *>(plain.data()));
        ConsoleSecrets::wipe(password, sizeof password);
        request += plain;
        ConsoleSecrets::wipe(plain);
        ui->StatusNetInfo->setText(QStringLiteral("Запись паролей"));
        link_state = 0x13;
    }
    store(request);
    ConsoleSecrets::wipe(request);
    udp_socket->writeDatagram(reinterpret_cast<const char *>(send_buffer), send_length,
                              console_address, kConsolePort);
    Timer2->start(kPeriod);
    // What came while the operator typed (a repeated list) is read now, since a queue left
    // unread gives no further signal.
    QTimer::singleShot(0, this, &MainWindow::readPendingDatagrams);
}

void MainWindow::networkBlock(const QByteArray &datagram)
{
    if (datagram.at(4) != 0) {
        failBox(ui->StatusNetInfo,
                QStringLiteral("Ошибка! Неверный пароль\nили повреждены данные при передаче."));
        return;
    }
    QByteArray plain = datagram.mid(6, BlockMask::kPlain);
    BlockMask::network(nonce2, password, reinterpret_cast<quint8 *>(plain.data()));
    const bool good = hmac(challenge, password, plain.mid(32)) == plain.left(32);
    if (good)
        std::memcpy(records(), plain.constData() + 32, BlockMask::kRecords);
    ConsoleSecrets::wipe(plain);
    if (!good) {
        failBox(ui->StatusNetInfo, kDamaged);
        return;
    }
    Set_Idle_Mode();
    Block_To_Ui();
    ui->StatusNetInfo->setText(QStringLiteral("Чтение завершено"));
    box(QMessageBox::Information, QStringLiteral("Информация"),
        QStringLiteral("Пароли успешно считаны из ПС."));
}
