#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "widgets/StoredValues.h"
#include "widgets/TypedField.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QHostAddress>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStringList>
#include <QTimer>
#include <QUdpSocket>

namespace {

constexpr quint8 kHead0 = 0x80;
constexpr quint8 kHead1 = 0x8A;
constexpr quint8 kRead = 0x00;
constexpr quint8 kRegulation = 0x01;
constexpr quint8 kWrite = 0x02;
constexpr quint16 kFirstPort = 3001;
constexpr int kSlots = 4;
constexpr int kReadAnswerSize = 19;
constexpr int kWriteEchoSize = 11;
constexpr int kPauseMs = 200;
constexpr int kPeriodMs = 1000;
constexpr quint16 kRegulationLimit = 300;

const char *const kCoefficientNames[MainWindow::CoefficientCount] = {"A1", "A2", "A3", "D1",
                                                                     "D2", "D3", "D4", "D5"};
// The rows' captions on a page, by coefficient.
const char *const kRowCaptions[MainWindow::CoefficientCount] = {
    "Максимальный", "Номинальный", "Минимальный",  "Максимальный",
    "Номинальный",  "Минимальный", "Пониженный 1", "Пониженный 2"};

// The values a regulation may hand to each set button, both ends inside.
struct Range
{
    int low;
    int high;
};
const Range kSetRanges[MainWindow::CoefficientCount] = {
    {158, 210}, {106, 158}, {60, 106}, {210, 255}, {158, 210}, {60, 90}, {115, 158}, {90, 115}};

// The two chains of neighbours a write checks, and the texts of both rules.
struct Check
{
    MainWindow::Coefficient first;
    MainWindow::Coefficient second;
    const char *equalText;   // slot 1
    const char *greaterText; // slots 2 to 4
};
const Check kChecks[] = {
    {MainWindow::A1, MainWindow::A2,
     "Максимальный коэффициент аналогового канала не должен быть равен номинальному",
     "Максимальный коэффициент аналогового канала должен быть больше номинального"},
    {MainWindow::A2, MainWindow::A3,
     "Номинальный коэффициент аналогового канала не должен быть равен минимальному",
     "Номинальный коэффициент аналогового канала должен быть больше минимального"},
    {MainWindow::D1, MainWindow::D2,
     "Максимальный коэффициент цифрового канала не должен быть равен номинальному",
     "Максимальный коэффициент цифрового канала должен быть больше номинального"},
    {MainWindow::D2, MainWindow::D4,
     "Номинальный коэффициент цифрового канала не должен быть равен 'Пониженный 1'",
     "Номинальный коэффициент цифрового канала должен быть больше 'Пониженный 1'"},
    {MainWindow::D4, MainWindow::D5,
     "Коэффициент 'Пониженный 1' цифрового канала не должен быть равен 'Пониженный 2'",
     "Коэффициент 'Пониженный 1' цифрового канала должен быть больше 'Пониженный 2'"},
    {MainWindow::D5, MainWindow::D3,
     "Коэффициент 'Пониженный 2' цифрового канала не должен быть равен минимальному",
     "Коэффициент 'Пониженный 2' цифрового канала должен быть больше минимального"},
};

const QString kSetTitle = QStringLiteral("Установка коэфициентов");
const QString kConnectCaption = QStringLiteral("Подключить");
const QString kConnectingCaption = QStringLiteral("Подключение…");
const QString kDisconnectCaption = QStringLiteral("Отключить");

QString setCaption(int value)
{
    return QStringLiteral("<- ") + QString::number(value);
}

// The width a button needs for the widest of its captions, measured by the button itself.
int widestCaption(QPushButton *button, const QStringList &captions)
{
    const QString shown = button->text();
    int width = 0;
    for (const QString &caption : captions) {
        button->setText(caption);
        width = qMax(width, button->sizeHint().width());
    }
    button->setText(shown);
    return width;
}

// The slot handlers of one page, for the constructor's connections.
struct PageSlots
{
    void (MainWindow::*set[MainWindow::CoefficientCount])();
    void (MainWindow::*slider)(int);
    void (MainWindow::*spin)(int);
    void (MainWindow::*factory)(bool);
    void (MainWindow::*read)(bool);
    void (MainWindow::*write)(bool);
};

} // namespace

