#include "w_ps_stat.h"

#include "ConsoleQuery.h"
#include "map/StationAddress.h"
#include "Pinger.h"
#include "platform/LegacyText.h"
#include "snmp/SnmpCommunity.h"
#include "widgets/TypedField.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QTime>
#include <QTimer>
#include <QUdpSocket>
#include <QVBoxLayout>
#include <QtEndian>

namespace {
QSettings userSettings()
{
    return QSettings(QSettings::UserScope, QStringLiteral("Tarvel"), QStringLiteral("consoleview"));
}
} // namespace

w_ps_stat::w_ps_stat(QWidget *parent)
    : QWidget(parent), m_random(quint32(QTime::currentTime().msec())),
      m_community(SnmpCommunity::read())
{
    buildForm();
    for (int i = 0; i < 32; ++i)
        m_icmpPayload += char(0x40 + i);

    QPalette text = plainTextEdit->palette();
    text.setColor(QPalette::Base, palette().color(QPalette::Button));
    plainTextEdit->setPalette(text);
    m_normalPalette = lineEdit->palette();
    m_invalidPalette = m_normalPalette;
    m_invalidPalette.setColor(QPalette::Base, QColor(255, 128, 128));
    m_invalidPalette.setColor(QPalette::WindowText, QColor(128, 0, 0));
    m_invalidPalette.setColor(QPalette::ButtonText, QColor(128, 0, 0));

    lineEdit->setText(
        userSettings().value(QStringLiteral("LastIP"), QStringLiteral("0.0.0.0")).toString());

    m_pinger = new Pinger(m_icmpPayload);
    m_pinger->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_pinger, &QObject::deleteLater);
    connect(this, &w_ps_stat::ping_ICMP, m_pinger, &Pinger::ku, Qt::QueuedConnection);
    connect(m_pinger, &Pinger::rez, this, &w_ps_stat::ping_Results, Qt::QueuedConnection);
    m_thread.start();

    QTimer::singleShot(1, this, &w_ps_stat::Need_Read);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &w_ps_stat::on_Timer1);
}

w_ps_stat::~w_ps_stat()
{
    m_thread.quit();
    m_thread.wait();
    delete m_socket;
    m_socket = nullptr;
    m_timer->stop();
    delete m_timer;
    // An address typed whole, or none, is kept for the next start; one with a group the field
    // cannot hold keeps the address kept before, never a cut one.
    if (TypedField::fault(lineEdit).isEmpty() || blankAddress())
        userSettings().setValue(QStringLiteral("LastIP"),
                                StationAddress::lenient(lineEdit->text()).toString());
}

void w_ps_stat::buildForm()
{
    setObjectName(QStringLiteral("w_ps_stat"));
    setWindowTitle(QStringLiteral("Состояние ПС"));
    resize(480, 640);
    setMinimumSize(480, 480);

    auto *layout = new QVBoxLayout(this);
    plainTextEdit = new QPlainTextEdit(this);
    plainTextEdit->setObjectName(QStringLiteral("plainTextEdit"));
    plainTextEdit->setReadOnly(true);
    layout->addWidget(plainTextEdit);

    auto *row = new QHBoxLayout;
    pushButton_3 = new QPushButton(QStringLiteral("Сохранить текст..."), this);
    pushButton_3->setObjectName(QStringLiteral("pushButton_3"));
    lineEdit = new QLineEdit(this);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    lineEdit->setMaximumWidth(150);
    lineEdit->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9));
    lineEdit->setAlignment(Qt::AlignCenter);
    lineEdit->setInputMask(QStringLiteral("000.000.000.000"));
    TypedField::attach(lineEdit, TypedValue::Shape::Address, QStringLiteral("IP"));
    pushButton_2 = new QPushButton(QStringLiteral("Get"), this);
    pushButton_2->setObjectName(QStringLiteral("pushButton_2"));
    pushButton = new QPushButton(QStringLiteral("Закрыть"), this);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    row->addWidget(pushButton_3);
    row->addWidget(lineEdit);
    row->addWidget(pushButton_2);
    row->addWidget(pushButton);
    layout->addLayout(row);

    connect(pushButton_2, &QPushButton::clicked, this, &w_ps_stat::on_pushButton_2_clicked);
    connect(pushButton, &QPushButton::clicked, this, &w_ps_stat::on_pushButton_clicked);
    connect(pushButton_3, &QPushButton::clicked, this, &w_ps_stat::on_pushButton_3_clicked);
    connect(lineEdit, &QLineEdit::textEdited, this, &w_ps_stat::on_lineEdit_textEdited);
}

void w_ps_stat::Set_Start_IP(const QString &address)
{
    m_startIp = address;
}

void w_ps_stat::Need_Read()
{
    if (m_startIp.isEmpty())
        return;
    lineEdit->setText(m_startIp);
    on_pushButton_2_clicked();
}

bool w_ps_stat::blankAddress() const
{
    return TypedField::shown(lineEdit).remove(QLatin1Char('.')).trimmed().isEmpty();
}

