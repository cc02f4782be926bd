// The console link of consolesetup: the serial port and the UDP socket, the resends, and the
// reading and writing of the configuration image.
#include "MainWindow.h"
#include "platform/DeviceSocket.h"

#include "ui_MainWindow.h"

#include "ConsoleAddress.h"
#include "ConsoleBox.h"
#include "ConsoleRelease.h"
#include "ConsoleSecrets.h"
#include "PassWind.h"
#include "PbxPss.h"
#include "UsrSel.h"
#include "eventlog/EventLogger.h"
#include "widgets/TypedField.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <cstring>

namespace {

constexpr quint16 kConsolePort = 17476;
const QByteArray kReadRequest = QByteArray::fromHex("09200000");

QByteArray sha256(const quint8 *data, int length)
{
    return QCryptographicHash::hash(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), length),
        QCryptographicHash::Sha256);
}

} // namespace

void MainWindow::boxLater(QMessageBox::Icon icon, const QString &title, const QString &text,
                          std::function<void()> after)
{
    ConsoleBox::later(this, icon, title, text, std::move(after));
}

void MainWindow::storePacket(int index, const QByteArray &bytes)
{
    const int n = qMin(bytes.size(), kPacketSize);
    std::memcpy(packets[index], bytes.constData(), size_t(n));
    packet_length[index] = quint16(n);
}

void MainWindow::sendStored(int index)
{
    if ((link_state & 0xF0) == 0x10) {
        if (udp_socket)
            udp_socket->writeDatagram(reinterpret_cast<const char *>(packets[index]),
                                      packet_length[index], console_address, kConsolePort);
    } else {
        Make_PS_Frame(packets[index], packet_length[index]);
    }
}

void MainWindow::Make_PS_Frame(const quint8 *payload, int length)
{
    PsFrame::writeFrame(serial_port, crc_tables, payload, qMin(length, kPacketSize), raw_framing);
}

void MainWindow::on_Timer2()
{
    if ((link_state & 0xF0) == 0x10 && packet_count > 0) {
        ui->StatusInfo->setText(QStringLiteral("Нет ответа. Повтор."));
        for (int i = 0; i < packet_count; ++i) {
            sendStored(i);
            ui->progressBar->setValue(kBlock * (i + 1));
        }
    } else if ((link_state & 0xF0) == 0x20 && packet_count > 0) {
        if (raw_framing)
            ui->StatusInfo->setText(QStringLiteral("Нет ответа. Повтор."));
        raw_framing = raw_framing ? 0 : 1;
        for (int i = 0; i < packet_count; ++i) {
            sendStored(i);
            ui->progressBar->setValue(kBlock * (i + 1));
        }
    } else {
        releaseUdp();
    }
}

void MainWindow::COM_ReadData()
{
    if (!serial_port)
        return;
    const QByteArray bytes = serial_port->readAll();
    if ((link_state & 0xF0) != 0x20)
        return;
    deframer.feed(reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size(), raw_framing,
                  [this](const quint8 *payload, int length) {
                      if (length > 0 && payload[0] == 0x09)
                          handlePayload(payload, length, true);
                  });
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
    ui->StatusInfo->setText(QStringLiteral("ОШИБКА!"));
    boxLater(QMessageBox::Critical, tr("Critical Error"), reason);
}

void MainWindow::releaseUdp()
{
    ConsoleRelease::release(udp_socket, this);
}

bool MainWindow::setUpUdp(const QByteArray &payload)
{
    console_address = QStrToHostAddr(ui->RemoteIPEdit->text());
    if (console_address.toIPv4Address() == 0)
        return false;
    if (udp_socket) {
        releaseUdp();
        ConsoleRelease::pause(100);
    }
    udp_socket = new QUdpSocket(this);
    if (!DeviceSocket::bindFor(udp_socket, console_address, kConsolePort)) {
        releaseUdp();
        return false;
    }
    connect(udp_socket, &QUdpSocket::readyRead, this, &MainWindow::readPendingDatagrams);
    storePacket(0, PsFrame::datagram(payload));
    packet_count = 1;
    udp_socket->writeDatagram(reinterpret_cast<const char *>(packets[0]), packet_length[0],
                              console_address, kConsolePort);
    return true;
}

