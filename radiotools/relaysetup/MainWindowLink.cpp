#include "MainWindow.h"
#include "platform/DeviceSocket.h"

#include "eventlog/EventLogger.h"

#include <QHostAddress>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

void MainWindow::closeSocket()
{
    m_socket->close();
    m_linkOpen = false;
}

// Every send goes out through a socket made for it on local port 4000; the one it replaces is
// released, so a long run does not pile sockets up.
void MainWindow::Repiter_Connect()
{
    if (m_linkOpen)
        closeSocket();
    if (m_socket)
        m_socket->deleteLater();
    m_socket = new QUdpSocket(this);
    m_linkOpen = false;
    m_port = 4000;
    if (!DeviceSocket::bindFor(m_socket, QHostAddress(m_repeaterIp), m_port)) {
        QTimer::singleShot(1000, this, &MainWindow::Repiter_Connect);
        return;
    }
    m_linkOpen = true;
    connect(m_socket, &QUdpSocket::readyRead, this, &MainWindow::myslotReadyRead);
    connect(m_socket, &QUdpSocket::disconnected, this, &MainWindow::Repiter_Disconnect);
}

void MainWindow::Repiter_Disconnect()
{
    if (m_linkOpen)
        closeSocket();
}

void MainWindow::StartSendPacket()
{
    Repiter_Connect();
    // Sent also when the bind failed: the platform then picks the local port.
    m_socket->writeDatagram(m_outPacket, QHostAddress(m_repeaterIp), m_port);
    m_replyTimer->start(m_replyTimeout);
}

void MainWindow::StopSendPacket()
{
    m_attemptCounter = 0;
    m_replyTimer->stop();
    if (m_linkOpen)
        closeSocket();
}

void MainWindow::ConfTimerEvent()
{
    m_replyTimer->stop();
    ++m_attemptCounter;
    if (m_attemptCounter < m_attempts) {
        StartSendPacket();
        return;
    }
    StopSendPacket();
    const QString text = QStringLiteral("Устройство не ответило вовремя");
    if (m_writing) {
        m_writing = false;
        QMessageBox::information(this, QStringLiteral("Запись конфигурации"), text);
    }
    if (m_reading) {
        m_reading = false;
        QMessageBox::information(this, QStringLiteral("Чтение конфигурации"), text);
    }
    m_outPacket.clear();
    m_status->setText(QStringLiteral("Состояние: Готов"));
    m_attemptCounter = 0;
}

// No box opens inside the socket's handler: the exchange ends here, its box follows from the
// event loop.
void MainWindow::showLater(const QString &title, const QString &text)
{
    QTimer::singleShot(0, this,
                       [this, title, text] { QMessageBox::information(this, title, text); });
}

void MainWindow::myslotReadyRead()
{
    auto *socket = qobject_cast<QUdpSocket *>(sender());
    if (!socket)
        socket = m_socket;
    const QHostAddress repeater(m_repeaterIp);
    while (socket->state() == QAbstractSocket::BoundState && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        QByteArray bytes = datagram.data();
        // Only the repeater's address counts; the sender's port is not compared.
        if (repeater.isNull() || !datagram.senderAddress().isEqual(repeater) ||
            !Decoding_Packet(&bytes))
            continue;
        if (m_writing) {
            m_writing = false;
            StopSendPacket();
            if (m_log)
                m_log->Write_Event(2, m_repeaterIp, 0x206, 2, m_changeSummary);
            showLater(QStringLiteral("Запись конфигурации"),
                      QStringLiteral("Запись прошла успешно"));
        }
        if (m_reading) {
            m_reading = false;
            StopSendPacket();
            showLater(QStringLiteral("Чтение конфигурации"),
                      QStringLiteral("Чтение прошло успешно"));
        }
        m_status->setText(QStringLiteral("Состояние: Готов"));
    }
}