const MainWindow::Coefficient MainWindow::WireOrder[CoefficientCount] = {A3, A2, A1, D3,
                                                                         D2, D1, D4, D5};

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(new Ui::MainWindow), m_socketErrorBox(this)
{
    // Placeholders until a slot's first read answer; its page stays disabled until then.
    for (int s = 0; s < kSlots; ++s)
        for (int set = 0; set < 2; ++set) {
            const quint8 analog[3] = {220, 127, 30};
            const quint8 digital[5] = {220, 127, 30, 70, 50};
            std::copy(analog, analog + 3, m_analog[s][set]);
            std::copy(digital, digital + 5, m_digital[s][set]);
        }
    ui->setupUi(this);
    ui->tabWidget->setCurrentIndex(0);
    TypedField::attach(ui->eIP, TypedValue::Shape::Address, QStringLiteral("IP"));

    static const PageSlots handlers[kSlots] = {
        {{&MainWindow::bSetP1A1_click, &MainWindow::bSetP1A2_click, &MainWindow::bSetP1A3_click,
          &MainWindow::bSetP1D1_click, &MainWindow::bSetP1D2_click, &MainWindow::bSetP1D3_click,
          &MainWindow::bSetP1D4_click, &MainWindow::bSetP1D5_click},
         &MainWindow::sliderP1R_valueChanged,
         &MainWindow::spinP1R_valueChanged,
         &MainWindow::bSetDefaultP1_clicked,
         &MainWindow::bUpdateP1,
         &MainWindow::bWriteP1_clicked},
        {{&MainWindow::bSetP2A1_click, &MainWindow::bSetP2A2_click, &MainWindow::bSetP2A3_click,
          &MainWindow::bSetP2D1_click, &MainWindow::bSetP2D2_click, &MainWindow::bSetP2D3_click,
          &MainWindow::bSetP2D4_click, &MainWindow::bSetP2D5_click},
         &MainWindow::sliderP2R_valueChanged,
         &MainWindow::spinP2R_valueChanged,
         &MainWindow::bSetDefaultP2_clicked,
         &MainWindow::bUpdateP2,
         &MainWindow::bWriteP2_clicked},
        {{&MainWindow::bSetP3A1_click, &MainWindow::bSetP3A2_click, &MainWindow::bSetP3A3_click,
          &MainWindow::bSetP3D1_click, &MainWindow::bSetP3D2_click, &MainWindow::bSetP3D3_click,
          &MainWindow::bSetP3D4_click, &MainWindow::bSetP3D5_click},
         &MainWindow::sliderP3R_valueChanged,
         &MainWindow::spinP3R_valueChanged,
         &MainWindow::bSetDefaultP3_clicked,
         &MainWindow::bUpdateP3,
         &MainWindow::bWriteP3_clicked},
        {{&MainWindow::bSetP4A1_click, &MainWindow::bSetP4A2_click, &MainWindow::bSetP4A3_click,
          &MainWindow::bSetP4D1_click, &MainWindow::bSetP4D2_click, &MainWindow::bSetP4D3_click,
          &MainWindow::bSetP4D4_click, &MainWindow::bSetP4D5_click},
         &MainWindow::sliderP4R_valueChanged,
         &MainWindow::spinP4R_valueChanged,
         &MainWindow::bSetDefaultP4_clicked,
         &MainWindow::bUpdateP4,
         &MainWindow::bWriteP4_clicked},
    };
    for (int n = 1; n <= kSlots; ++n) {
        Page &p = page(n);
        const QString suffix = QString::number(n);
        p.tab = findChild<QWidget *>(QStringLiteral("tabSlot") + suffix);
        for (int c = 0; c < CoefficientCount; ++c) {
            const QString name = QStringLiteral("P") + suffix + QLatin1String(kCoefficientNames[c]);
            p.coefficient[c] = findChild<QSpinBox *>(QStringLiteral("spin") + name);
            p.held[c] = new HeldSpin(p.coefficient[c]);
            // A field the operator sets is no longer one the page cannot show.
            connect(p.held[c], &HeldSpin::operatorChanged, this, [this, n] { showUnshown(n); });
            p.set[c] = findChild<QPushButton *>(QStringLiteral("bSet") + name);
            connect(p.set[c], &QPushButton::clicked, this, handlers[n - 1].set[c]);
        }
        p.regulation = findChild<QCheckBox *>(QStringLiteral("chkR") + suffix);
        p.slider = findChild<QSlider *>(QStringLiteral("sliderP%1R").arg(n));
        p.value = findChild<QSpinBox *>(QStringLiteral("spinP%1R").arg(n));
        p.factory = findChild<QPushButton *>(QStringLiteral("bSetDefaultP") + suffix);
        p.read = findChild<QPushButton *>(QStringLiteral("bUpdateP") + suffix);
        p.write = findChild<QPushButton *>(QStringLiteral("bWriteP") + suffix);
        p.tab->setEnabled(false);
        connect(p.slider, &QSlider::valueChanged, this, handlers[n - 1].slider);
        connect(p.value, QOverload<int>::of(&QSpinBox::valueChanged), this, handlers[n - 1].spin);
        connect(p.factory, &QPushButton::clicked, this, handlers[n - 1].factory);
        connect(p.read, &QPushButton::clicked, this, handlers[n - 1].read);
        connect(p.write, &QPushButton::clicked, this, handlers[n - 1].write);
    }
    connect(ui->bConnect, &QPushButton::clicked, this, &MainWindow::bConnect_clicked);

    // Buttons whose captions change keep room for the widest one from the start, so the window
    // has its size before regulation labels the set buttons and never jumps wider then.
    QStringList setCaptions;
    for (int v = kSetRanges[A3].low; v <= kSetRanges[D1].high; ++v)
        setCaptions << setCaption(v);
    const int setWidth = widestCaption(page(1).set[A1], setCaptions);
    for (Page &p : m_pages)
        for (QPushButton *set : p.set)
            set->setMinimumWidth(setWidth);
    ui->bConnect->setMinimumWidth(
        widestCaption(ui->bConnect, {kConnectCaption, kConnectingCaption, kDisconnectCaption}));

    m_tickTimer = new QTimer(this);
    m_tickTimer->setSingleShot(true);
    connect(m_tickTimer, &QTimer::timeout, this, &MainWindow::timeOutEvent);
    m_pendingTimer = new QTimer(this);
    m_pendingTimer->setSingleShot(true);
    connect(m_pendingTimer, &QTimer::timeout, this, &MainWindow::timeOutSetValues);
    QTimer::singleShot(1, this, &MainWindow::InitData);
}

