#include "MainWindow.h"

#include "LevelForm.h"
#include "SlotTypes.h"
#include "proto/OIDPrototipe.h"
#include "snmp/ProSNMP.h"
#include "snmp/SnmpCommunity.h"
#include "widgets/StoredValues.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QUdpSocket>
#include <qcustomplot.h>

namespace {

constexpr qint64 ParameterKey = 255;
constexpr int PollPeriodMs = 1000;
constexpr int FieldWidth = 50; // the form's width of a value field

// An IPv4 sender may come as a v4-mapped IPv6 address; compare the plain forms.
QHostAddress plain(const QHostAddress &address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : address;
}

QString errorMessage(int status, int index)
{
    switch (status) {
    case 1:
        return QStringLiteral("Клиент не может поместить отклик в одно сообщение");
    case 2:
        return QStringLiteral("Несуществующая переменная");
    case 3:
        return QStringLiteral("Недопустимое значение");
    case 4:
    case 17:
        return QStringLiteral("Параметр только для чтения");
    case 5:
        return QStringLiteral("Неопознанная ошибка") + QStringLiteral(" с индексом: ")
               + QString::number(index);
    default:
        return QStringLiteral("Неопознанная ошибка") + QStringLiteral(" № ")
               + QString::number(status) + QStringLiteral(" с индексом № ")
               + QString::number(index);
    }
}

} // namespace

MainWindow::MainWindow(const LevelVariant &variant, const QStringList &arguments,
                       QWidget *parent)
    : QMainWindow(parent), m_variant(variant), m_packetBox(this)
{
    m_pollPeriodMs = PollPeriodMs;
    ui = new Ui_MainWindow;
    ui->setupUi(this, m_variant);

    QPen pen;
    for (int s = 0; s < 4; ++s) {
        QCustomPlot *plot = ui->customPlot[s];
        plot->yAxis->setRange(0, 255);
        plot->yAxis->setLabel(m_variant.quantity);
        plot->xAxis->setTicks(false);
        plot->xAxis->setRange(0, 100);
        plot->xAxis->setTickLabels(false);
        if (m_variant.thresholds) {
            graph_limit[s] = plot->addGraph();
            pen.setWidth(1);
            pen.setColor(Qt::red);
            graph_limit[s]->setPen(pen);
            graph_limit[s]->setData({0, 100}, {0, 0});
        }
        graph_level[s] = plot->addGraph();
        pen.setWidth(1);
        pen.setColor(Qt::darkGreen);
        graph_level[s]->setPen(pen);
        m_history[s].fill(0, HistorySize);
    }
    Update_Slot_Views();

    const QStringList &args = arguments;
    if (args.size() < 2)
        QTimer::singleShot(1, this, &QWidget::close);
    else
        ip_station = QHostAddress(args.at(1));
    name_station = args.size() > 2 ? args.at(2) : QString();
    setWindowTitle(name_station.isEmpty() ? m_variant.addressTitle + ip_station.toString()
                                          : m_variant.nameTitle + name_station);

    for (int s = 0; s < 4; ++s)
        ui->customPlot[s]->setBackground(QBrush(QColor(224, 224, 224, 255)));
    if (m_variant.thresholds) {
        for (int s = 0; s < 4; ++s) {
            m_editor[s] = new HeldSpin(ui->spnLimPSH[s]);
            connect(m_editor[s], &HeldSpin::operatorChanged, this,
                    [this, s] { ui->btnLimPSH[s]->setEnabled(true); });
        }
        syncEditors();
    }

    m_community = SnmpCommunity::read(); // the level tools have no group of their own: "Zelkon"
    prototype.Clear();
    for (int i = 0; i < m_variant.parameters.size(); ++i) {
        const LevelParameter &row = m_variant.parameters.at(i);
        OIDPrototipe record;
        record.Set_OID(row.oid);
        record.Set_Key(ParameterKey);
        record.Set_Community(m_community);
        record.Set_Type(row.type);
        record.Set_Group(0);
        record.Add_Text(ParameterKey + 1, row.name);
        record.Add_Text(ParameterKey + 3, QStringLiteral("0"));
        record.Add_Text(ParameterKey + 4, row.maximum);
        oid_index.insert(record.Get_OID(), uchar(i));
        prototype.Add_Parameter(record);
        m_oids.append(row.oid);
    }

    snmp_socket = new QUdpSocket(this);
    // Not shared, so a second copy cannot take this one's replies; when the port is taken the
    // system's choice of a free port still brings this copy its own.
    if (!snmp_socket->bind(QHostAddress::Any, m_variant.localPort, QUdpSocket::DontShareAddress))
        snmp_socket->bind(QHostAddress::Any, 0, QUdpSocket::DontShareAddress);
    connect(snmp_socket, &QUdpSocket::readyRead, this, &MainWindow::SNMPSocketReadyRead);
    main_timer = new QTimer(this);
    main_timer->setSingleShot(true);
    connect(main_timer, &QTimer::timeout, this, &MainWindow::MainTimerEvent);
    main_timer->start(m_pollPeriodMs);
}

MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::on_pushButton_clicked()
{
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    main_timer->stop();
    QMainWindow::closeEvent(event);
}

void MainWindow::setPollPeriod(int ms)
{
    m_pollPeriodMs = ms;
    if (main_timer->isActive())
        main_timer->start(m_pollPeriodMs);
}

void MainWindow::MainTimerEvent()
{
    main_timer->stop();
    Update_Slot_Views();
    for (QVector<quint16> &h : m_history)
        std::copy(h.begin() + 1, h.end(), h.begin());
    get_request_id = nextRequestId();
    if (!set_oid.isEmpty() && write_poll_id == 0)
        write_poll_id = get_request_id;
    const QByteArray request =
        ProSNMP::Build_Get_Request_List(m_oids, m_community, get_request_id, 1);
    if (!ip_station.isNull())
        snmp_socket->writeDatagram(request, ip_station, AgentPort);
    main_timer->start(m_pollPeriodMs);
}

quint16 MainWindow::nextRequestId()
{
    // After a wrap the counter may come round to the id of a write still waiting for its
    // answer, or of the poll still current: those are passed over.
    do {
        ++request_counter;
    } while (request_counter == 0 || request_counter == get_request_id
             || (!set_oid.isEmpty() && request_counter == set_request_id));
    return request_counter;
}

void MainWindow::SNMPSocketReadyRead()
{
    while (snmp_socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = snmp_socket->receiveDatagram();
        handleDatagram(d.data(), d.senderAddress(), quint16(d.senderPort()));
    }
}

QString MainWindow::parameterName(const QString &oid) const
{
    const OIDPrototipe p = prototype.Copy_Parameter(oid);
    return p.Get_Text(p.Get_Key() + 1);
}

void MainWindow::showPacketFault(const QString &text)
{
    // Not from inside the read handler: the box opens once the handler is done.
    QMetaObject::invokeMethod(
        this,
        [this, text] {
            m_packetBox.show(QMessageBox::Information, QStringLiteral("Прием/передача пакета"),
                             text);
        },
        Qt::QueuedConnection);
}