void w_ps_stat::showText()
{
    plainTextEdit->setPlainText(m_shown);
}

void w_ps_stat::on_pushButton_2_clicked()
{
    m_shown.clear();
    showText();
    m_tail = QStringLiteral("\r\n");

    // A group above 255 is named, never read as 255; nothing typed asks for an address.
    const QString fault = TypedField::fault(lineEdit);
    m_address = fault.isEmpty() ? StationAddress::lenient(lineEdit->text()) : QHostAddress();
    if (m_address.toIPv4Address() == 0) {
        QMessageBox::critical(this, QStringLiteral("ОШИБКА!"),
                              fault.isEmpty() || blankAddress() ? QStringLiteral("Введите IP адрес!")
                                                                : fault);
        return;
    }
    delete m_socket;
    m_socket = nullptr;

    emit ping_ICMP(static_cast<unsigned long>(qToBigEndian(m_address.toIPv4Address())));

    m_socket = new QUdpSocket(this);
    if (!m_socket->bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
        delete m_socket;
        m_socket = nullptr;
        QMessageBox::critical(this, QStringLiteral("ОШИБКА!"),
                              QStringLiteral("Ошибка функции работы с сетью (bind)"));
        return;
    }
    connect(m_socket, &QUdpSocket::readyRead, this, &w_ps_stat::readPendingDatagrams);
    m_sequence = 1;
    sendStateRequest();
    m_state = ReadingText;
    m_timer->start(1000);
    pushButton_2->setEnabled(false);
}

void w_ps_stat::sendStateRequest()
{
    m_socket->writeDatagram(ConsoleQuery::stateRequest(m_sequence), m_address,
                            ConsoleQuery::kConsolePort);
}

void w_ps_stat::on_pushButton_clicked()
{
    close();
}

void w_ps_stat::on_pushButton_3_clicked()
{
    const QString name = QFileDialog::getSaveFileName(
        this, QStringLiteral("Сохранение текста в файл"), QStringLiteral("./"),
        QStringLiteral("Текстовые файлы (*.txt)"));
    if (name.isEmpty())
        return;
    QSaveFile file(name);
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + m_shown.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
        !file.flush() || !file.commit()) {
        // The text is still on the screen: say so rather than leave the operator believing it
        // was kept.
        QMessageBox::critical(this, QStringLiteral("ОШИБКА!"),
                              QStringLiteral("Ошибка записи файла ") + name + QStringLiteral(": ") +
                                  file.errorString());
    }
}

void w_ps_stat::on_lineEdit_textEdited(const QString &)
{
    // What "Get" would refuse, shown while it is typed.
    lineEdit->setPalette(TypedField::fault(lineEdit).isEmpty() ? m_normalPalette : m_invalidPalette);
}

void w_ps_stat::on_Timer1()
{
    switch (m_state) {
    case ReadingText: {
        const quint8 r1 = quint8((m_random.generate() & 0x3F) + 1);
        const quint8 r2 = quint8(m_random.generate() & 0xFF);
        if (m_socket)
            m_socket->writeDatagram(ConsoleQuery::sysDescrRequest(r1, r2, m_community), m_address,
                                    ConsoleQuery::kSnmpPort);
        m_timer->start(1000);
        m_state = WaitingSnmp;
        return;
    }
    case WaitingSnmp:
        m_tail += QStringLiteral("SNMP: нет ответа\r\n");
        finish();
        return;
    default:
        finish();
        return;
    }
}

void w_ps_stat::finish()
{
    m_state = Idle;
    m_timer->stop();
    if (m_socket) {
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_shown += m_tail;
    m_tail.clear();
    showText();
    pushButton_2->setEnabled(true);
}

void w_ps_stat::readPendingDatagrams()
{
    while (m_socket && m_state != Idle && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram(65536);
        if (datagram.senderAddress().toIPv4Address() != m_address.toIPv4Address())
            continue;
        const QByteArray data = datagram.data();
        if (m_state == ReadingText) {
            QByteArray piece;
            if (!ConsoleQuery::readStateAnswer(data, m_sequence, &piece))
                continue;
            if (piece.isEmpty()) {
                m_timer->start(10); // the text has ended: on to SNMP at once
                continue;
            }
            m_shown += LegacyText::decode866(piece);
            showText();
            ++m_sequence;
            sendStateRequest();
            m_timer->start(1000);
        } else if (m_state == WaitingSnmp) {
            QByteArray value;
            if (!ConsoleQuery::readSysDescr(data, &value, m_community))
                continue;
            m_tail += QStringLiteral("SNMP sysDescr=«") + QString::fromUtf8(value) +
                      QStringLiteral("»\r\n");
            m_state = Idle;
            m_timer->start(10);
            return;
        }
    }
}

void w_ps_stat::ping_Results(const QString &line)
{
    // The query ends a moment after the description's answer (its state is already idle then):
    // an echo that comes in between goes after the description, not above the line that ends
    // the pages.
    if (m_state != Idle || !m_tail.isEmpty()) {
        m_tail += line;
    } else {
        m_shown += line;
        showText();
    }
}