MainWindow::~MainWindow()
{
    // A pause or box still running when the window goes must find no timer to call it back.
    m_tickTimer->stop();
    m_pendingTimer->stop();
    if (m_socket)
        m_socket->disconnect(this);
    delete ui;
}

void MainWindow::bSetP1A1_click()
{
    takeRegulationValue(1, Coefficient::A1);
}
void MainWindow::bSetP1A2_click()
{
    takeRegulationValue(1, Coefficient::A2);
}
void MainWindow::bSetP1A3_click()
{
    takeRegulationValue(1, Coefficient::A3);
}
void MainWindow::bSetP1D1_click()
{
    takeRegulationValue(1, Coefficient::D1);
}
void MainWindow::bSetP1D2_click()
{
    takeRegulationValue(1, Coefficient::D2);
}
void MainWindow::bSetP1D3_click()
{
    takeRegulationValue(1, Coefficient::D3);
}
void MainWindow::bSetP1D4_click()
{
    takeRegulationValue(1, Coefficient::D4);
}
void MainWindow::bSetP1D5_click()
{
    takeRegulationValue(1, Coefficient::D5);
}
void MainWindow::sliderP1R_valueChanged(int value)
{
    regulationMoved(1, value);
}
void MainWindow::spinP1R_valueChanged(int value)
{
    regulationMoved(1, value);
}
void MainWindow::bSetDefaultP1_clicked(bool checked)
{
    factoryReset(1, checked);
}
void MainWindow::bUpdateP1(bool checked)
{
    readSlot(1, checked);
}
void MainWindow::bWriteP1_clicked(bool checked)
{
    writeSlot(1, checked);
}