void MainWindow::readPendingDatagrams()
{
    // Outside a network step the datagrams wait; the next step renews the socket.
    while (udp_socket && (link_state & 0xF0) == 0x10 && udp_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = udp_socket->receiveDatagram(65536);
        QByteArray payload;
        if (QHostAddress(datagram.senderAddress().toIPv4Address()) != console_address ||
            !PsFrame::payloadOf(datagram.data(), &payload) || payload.isEmpty())
            continue;
        const quint8 kind = quint8(payload[0]);
        const quint8 sub = payload.size() > 1 ? quint8(payload[1]) : 0;
        // An answer of another step is read and dropped: left unread it would hold back every
        // datagram behind it, the acknowledgement of this step included.
        if (kind == 0xF9) {
            if (link_state == 0x11)
                adminListAnswer(datagram.data());
        } else if (kind == 0x09 && (sub == 0x21 || sub == 0x22)) {
            if (link_state == 0x10)
                readBlock(reinterpret_cast<const quint8 *>(payload.constData()), payload.size(),
                          false);
        } else if (kind == 0x09 && sub == 0x3F) {
            // An answer shorter than its format is dropped like a bad frame.
            if (link_state == 0x12 && payload.size() >= 3)
                writeAcknowledged(quint8(payload[2]), false);
        }
    }
}

void MainWindow::handlePayload(const quint8 *payload, int length, bool serial)
{
    if (length < 2)
        return;
    if (payload[1] == 0x21 || payload[1] == 0x22) {
        if (link_state == 0x20 && length > 4)
            readBlock(payload, length, serial);
    } else if (payload[1] == 0x3F) {
        if (link_state == 0x22 && length >= 3)
            writeAcknowledged(payload[2], serial);
    }
}

void MainWindow::damagedData()
{
    Set_Idle_Mode();
    ui->StatusInfo->setText(QStringLiteral("ОШИБКА!"));
    boxLater(QMessageBox::Critical, QStringLiteral("ОШИБКА!"),
             QStringLiteral("Ошибка! Данные повреждены.\n\nДанные получены, но не прошли "
                            "проверку на целостность."));
}

QString MainWindow::readResultText() const
{
    QString name;
    for (int r = 0; r < ConfigImage::kRadioEntries; ++r) {
        const int entry = ConfigImage::RadioBookAt + ConfigImage::kEntrySize * r;
        if (std::memcmp(config_image.data() + entry, config_image.data() + 16, 4) == 0) {
            name = QLatin1Char(' ') + config_image.text(entry + 4, ConfigImage::kEntryNameSize);
            break;
        }
    }
    return QStringLiteral("Считано из ПС") +
           ((config_image[ConfigImage::ModelAt] & 1) ? QLatin1Char('9') : QLatin1Char('3')) +
           name + QStringLiteral(" (") + config_image.IP4ToQStr(16) + QLatin1Char(')');
}

void MainWindow::readBlock(const quint8 *payload, int length, bool serial)
{
    const int offset = payload[1] == 0x21 ? 0 : kBlock;
    // Never beyond the read buffer, whatever length the block has.
    const int n = qMin(qMin(length - 4, kBlock), kReadBuffer - offset);
    if (n > 0)
        std::memcpy(read_buffer + offset, payload + 4, size_t(n));
    ui->progressBar->setValue(offset);
    if (payload[1] == 0x21)
        return;

    const quint8 *image = read_buffer + 32;
    const bool magic = std::memcmp(image, "PS_KALVIS ", 10) == 0 && (serial || image[10] == 0);
    const bool digest = sha256(image, ConfigImage::kSize) ==
                        QByteArray(reinterpret_cast<const char *>(read_buffer), 32);
    if (!magic || !digest) {
        damagedData();
        return;
    }
    std::memcpy(config_image.data(), image, ConfigImage::kSize);
    config_title = readResultText();
    Set_Idle_Mode();
    ui->comments->setPlainText(config_title + QLatin1Char('\n') + Time_Stamp_Str());
    ui->StatusInfo->setText(QStringLiteral("Чтение завершено"));
    boxLater(QMessageBox::Information, QStringLiteral("Информация"),
             QStringLiteral("Параметры успешно считаны из ПС."), [this] {
                 Check_Image_Ranges();
                 Image_To_Ui(-1);
             });
}