void MainWindow::handleDatagram(const QByteArray &datagram, const QHostAddress &sender,
                                quint16 port)
{
    ++m_datagramsRead;
    // Only the station itself may plant values or raise boxes.
    if (port != AgentPort || ip_station.isNull() || plain(sender) != plain(ip_station))
        return;

    ProSNMP reply;
    const int result = reply.Parse_Get_Response(datagram, prototype, 1);
    // The first binding names the parameter, also when its value could not be taken (an error
    // reply may echo a value of another syntax); none at all names the first row.
    const QString firstOid = reply.Get_Oid(0);
    const OIDPrototipe first = prototype.Copy_Parameter(firstOid);
    const QString name = first.Get_Text(first.Get_Key() + 1);
    const int status = reply.Get_Error_Status();
    if (status == 0 && result > 0) {
        showPacketFault(QStringLiteral("Ошибка в '") + name + QStringLiteral("' №")
                        + QString::number(result));
        return;
    }
    // The request this answers: the current poll, or the pending write (a tool without
    // thresholds has none). Nothing else is waited for.
    const qint32 replyId = reply.Get_Request_Id();
    m_lastReplyId = quint16(replyId);
    const bool toPoll = get_request_id != 0 && replyId == get_request_id;
    const bool toWrite = m_variant.thresholds && !set_oid.isEmpty() && set_request_id != 0
                         && replyId == set_request_id;
    if (!toPoll && !toWrite)
        return;
    if (status != 0) {
        showPacketFault(QStringLiteral("Ошибка в ") + name + QStringLiteral(".")
                        + errorMessage(status, reply.Get_Error_Index()));
        if (toWrite)
            dropPendingWrite();
        return;
    }
    if (reply.Get_Community() != first.Get_Community())
        return;

    if (toPoll) {
        for (int i = 0; i < reply.Get_Count(); ++i) {
            const auto found = oid_index.constFind(reply.Get_Oid(i));
            // A binding without a value of the parameter's syntax (a NULL among them) tells
            // nothing: it is not a level, a type or a threshold of 0.
            if (found == oid_index.constEnd() || !reply.Holds_Value(i))
                continue;
            const int index = found.value();
            if (index < LevelIndex::FirstType) {
                const quint32 level = reply.Get_UInt32_T6(i);
                m_history[index][HistorySize - 1] = quint16(level & m_variant.sampleMask);
                ui->edtCurrPSH[index]->setText(QString::number(level));
            } else if (index < LevelIndex::Threshold1539) {
                type_slot[index - LevelIndex::FirstType] = quint8(reply.Get_Int_T1(i) & 0xFF);
            } else if (index == LevelIndex::Threshold1539) {
                m_thresholdRead[0] = true;
                const quint32 value = reply.Get_UInt32_T6(i);
                if (value != limit_1539) {
                    limit_1539 = value;
                    limit_1539_changed = 1;
                    Change_Limit_PSh(0);
                }
            } else {
                const int slot = index - LevelIndex::FirstThreshold;
                m_thresholdRead[index - LevelIndex::Threshold1539] = true;
                const qint32 value = reply.Get_Int_T1(i);
                if (value != limit_slot[slot]) {
                    limit_slot[slot] = value;
                    limit_slot_changed[slot] = 1;
                    Change_Limit_PSh(uchar(slot));
                }
            }
        }
        // The station answered a poll sent after the write, and not the write.
        if (!set_oid.isEmpty() && write_poll_id != 0 && replyId == write_poll_id)
            dropPendingWrite();
        if (m_variant.thresholds)
            syncEditors();
        return;
    }

    // The answer to the pending threshold write. One that names another parameter is dropped
    // and the write stays pending; the datagrams queued behind it are still read.
    if (firstOid != set_oid)
        return;
    const auto found = oid_index.constFind(firstOid);
    if (found == oid_index.constEnd() || found.value() < LevelIndex::Threshold1539
        || found.value() > LevelIndex::Count - 1)
        return;
    // Only an echo of the value written, in the parameter's own syntax, tells that the station
    // holds it; anything else (a NULL, another syntax, another number) is a write not done,
    // and the field goes back to the station's threshold.
    const bool echoed = reply.Holds_Value(0)
                        && (found.value() == LevelIndex::Threshold1539
                                ? reply.Get_UInt32_T6(0) == set_value
                                : reply.Get_Int_T1(0) == qint32(set_value));
    if (!echoed) {
        dropPendingWrite();
        return;
    }
    if (found.value() == LevelIndex::Threshold1539) {
        limit_1539 = set_value;
        Change_Limit_PSh(0);
    } else {
        const int slot = found.value() - LevelIndex::FirstThreshold;
        limit_slot[slot] = set_value;
        Change_Limit_PSh(uchar(slot));
    }
    m_thresholdRead[found.value() - LevelIndex::Threshold1539] = true;
    set_oid = QString();
    set_value = 0;
    write_poll_id = 0;
    releaseEditor(found.value());
}

void MainWindow::dropPendingWrite()
{
    const auto found = oid_index.constFind(set_oid);
    set_oid = QString();
    set_value = 0;
    write_poll_id = 0;
    if (found == oid_index.constEnd())
        return;
    if (found.value() == LevelIndex::Threshold1539) {
        limit_1539_changed = 0;
        showThreshold(0, QString::number(limit_1539));
    } else if (found.value() >= LevelIndex::FirstThreshold &&
               found.value() < LevelIndex::FirstThreshold + 4) {
        const int slot = found.value() - LevelIndex::FirstThreshold;
        limit_slot_changed[slot] = 0;
        showThreshold(slot, QString::number(limit_slot[slot]));
    } else {
        return;
    }
    releaseEditor(found.value());
}

int MainWindow::thresholdParameter(int slot) const
{
    if (!m_variant.thresholds || !SlotTypes::hasThreshold(slot, type_slot[slot]))
        return -1;
    return (slot == 0 && type_slot[0] == 1) ? LevelIndex::Threshold1539
                                            : LevelIndex::FirstThreshold + slot;
}

std::optional<qint64> MainWindow::stationThreshold(int parameter) const
{
    if (parameter < LevelIndex::Threshold1539 || parameter >= LevelIndex::Count
        || !m_thresholdRead[parameter - LevelIndex::Threshold1539])
        return std::nullopt;
    if (parameter == LevelIndex::Threshold1539)
        return qint64(limit_1539);
    return qint64(limit_slot[parameter - LevelIndex::FirstThreshold]);
}

void MainWindow::syncEditors()
{
    for (int s = 0; s < 4; ++s) {
        if (m_editor[s]->holds() == HeldSpin::Holds::Operator)
            continue;
        const int parameter = thresholdParameter(s);
        // A type without a threshold: its button does nothing whatever the editor holds.
        if (parameter < 0) {
            m_editor[s]->release();
            ui->btnLimPSH[s]->setEnabled(true);
            continue;
        }
        const std::optional<qint64> held = stationThreshold(parameter);
        if (held)
            m_editor[s]->show(*held);
        else
            m_editor[s]->release();
        ui->btnLimPSH[s]->setEnabled(m_editor[s]->holds() != HeldSpin::Holds::Nothing);
    }
}