void MainWindow::bSetP2A1_click()
{
    takeRegulationValue(2, Coefficient::A1);
}
void MainWindow::bSetP2A2_click()
{
    takeRegulationValue(2, Coefficient::A2);
}
void MainWindow::bSetP2A3_click()
{
    takeRegulationValue(2, Coefficient::A3);
}
void MainWindow::bSetP2D1_click()
{
    takeRegulationValue(2, Coefficient::D1);
}
void MainWindow::bSetP2D2_click()
{
    takeRegulationValue(2, Coefficient::D2);
}
void MainWindow::bSetP2D3_click()
{
    takeRegulationValue(2, Coefficient::D3);
}
void MainWindow::bSetP2D4_click()
{
    takeRegulationValue(2, Coefficient::D4);
}
void MainWindow::bSetP2D5_click()
{
    takeRegulationValue(2, Coefficient::D5);
}
void MainWindow::sliderP2R_valueChanged(int value)
{
    regulationMoved(2, value);
}
void MainWindow::spinP2R_valueChanged(int value)
{
    regulationMoved(2, value);
}
void MainWindow::bSetDefaultP2_clicked(bool checked)
{
    factoryReset(2, checked);
}
void MainWindow::bUpdateP2(bool checked)
{
    readSlot(2, checked);
}
void MainWindow::bWriteP2_clicked(bool checked)
{
    writeSlot(2, checked);
}

void MainWindow::bSetP3A1_click()
{
    takeRegulationValue(3, Coefficient::A1);
}
void MainWindow::bSetP3A2_click()
{
    takeRegulationValue(3, Coefficient::A2);
}
void MainWindow::bSetP3A3_click()
{
    takeRegulationValue(3, Coefficient::A3);
}
void MainWindow::bSetP3D1_click()
{
    takeRegulationValue(3, Coefficient::D1);
}
void MainWindow::bSetP3D2_click()
{
    takeRegulationValue(3, Coefficient::D2);
}
void MainWindow::bSetP3D3_click()
{
    takeRegulationValue(3, Coefficient::D3);
}
void MainWindow::bSetP3D4_click()
{
    takeRegulationValue(3, Coefficient::D4);
}
void MainWindow::bSetP3D5_click()
{
    takeRegulationValue(3, Coefficient::D5);
}
void MainWindow::sliderP3R_valueChanged(int value)
{
    regulationMoved(3, value);
}
void MainWindow::spinP3R_valueChanged(int value)
{
    regulationMoved(3, value);
}
void MainWindow::bSetDefaultP3_clicked(bool checked)
{
    factoryReset(3, checked);
}
void MainWindow::bUpdateP3(bool checked)
{
    readSlot(3, checked);
}
void MainWindow::bWriteP3_clicked(bool checked)
{
    writeSlot(3, checked);
}

void MainWindow::bSetP4A1_click()
{
    takeRegulationValue(4, Coefficient::A1);
}
void MainWindow::bSetP4A2_click()
{
    takeRegulationValue(4, Coefficient::A2);
}
void MainWindow::bSetP4A3_click()
{
    takeRegulationValue(4, Coefficient::A3);
}
void MainWindow::bSetP4D1_click()
{
    takeRegulationValue(4, Coefficient::D1);
}
void MainWindow::bSetP4D2_click()
{
    takeRegulationValue(4, Coefficient::D2);
}
void MainWindow::bSetP4D3_click()
{
    takeRegulationValue(4, Coefficient::D3);
}
void MainWindow::bSetP4D4_click()
{
    takeRegulationValue(4, Coefficient::D4);
}
void MainWindow::bSetP4D5_click()
{
    takeRegulationValue(4, Coefficient::D5);
}
void MainWindow::sliderP4R_valueChanged(int value)
{
    regulationMoved(4, value);
}
void MainWindow::spinP4R_valueChanged(int value)
{
    regulationMoved(4, value);
}
void MainWindow::bSetDefaultP4_clicked(bool checked)
{
    factoryReset(4, checked);
}
void MainWindow::bUpdateP4(bool checked)
{
    readSlot(4, checked);
}
void MainWindow::bWriteP4_clicked(bool checked)
{
    writeSlot(4, checked);
}