void MainWindow::logWrite(quint64 value, const QString &text)
{
    if (event_logger)
        event_logger->Write_Event(2, ui->RemoteIPEdit->text(), 0x206, value, text);
}

void MainWindow::writeAcknowledged(quint8 status, bool serial)
{
    Timer2->stop();
    Set_Idle_Mode();
    if (status != 0) {
        if (serial)
            logWrite(1, QStringLiteral("Ошибка записи параметров"));
        ui->StatusInfo->setText(QStringLiteral("ОШИБКА!"));
        boxLater(QMessageBox::Critical, QStringLiteral("ОШИБКА!"),
                 QStringLiteral("Ошибка записи параметров!\n\nПричина может быть в неправильно "
                                "введённом пароле,\nлибо в сбое при передаче данных."));
        return;
    }
    // The image's own address names the console, as the read's text does.
    config_title = QStringLiteral("Записано в ПС  (") + config_image.IP4ToQStr(16) +
                   QLatin1Char(')');
    ui->comments->setPlainText(config_title + QLatin1Char('\n') + Time_Stamp_Str());
    if (serial)
        logWrite(2, QStringLiteral("Конфигурация установлена"));
    ui->StatusInfo->setText(QString());
    boxLater(QMessageBox::Information, QStringLiteral("Информация"),
             QStringLiteral("Параметры успешно записаны в ПС.\nПроизводится перезагрузка ПС."));
}

void MainWindow::on_NetReadButton_clicked()
{
    ui->StatusInfo->show();
    Ui_To_Image(-1);
    if (!ConsoleAddress::given(TypedField::shown(ui->RemoteIPEdit), ui->StatusInfo))
        return;
    if (!setUpUdp(kReadRequest)) {
        QMessageBox::critical(this, QStringLiteral("ОШИБКА!"),
                              QStringLiteral("Ошибка функции работы с сетью (bind)"));
        return;
    }
    ui->StatusInfo->setText(QStringLiteral("Чтение параметров"));
    Set_Busy_Mode();
    packet_count = 1;
    link_state = 0x10;
    Timer2->start(1000);
}

void MainWindow::on_ComReadButton_clicked()
{
    Ui_To_Image(-1);
    ui->StatusInfo->setText(QStringLiteral("Чтение параметров"));
    Set_Busy_Mode();
    raw_framing = 0;
    deframer.reset();
    storePacket(0, kReadRequest);
    packet_count = 1;
    link_state = 0x20;
    Make_PS_Frame(packets[0], packet_length[0]);
    Timer2->start(2000);
}

void MainWindow::on_ComWriteButton_clicked()
{
    if (!imageFieldsAccepted(QStringLiteral("Запись параметров")))
        return;
    Ui_To_Image(-1);
    Check_Image_Ranges();
    ui->StatusInfo->setText(QStringLiteral("Запись параметров"));
    Set_Busy_Mode();
    const QByteArray image(reinterpret_cast<const char *>(config_image.data()),
                           ConfigImage::kSize);
    const QByteArray buffer = QCryptographicHash::hash(image, QCryptographicHash::Sha256) + image;
    raw_framing = 0;
    deframer.reset();
    link_state = 0x22;
    for (int i = 0; i < 2; ++i) {
        QByteArray payload = QByteArray::fromHex("09");
        payload += char('0' + i);
        payload += QByteArray(2, '\0');
        payload += buffer.mid(kBlock * i, kBlock);
        storePacket(i, payload);
        Make_PS_Frame(packets[i], packet_length[i]);
        ui->progressBar->setValue(kBlock * (i + 1));
    }
    packet_count = 2;
    Timer2->start(2000);
}