void MainWindow::releaseEditor(int parameter)
{
    const int slot = parameter == LevelIndex::Threshold1539 ? 0
                                                            : parameter - LevelIndex::FirstThreshold;
    if (slot < 0 || slot > 3 || !m_editor[slot])
        return;
    m_editor[slot]->release();
    syncEditors();
}

void MainWindow::Update_Slot_Views()
{
    for (int s = 0; s < 4; ++s) {
        const quint8 type = type_slot[s];
        ui->groupSlot[s]->setTitle(SlotTypes::title(s, type));
        // Other types (22 among them) leave the range as the last of these set it.
        if (s == 0 && m_variant.slot1RangeByType) {
            if (type == 1)
                ui->customPlot[0]->yAxis->setRange(0, 65535);
            else if (type == 2 || type == 5)
                ui->customPlot[0]->yAxis->setRange(0, 255);
        }
        QVector<double> keys, values;
        if (SlotTypes::usable(s, type)) {
            ui->groupSlot[s]->setEnabled(true);
            if (m_variant.thresholds) {
                if (s == 0 && type == 1) {
                    if (limit_1539_changed) {
                        limit_1539_changed = 0;
                        showThreshold(0, QString::number(limit_1539));
                    }
                } else if (limit_slot_changed[s]) {
                    limit_slot_changed[s] = 0;
                    showThreshold(s, QString::number(limit_slot[s]));
                }
            }
            keys.reserve(HistorySize);
            values.reserve(HistorySize);
            for (int i = 0; i < HistorySize; ++i) {
                keys.append(i);
                values.append(m_history[s].at(i));
            }
        } else {
            ui->groupSlot[s]->setEnabled(false);
        }
        graph_level[s]->setData(keys, values, true);
        ui->customPlot[s]->replot();
        if (m_variant.thresholds)
            Change_Limit_PSh(uchar(s));
    }
}

void MainWindow::showThreshold(int slot, const QString &text)
{
    // The row leaves the field room for three digits; a station may report more, and a number
    // cut to its last digits would read as another threshold.
    QLineEdit *field = ui->edtLimPSH[slot];
    field->setText(text);
    field->setCursorPosition(0);
    const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
    const QMargins margins = field->textMargins();
    const int needed = field->fontMetrics().horizontalAdvance(text + QLatin1Char('0'))
                       + 2 * frame + margins.left() + margins.right() + 4;
    field->setMinimumWidth(needed);
    field->setMaximumWidth(qMax(needed, FieldWidth));
}

void MainWindow::thresholdClicked(int slot)
{
    // A type without a threshold parameter (type 22 included) sends nothing, and nor does an
    // editor that holds no value anyone set.
    const int index = thresholdParameter(slot);
    if (index < 0 || m_editor[slot]->holds() == HeldSpin::Holds::Nothing)
        return;
    const uchar value = uchar(ui->spnLimPSH[slot]->value());
    showThreshold(slot, ui->spnLimPSH[slot]->text());
    Set_Limit_PSh(m_variant.parameters.at(index).oid, value);
}

void MainWindow::Set_Limit_PSh(QString oid, uchar val)
{
    // The id is taken while the write it replaces is still pending, so a late answer to that
    // one cannot be taken for this one.
    set_request_id = nextRequestId();
    set_oid = oid;
    set_value = val;
    write_poll_id = 0;
    ProSNMP message;
    message.Clear_Values();
    message.Add_Oid(oid);
    if (!oid_index.contains(oid) || ip_station.isNull())
        return;
    // Both slots hold the value; the builder takes the INTEGER one, so every threshold,
    // the UInteger32 parameter of slot 1 included, goes out as INTEGER.
    message.Set_Int_T1(0, val);
    message.Set_UInt32_T6(0, val);
    message.Increment_Count();
    snmp_socket->writeDatagram(message.Build_Set_Request(m_community, set_request_id, 1),
                               ip_station, AgentPort);
}

void MainWindow::Change_Limit_PSh(uchar num_slot)
{
    if (!m_variant.thresholds || num_slot > 3
        || !SlotTypes::hasThreshold(num_slot, type_slot[num_slot]))
        return;
    const double t = (num_slot == 0 && type_slot[0] == 1) ? double(limit_1539)
                                                           : double(limit_slot[num_slot]);
    graph_limit[num_slot]->setData({0, 100}, {t, t});
    ui->customPlot[num_slot]->replot();
}