void MainWindow::on_chkR1_toggled(bool on)
{
    regulationToggled(1, on);
}
void MainWindow::on_chkR2_toggled(bool on)
{
    regulationToggled(2, on);
}
void MainWindow::on_chkR3_toggled(bool on)
{
    regulationToggled(3, on);
}
void MainWindow::on_chkR4_toggled(bool on)
{
    regulationToggled(4, on);
}

void MainWindow::InitData()
{
    if (m_deviceAddress.isEmpty())
        return;
    ui->eIP->setText(m_deviceAddress);
    ui->bConnect->click();
}

QHostAddress MainWindow::deviceAddress() const
{
    return QHostAddress(ui->eIP->text());
}

// --- The link -------------------------------------------------------------------------------

QByteArray MainWindow::Make_Regulation_Packet(quint8 value)
{
    QByteArray bytes;
    bytes.append(char(kHead0)).append(char(kHead1)).append(char(kRegulation)).append(char(value));
    return bytes;
}

void MainWindow::Open_Socket()
{
    auto *socket = new QUdpSocket(this);
    if (!socket->bind(QHostAddress(QHostAddress::Any), 0)) {
        delete socket;
        return;
    }
    m_socket = socket;
    m_bound = true;
    connect(socket, &QUdpSocket::readyRead, this, &MainWindow::socketReadyRead);
    connect(socket, &QAbstractSocket::errorOccurred, this, &MainWindow::socketError);
}

void MainWindow::Close_Socket()
{
    if (!m_socket)
        return;
    m_socket->disconnect();
    // Under a box opened by a reception, this socket's own read notification is still on the
    // stack: it is closed and released when the outermost reception has returned, never below it.
    if (m_receiving > 0) {
        m_retired << m_socket;
    } else {
        m_socket->close();
        m_socket->deleteLater();
    }
    m_socket = nullptr;
    m_bound = false;
}

void MainWindow::releaseRetiredSockets()
{
    for (const QPointer<QUdpSocket> &socket : qAsConst(m_retired))
        if (socket) {
            socket->close();
            socket->deleteLater();
        }
    m_retired.clear();
}