void MainWindow::on_NetWriteButton_clicked()
{
    ui->StatusInfo->show();
    if (!imageFieldsAccepted(QStringLiteral("Запись параметров")))
        return;
    Ui_To_Image(-1);
    Check_Image_Ranges();
    if (!ConsoleAddress::given(TypedField::shown(ui->RemoteIPEdit), ui->StatusInfo))
        return;

    const bool ownAddressChanges = ui->IP_IPEdit->text() != ui->RemoteIPEdit->text();
    QStringList admins;
    for (QLineEdit *edit : {ui->Admin1_IPEdit, ui->Admin2_IPEdit, ui->Admin3_IPEdit,
                            ui->ServMon_IPEdit, ui->ServMo2_IPEdit, ui->ServMo3_IPEdit})
        admins << edit->text();
    bool isAdministrator = false;
    for (const QHostAddress &address : QNetworkInterface::allAddresses())
        isAdministrator = isAdministrator || admins.contains(address.toString());
    if (ownAddressChanges || !isAdministrator) {
        QString list;
        if (ownAddressChanges)
            list += QStringLiteral(" - Собственный IP-адрес ПС\n");
        if (!isAdministrator)
            list += QStringLiteral(" - IP-адрес Администратора\n");
        QMessageBox question(QMessageBox::Question, QStringLiteral("Предупреждение"),
                             QStringLiteral("ВНИМАНИЕ!\nВы пытаетесь изменить важные параметры "
                                            "для ПС:\n\n%1\nУверены, что хотите записать "
                                            "конфигурацию?")
                                 .arg(list),
                             QMessageBox::Yes | QMessageBox::Cancel, this);
        question.setDefaultButton(QMessageBox::Cancel);
        if (question.exec() != QMessageBox::Yes)
            return;
    }
    if (!setUpUdp(QByteArray::fromHex("f8000000"))) {
        logWrite(1, QStringLiteral("Ошибка функции работы с сетью"));
        QMessageBox::critical(this, QStringLiteral("ОШИБКА!"),
                              QStringLiteral("Ошибка функции работы с сетью (bind)"));
        return;
    }
    ui->StatusInfo->setText(QStringLiteral("Запрос списка админ-ов"));
    Set_Busy_Mode();
    packet_count = 1;
    link_state = 0x11;
    Timer2->start(1000);
}

void MainWindow::adminListAnswer(const QByteArray &datagram)
{
    ConsoleSecrets::AdminList list;
    const ConsoleSecrets::AdminListCheck check =
        ConsoleSecrets::parseAdminList(datagram, false, &list);
    // A short answer is dropped like a bad frame; the request goes on being repeated.
    if (check == ConsoleSecrets::AdminListCheck::Short)
        return;
    Timer2->stop();
    if (check != ConsoleSecrets::AdminListCheck::Good) {
        damagedData();
        return;
    }
    // No datagram is handled while the operator chooses and types.
    link_state = 0;
    std::memcpy(challenge, list.challenge, sizeof challenge);
    std::memcpy(salts, list.salts, sizeof salts);
    ConsoleSecrets::wipe(list.challenge, sizeof list.challenge);
    ConsoleSecrets::wipe(list.nonce2, sizeof list.nonce2);
    ConsoleSecrets::wipe(list.salts, sizeof list.salts);
    QStringList names;
    for (const QString &name : list.names)
        names << name;
    // The dialogs open once the read handler has returned.
    QTimer::singleShot(0, this, [this, names] { signWrite(names); });
}

void MainWindow::signWrite(const QStringList &names)
{
    int u = -1;
    {
        UsrSel choice;
        for (int k = 0; k < 11; ++k)
            choice.Set_Button_Name(k + 2, names.value(k));
        const int r = choice.exec();
        if (r >= 1 && r <= 12)
            u = r - 1;
    }
    if (u < 0) {
        Set_Idle_Mode();
        return;
    }
    quint8 buffer[48] = {};
    std::memcpy(buffer + 32, salts[u], 16);
    {
        PassWind keyboard(0, buffer);
        if (keyboard.exec() != 1) {
            ConsoleSecrets::wipe(buffer, sizeof buffer);
            Set_Idle_Mode();
            return;
        }
    }
    quint8 key[64];
    std::memcpy(key, challenge, 32);
    std::memcpy(key + 32, buffer, 32);
    ConsoleSecrets::wipe(buffer, sizeof buffer);
    QByteArray hmacKey(reinterpret_cast<const char *>(key), 64);
    ConsoleSecrets::wipe(key, sizeof key);
    const QByteArray image(reinterpret_cast<const char *>(config_image.data()),
                           ConfigImage::kSize);
    const QByteArray mac =
        QMessageAuthenticationCode::hash(image, hmacKey, QCryptographicHash::Sha256);
    ConsoleSecrets::wipe(hmacKey);
    sendNetworkWrite(mac + image, quint8(u));
}

