// The console link of consolesetup: the serial port and the UDP socket, the resends, and the
// reading and writing of the configuration image.
#include "MainWindow.h"

#include "ui_MainWindow.h"

#include "account/EventLogger.h"

#include <QCryptographicHash>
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
    QTimer::singleShot(0, this, [this, icon, title, text, after] {
        QMessageBox box(icon, title, text, QMessageBox::Ok, this);
        box.exec();
        if (after)
            after();
    });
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
    static quint8 frame[PsFrame::worstCase(kPacketSize)];
    const int n = PsFrame::build(crc_tables, payload, qMin(length, kPacketSize), raw_framing,
                                 frame);
    if (serial_port)
        serial_port->write(reinterpret_cast<const char *>(frame), n);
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
    serial_port->disconnect(this);
    serial_port->close();
    // Deleting the sender inside its own signal would crash.
    serial_port->deleteLater();
    serial_port = nullptr;
    ui->ComReadButton->setEnabled(false);
    ui->ComWriteButton->setEnabled(false);
    ui->StatusInfo->setText(QStringLiteral("ОШИБКА!"));
    boxLater(QMessageBox::Critical, tr("Critical Error"), reason);
}

void MainWindow::releaseUdp()
{
    if (!udp_socket)
        return;
    udp_socket->disconnect(this);
    udp_socket->close();
    udp_socket->deleteLater();
    udp_socket = nullptr;
}

bool MainWindow::setUpUdp(const QByteArray &payload)
{
    console_address = QStrToHostAddr(ui->RemoteIPEdit->text());
    if (console_address.toIPv4Address() == 0)
        return false;
    if (udp_socket) {
        releaseUdp();
        // The console needs a moment between two sockets; the window keeps running meanwhile.
        QEventLoop pause;
        QTimer::singleShot(100, &pause, &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
    }
    udp_socket = new QUdpSocket(this);
    if (!udp_socket->bind(QHostAddress::AnyIPv4, kConsolePort, QUdpSocket::DontShareAddress)) {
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
    if ((link_state & 0xF0) != 0x10 || !udp_socket)
        return;
    while (udp_socket && udp_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = udp_socket->receiveDatagram(65536);
        QByteArray payload;
        if (QHostAddress(datagram.senderAddress().toIPv4Address()) != console_address ||
            !PsFrame::payloadOf(datagram.data(), &payload) || payload.isEmpty())
            continue;
        const quint8 kind = quint8(payload[0]);
        const quint8 sub = payload.size() > 1 ? quint8(payload[1]) : 0;
        if (kind == 0xF9) {
            // The administrator list belongs to the login, which takes it over from here.
            if (link_state != 0x11)
                return;
            continue;
        }
        if (kind == 0x09 && (sub == 0x21 || sub == 0x22)) {
            if (link_state == 0x10)
                readBlock(reinterpret_cast<const quint8 *>(payload.constData()), payload.size(),
                          false);
            continue;
        }
        if (kind == 0x09 && sub == 0x3F) {
            if (link_state != 0x12)
                return;
            // An answer shorter than its format is dropped like a bad frame.
            if (payload.size() >= 3)
                writeAcknowledged(quint8(payload[2]), false);
            continue;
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
        Set_Idle_Mode();
        ui->StatusInfo->setText(QStringLiteral("ОШИБКА!"));
        boxLater(QMessageBox::Critical, QStringLiteral("ОШИБКА!"),
                 QStringLiteral("Ошибка! Данные повреждены.\n\nДанные получены, но не прошли "
                                "проверку на целостность."));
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
    if (QStrToHostAddr(ui->RemoteIPEdit->text()).toIPv4Address() == 0)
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
    Ui_To_Image(-1);
    Check_Image_Ranges();
    if (QStrToHostAddr(ui->RemoteIPEdit->text()).toIPv4Address() == 0)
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