void MainWindow::Busy_Wait(int milliseconds)
{
    // A local event loop ended by a timer: events are handled, no core is spun.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void MainWindow::Send_Datagram(const QByteArray &bytes, const QHostAddress &address, quint16 port)
{
    if (!m_bound)
        Open_Socket();
    // A text that is no address sends nothing and says nothing.
    if (m_bound && !address.isNull())
        m_socket->writeDatagram(bytes, address, port);
    Busy_Wait(kPauseMs);
}

void MainWindow::makePending(const QByteArray &datagram, quint16 port)
{
    m_pendingDatagram = datagram;
    m_pendingPort = port;
    m_attempts = 1;
    m_pendingTimer->start(kPeriodMs);
}

void MainWindow::cancelPending()
{
    m_attempts = 0;
    m_pendingTimer->stop();
}

void MainWindow::Request_Coefficients(quint16 port, bool tracked)
{
    QByteArray request;
    request.append(char(kHead0)).append(char(kHead1)).append(char(kRead));
    const QHostAddress address = deviceAddress();
    if (tracked)
        makePending(request, port);
    Send_Datagram(request, address, port);
}

QByteArray MainWindow::writeRequest(int slot, quint8 mode) const
{
    QByteArray request;
    request.append(char(kHead0)).append(char(kHead1)).append(char(kWrite)).append(char(mode));
    const Page &p = m_pages[slot - 1];
    for (Coefficient c : WireOrder)
        request.append(char(mode == 0 ? quint8(p.coefficient[c]->value()) : stored(slot, 1, c)));
    return request;
}

quint8 MainWindow::stored(int slot, int set, Coefficient c) const
{
    return c <= A3 ? m_analog[slot - 1][set][c] : m_digital[slot - 1][set][c - D1];
}

void MainWindow::store(int slot, int set, Coefficient c, quint8 value)
{
    if (c <= A3)
        m_analog[slot - 1][set][c] = value;
    else
        m_digital[slot - 1][set][c - D1] = value;
}

void MainWindow::timeOutSetValues()
{
    if (m_attempts == 0)
        return;
    m_pendingTimer->stop();
    if (m_attempts > 2) {
        // Idle before the box: a request made while it is open must not be cancelled after it.
        m_attempts = 0;
        m_pendingDatagram.clear();
        m_pendingPort = 0;
        QMessageBox::warning(this, kSetTitle,
                             QStringLiteral("Ошибка установки. Устройство не отвечает."));
        return;
    }
    ++m_attempts;
    m_pendingTimer->start(kPeriodMs);
    Send_Datagram(m_pendingDatagram, deviceAddress(), m_pendingPort);
}

void MainWindow::socketReadyRead()
{
    // A box opened below (a write result) lets the tick close this socket and open another;
    // the loop then ends without touching either.
    const QPointer<QUdpSocket> socket = m_socket;
    ++m_receiving;
    while (socket && socket == m_socket && m_bound && socket->hasPendingDatagrams()) {
        const qint64 size = socket->pendingDatagramSize();
        if (size < 0)
            break;
        QByteArray datagram(int(size), Qt::Uninitialized);
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 read = socket->readDatagram(datagram.data(), size, &sender, &senderPort);
        if (read < 0)
            break;
        datagram.resize(int(read));
        classify(datagram, sender, senderPort);
    }
    if (--m_receiving == 0)
        releaseRetiredSockets();
}

void MainWindow::classify(const QByteArray &datagram, const QHostAddress &sender,
                          quint16 senderPort)
{
    const QHostAddress station = deviceAddress();
    if (station.isNull() || !sender.isEqual(station, QHostAddress::TolerantConversion))
        return;
    if (datagram.size() < 4 || quint8(datagram[0]) != kHead0 || quint8(datagram[1]) != kHead1)
        return;
    if (senderPort < kFirstPort || senderPort >= kFirstPort + kSlots)
        return;
    const int slot = senderPort - kFirstPort + 1;
    switch (quint8(datagram[2])) {
    case kRead:
        if (datagram.size() == kReadAnswerSize)
            readAnswer(slot, datagram);
        break;
    case kRegulation:
        if (quint8(datagram[3]) == m_lastRegulationValue)
            m_unansweredTicks = 0;
        break;
    case kWrite:
        if (datagram.size() == kWriteEchoSize && m_writePending[slot - 1])
            writeEcho(slot, datagram);
        break;
    default:
        break;
    }
}

void MainWindow::readAnswer(int slot, const QByteArray &datagram)
{
    cancelPending();
    Page &p = page(slot);
    p.tab->setEnabled(true);
    for (int i = 0; i < CoefficientCount; ++i) {
        store(slot, 0, WireOrder[i], quint8(datagram[3 + i]));
        store(slot, 1, WireOrder[i], quint8(datagram[3 + CoefficientCount + i]));
    }
    showSlotSet(slot, datagram.mid(3, CoefficientCount));
    Enable_Slot_Buttons(true, p.read);
}

void MainWindow::writeEcho(int slot, const QByteArray &datagram)
{
    Page &p = page(slot);
    // The page's values as the slot is to hold them: a field that shows the end of its range
    // for a value it cannot show (a factory set read so) stands for that value, as sent.
    const QByteArray held = datagram.mid(3, CoefficientCount);
    bool same = true;
    for (int i = 0; i < CoefficientCount; ++i) {
        const HeldSpin *field = p.held[WireOrder[i]];
        const qint64 meant = field->holds() == HeldSpin::Holds::Nothing && field->hasStored()
                                 ? field->stored()
                                 : qint64(field->spin()->value());
        same = same && meant == quint8(held[i]);
    }
    cancelPending();
    m_writePending[slot - 1] = false;
    // The slot holds what it sent back: the page follows it again.
    if (same)
        showSlotSet(slot, held);
    Enable_Slot_Buttons(true, p.factory->isChecked() ? p.factory : p.write);
    QMessageBox::information(this, kSetTitle,
                             QStringLiteral("Установка коэфициентов слота %1 прошла ").arg(slot) +
                                 (same ? QStringLiteral("успешно") : QStringLiteral("с ошибками")));
}

void MainWindow::timeOutEvent()
{
    m_tickTimer->stop();
    ++m_unansweredTicks;
    if (m_unansweredTicks >= 2 && m_bound)
        Close_Socket();
    if (m_unansweredTicks > 10) {
        QMessageBox::warning(this, QStringLiteral("Регулировка мощности"),
                             QStringLiteral("Устройство не отвечает"));
        // Only while still connected: the click would otherwise connect again.
        if (ui->bConnect->isChecked())
            ui->bConnect->click();
        return;
    }
    const int slot = ui->tabWidget->currentIndex() + 1;
    Page &p = page(slot);
    if (p.regulation->isChecked()) {
        if (++m_regulationTicks > kRegulationLimit) {
            m_regulationTicks = 0;
            p.regulation->setChecked(false);
        } else {
            m_lastRegulationValue = m_regulationValue[slot - 1];
            Send_Datagram(Make_Regulation_Packet(m_lastRegulationValue), deviceAddress(),
                          quint16(3000 + slot));
        }
    } else {
        m_unansweredTicks = 0;
        m_regulationTicks = 0;
    }
    // A disconnection during the pause stopped the ticking for good.
    if (ui->bConnect->isChecked())
        m_tickTimer->start(kPeriodMs);
}

void MainWindow::socketError(QAbstractSocket::SocketError error)
{
    m_socketErrorBox.show(QMessageBox::Warning, QStringLiteral("Ошибка сокета"),
                          QStringLiteral("Код ошибки") + QString::number(int(error)));
}

// --- The window -----------------------------------------------------------------------------

void MainWindow::bConnect_clicked(bool checked)
{
    m_unansweredTicks = 0;
    if (checked && !TypedField::fault(ui->eIP).isEmpty()) {
        // An address with a group above 255 reaches no station: named, and nothing is sent.
        ui->bConnect->setChecked(false);
        TypedField::accepted(this, QStringLiteral("Подключение"), TypedField::faults(ui->eIP));
        return;
    }
    if (checked) {
        ui->eIP->setEnabled(false);
        ui->tabWidget->setEnabled(true);
        // The four reads take their pauses: the button says what is going on meanwhile.
        ui->bConnect->setText(kConnectingCaption);
        for (quint16 port = kFirstPort; port < kFirstPort + kSlots; ++port) {
            Request_Coefficients(port, false);
            // Clicked again during a pause: disconnected, so no more reads and no ticking.
            if (!ui->bConnect->isChecked())
                return;
        }
        m_tickTimer->start(kPeriodMs);
        ui->bConnect->setText(kDisconnectCaption);
    } else {
        if (m_bound)
            Close_Socket();
        ui->eIP->setEnabled(true);
        ui->tabWidget->setEnabled(false);
        m_tickTimer->stop();
        ui->bConnect->setText(kConnectCaption);
        for (Page &p : m_pages)
            p.regulation->setChecked(false);
    }
}

void MainWindow::Enable_Slot_Buttons(bool enabled, QAbstractButton *keep)
{
    for (Page &p : m_pages) {
        p.factory->setEnabled(enabled);
        p.read->setEnabled(enabled);
        p.write->setEnabled(enabled);
    }
    if (keep) {
        keep->setEnabled(true);
        keep->setChecked(!enabled);
    }
}

void MainWindow::Update_Set_Buttons(int slot, int value)
{
    const quint8 v = quint8(value);
    Page &p = page(slot);
    for (int c = 0; c < CoefficientCount; ++c) {
        const bool inside = value != 0 && v >= kSetRanges[c].low && v <= kSetRanges[c].high;
        p.set[c]->setText(inside ? setCaption(v) : QString());
        p.set[c]->setEnabled(inside);
    }
}

void MainWindow::takeRegulationValue(int slot, Coefficient c)
{
    Page &p = page(slot);
    p.coefficient[c]->setValue(p.value->value());
}

void MainWindow::regulationMoved(int slot, int value)
{
    if (m_guard)
        return;
    m_guard = true;
    Page &p = page(slot);
    m_regulationValue[slot - 1] = quint8(value);
    p.slider->setValue(value);
    p.value->setValue(value);
    Update_Set_Buttons(slot, value);
    m_regulationTicks = 0;
    m_guard = false;
}

void MainWindow::regulationToggled(int slot, bool on)
{
    Page &p = page(slot);
    p.slider->setEnabled(on);
    p.value->setEnabled(on);
    m_regulationValue[slot - 1] = quint8(p.value->value());
    Update_Set_Buttons(slot, on ? p.value->value() : 0);
}

void MainWindow::on_tabWidget_currentChanged(int)
{
    for (Page &p : m_pages)
        if (p.regulation)
            p.regulation->setChecked(false);
}

void MainWindow::readSlot(int slot, bool checked)
{
    Page &p = page(slot);
    if (checked) {
        Enable_Slot_Buttons(false, p.read);
        Request_Coefficients(quint16(3000 + slot), true);
    } else {
        // Every page alike: the buttons come back, the read stays pending.
        Enable_Slot_Buttons(true, p.read);
    }
}

QString MainWindow::validationFailure(int slot) const
{
    const Page &p = m_pages[slot - 1];
    for (const Check &check : kChecks) {
        const int first = p.coefficient[check.first]->value();
        const int second = p.coefficient[check.second]->value();
        if (slot == 1 ? first == second : !(first > second))
            return QString::fromUtf8(slot == 1 ? check.equalText : check.greaterText);
    }
    return QString();
}

void MainWindow::writeSlot(int slot, bool checked)
{
    Page &p = page(slot);
    if (!checked) {
        cancelPending();
        Enable_Slot_Buttons(true, p.write);
        m_writePending[slot - 1] = false;
        return;
    }
    // A value the page cannot show would go out as the field's nearest one: the slot is not
    // written until the operator has set each such field.
    const QStringList unshown = unshownLines(slot);
    if (!unshown.isEmpty()) {
        QMessageBox::warning(this, kSetTitle,
                             QStringLiteral("Слот %1 хранит значения, которые поля страницы не "
                                            "показывают:\n")
                                     .arg(slot) +
                                 unshown.join(QLatin1Char('\n')) +
                                 QStringLiteral("\nЗапись не выполнена: задайте эти значения "
                                                "в полях страницы."));
        p.write->setChecked(false);
        return;
    }
    const QString failure = validationFailure(slot);
    if (!failure.isEmpty()) {
        QMessageBox::warning(this, kSetTitle, failure);
        p.write->setChecked(false);
        return;
    }
    p.regulation->setChecked(false);
    m_writePending[slot - 1] = true;
    Enable_Slot_Buttons(false, p.write);
    makePending(writeRequest(slot, 0), quint16(3000 + slot));
    Send_Datagram(m_pendingDatagram, deviceAddress(), m_pendingPort);
}

void MainWindow::factoryReset(int slot, bool checked)
{
    Page &p = page(slot);
    Enable_Slot_Buttons(!checked, p.factory);
    if (!checked) {
        cancelPending();
        m_writePending[slot - 1] = false;
        return;
    }
    p.regulation->setChecked(false);
    m_writePending[slot - 1] = true;
    makePending(writeRequest(slot, 1), quint16(3000 + slot));
    // The page shows the factory set it sends (the reset compares the echo with it).
    showSlotSet(slot, m_pendingDatagram.mid(4));
    Send_Datagram(m_pendingDatagram, deviceAddress(), m_pendingPort);
}

void MainWindow::showSlotSet(int slot, const QByteArray &wireSet)
{
    Page &p = page(slot);
    for (int i = 0; i < CoefficientCount; ++i) {
        HeldSpin *held = p.held[WireOrder[i]];
        held->release();
        held->show(quint8(wireSet[i]), HeldSpin::Outside::NearestEnd);
    }
    showUnshown(slot);
}

QStringList MainWindow::unshownLines(int slot) const
{
    const Page &p = m_pages[slot - 1];
    QStringList lines;
    for (Coefficient c : WireOrder) {
        const HeldSpin *held = p.held[c];
        if (held->holds() != HeldSpin::Holds::Nothing || !held->hasStored())
            continue;
        lines << UnshownNote::line(QString::fromUtf8(kRowCaptions[c]) + QStringLiteral(" (") +
                                       UnshownNote::captionOf(held->spin()->parentWidget()) +
                                       QLatin1Char(')'),
                                   QString::number(held->stored()));
    }
    return lines;
}

void MainWindow::showUnshown(int slot)
{
    UnshownNote::show(page(slot).tab, unshownLines(slot),
                      QStringLiteral("Слот хранит значения, которые поля страницы не показывают;\n"
                                     "слот не записывается, пока эти поля не заданы:"));
}