void MainWindow::sendNetworkWrite(const QByteArray &buffer, quint8 user)
{
    if (!udp_socket) {
        Set_Idle_Mode();
        return;
    }
    ui->StatusInfo->setText(QStringLiteral("Запись параметров"));
    link_state = 0x12;
    for (int i = 0; i < 2; ++i) {
        QByteArray datagram("PS\x09", 3);
        datagram += char('0' + i);
        datagram += char(user);
        datagram += '\0';
        datagram += buffer.mid(kBlock * i, kBlock);
        storePacket(i, datagram);
        udp_socket->writeDatagram(reinterpret_cast<const char *>(packets[i]), packet_length[i],
                                  console_address, kConsolePort);
        ui->progressBar->setValue(kBlock * (i + 1));
    }
    packet_count = 2;
    Timer2->start(2000);
    // What came while the operator typed (a repeated list) is read now, since a queue left
    // unread gives no further signal.
    QTimer::singleShot(0, this, &MainWindow::readPendingDatagrams);
}

void MainWindow::on_PBXPassButton_clicked()
{
    ui->PBXPassChng_label->setText(QString());
    QString typed;
    {
        PbxPss dialog;
        if (dialog.exec() != 1) {
            ui->PBXPassChng_label->setText(QStringLiteral("Пароль НЕ изменён"));
            return;
        }
        typed = dialog.Take_Password();
    }
    const auto refuse = [this, &typed](const QString &text) {
        ConsoleSecrets::wipe(typed.data(), size_t(typed.size()) * sizeof(QChar));
        QMessageBox::critical(this, QStringLiteral("ОШИБКА!"), text);
        ui->PBXPassChng_label->setText(QStringLiteral("Пароль НЕ изменён"));
    };
    if (typed.isEmpty()) {
        refuse(QStringLiteral("Пароль не может быть пустым!"));
        return;
    }
    // The rule is held against what was typed: a character the code page cannot hold must not
    // slip through as "?".
    for (const QChar c : typed) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            refuse(QStringLiteral("Пароль может состоять из букв латинского алфавита и "
                                  "цифр.\nИспользование букв национальных алфавитов "
                                  "запрещено!"));
            return;
        }
    }
    quint8 password[32] = {};
    for (int i = 0; i < typed.size() && i < 32; ++i)
        password[i] = quint8(typed.at(i).unicode());
    ConsoleSecrets::wipe(typed.data(), size_t(typed.size()) * sizeof(QChar));
    typed.clear();

    quint8 *image = config_image.data();
    const auto word = [image](int at) {
        return quint32(image[at]) | quint32(image[at + 1]) << 8 | quint32(image[at + 2]) << 16 |
               quint32(image[at + 3]) << 24;
    };
    quint32 b = word(ConfigImage::PbxNonceAt + 4) + Gen_Next_Word();
    quint32 a = word(ConfigImage::PbxNonceAt) + Gen_Next_Word();
    quint8 input[16];
    for (int i = 0; i < 4; ++i) {
        input[i] = quint8(a >> (8 * i));
        input[4 + i] = quint8(b >> (8 * i));
    }
    ConsoleSecrets::maskConstant(input + 8);
    QByteArray h = QCryptographicHash::hash(
        QByteArray::fromRawData(reinterpret_cast<const char *>(input), 16),
        QCryptographicHash::Sha256);
    std::memcpy(image + ConfigImage::PbxNonceAt, input, 8);
    for (int j = 0; j < 32; ++j)
        image[ConfigImage::PbxPasswordAt + j] = password[j] ^ quint8(h.at(j));
    ConsoleSecrets::wipe(password, sizeof password);
    ConsoleSecrets::wipe(input, sizeof input);
    ConsoleSecrets::wipe(h);
    ui->PBXPassChng_label->setText(QStringLiteral("Установлен НОВЫЙ пароль"));
}
