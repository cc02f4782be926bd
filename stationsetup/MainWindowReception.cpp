#include "MainWindow.h"

#include "params/ParamRows.h"
#include "snmp/ProSNMP.h"
#include "snmp/SnmpCommunity.h"
#include "widgets/ExchangeQuestion.h"

#include <QHostAddress>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>
#include <QUdpSocket>

namespace {

constexpr uint ErrorEvent = 0x209;
constexpr uint UnknownErrorEvent = 0x207;
constexpr int NullChunk = 509;
const QString Unknown = QStringLiteral("Неопознанная ошибка");

// The status message of an error-status, and whether the NULL texts go into its event.
struct StatusText
{
    uint event = ErrorEvent;
    quint64 value = 0;
    QString message;
    QString deskribe;
    bool chunks = false;
};

StatusText statusText(int status, int index)
{
    StatusText t;
    t.value = quint64(status);
    const QString indexed = Unknown + QStringLiteral(" с индексом: ") + QString::number(index);
    switch (status) {
    case 1:
        t.message = QStringLiteral("Клиент не может поместить отклик в одно сообщение");
        break;
    case 2:
        t.message = QStringLiteral("Несуществующая переменная");
        t.chunks = true;
        break;
    case 3:
        t.message = QStringLiteral("Недопустимое значение");
        t.chunks = true;
        break;
    case 4:
    case 17:
        t.message = QStringLiteral("Параметр только для чтения");
        t.chunks = true;
        break;
    case 5:
        t.message = t.deskribe = indexed;
        break;
    case 7:
        t.message = QStringLiteral("Несоответствие  типа данных");
        t.chunks = true;
        break;
    default:
        t.event = UnknownErrorEvent;
        t.value = 255;
        t.deskribe = indexed;
        t.message = Unknown + QStringLiteral(" № ") + QString::number(status) +
                    QStringLiteral(" с индексом № ") + QString::number(index);
        break;
    }
    return t;
}

} // namespace

void MainWindow::myslotReadyRead()
{
    if (!ConfSocket)
        return;
    const StationPrototype &type = ConfPrototype ? *ConfPrototype : m_emptyType;
    while (ConfSocket->hasPendingDatagrams()) {
        QByteArray datagram(int(qMax<qint64>(0, ConfSocket->pendingDatagramSize())), '\0');
        QHostAddress from;
        quint16 port = 0;
        const qint64 size = ConfSocket->readDatagram(datagram.data(), datagram.size(), &from, &port);
        if (size < 0)
            continue;
        datagram.truncate(int(size));
        if (port != ConfPort || !from.isEqual(QHostAddress(ConfAddress), QHostAddress::TolerantConversion))
            continue;

        ProSNMP reply;
        const int parsed = reply.Parse_Get_Response(datagram, type, 1);
        if (quint16(reply.Get_Request_Id()) != ConfRequestId)
            continue;
        // The codec's result cannot tell error-status 2 from its own fault 2: the status is
        // the message's.
        const int status = reply.Get_Error_Status();
        QStringList nullTexts;
        if (status != 0) {
            for (const QString &oid : reply.Get_Null_Oids())
                nullTexts << Widget_Value_Text(oid);
            // A station that echoes the request names what it refused by the error-index, or
            // not at all: the refused parameters are named all the same.
            if (nullTexts.isEmpty()) {
                for (const QString &oid : refusedOids(reply))
                    nullTexts << Widget_Value_Text(oid);
                nullTexts.removeAll(QString());
            }
        }
        if (status == 0 && parsed > 0) {
            const OIDPrototipe p = type.Copy_Parameter(reply.Get_Oid(0));
            if (m_logger)
                m_logger->Write_Event(2, ConfAddress, ErrorEvent, 0,
                                      QStringLiteral("Ошибка в ") +
                                          p.Get_Text(qint64(quint64(p.Get_Key()) + ParamRows::Name)) +
                                          QStringLiteral(" №") + QString::number(parsed));
            continue;
        }
        if (status != 0) {
            const StatusText t = statusText(status, reply.Get_Error_Index());
            if (t.chunks) {
                QString chunk;
                for (const QString &text : qAsConst(nullTexts)) {
                    if (chunk.size() + text.size() > NullChunk) {
                        if (m_logger)
                            m_logger->Write_Event(2, ConfAddress, t.event, t.value, chunk);
                        chunk.clear();
                    }
                    chunk += text + QStringLiteral("; ");
                }
                if (!chunk.isEmpty() && m_logger)
                    m_logger->Write_Event(2, ConfAddress, t.event, t.value, chunk);
            } else if (m_logger) {
                m_logger->Write_Event(2, ConfAddress, t.event, t.value, t.deskribe);
            }

            // A refused request's bindings are the request's own values or NULLs, not what the
            // station holds: they are neither applied nor confirmed, and the exchange is stepped
            // once, by the answer.
            if (ConfTimer && !ConfButtonWrite)
                ConfTimer->stop();
            int answer = ExchangeQuestion::SkipAll;
            if (!ConfSkipAll)
                answer = Error_Message_Dialog(this, QStringLiteral("Ошибка snmp сообщения"),
                                               nullTexts.join(QStringLiteral("\r\n")), t.message);
            if (!answerErrorReply(answer, reply.Get_Null_Oids(), t.message))
                return;
            continue;
        }
        handReply(reply);
    }
    ConfSocket->disconnect();
    connect(ConfSocket, &QUdpSocket::readyRead, this, &MainWindow::myslotReadyRead);
}

QStringList MainWindow::refusedOids(ProSNMP &reply) const
{
    // The binding the error-index names, when it names one of the reply's; else every binding
    // of the reply, or of the write outstanding when the reply carries none.
    QStringList oids;
    const int index = reply.Get_Error_Index();
    if (index >= 1 && index <= reply.Get_Count())
        return {reply.Get_Oid(index - 1)};
    for (int i = 0; i < reply.Get_Count(); ++i)
        oids << reply.Get_Oid(i);
    if (oids.isEmpty() && ConfWriteMode && !ConfButtonWrite) {
        for (int i : ConfWriteIndexes)
            oids << ConfParams.value(i).Get_OID();
    }
    return oids;
}

bool MainWindow::answerErrorReply(int answer, const QStringList &nullOids, const QString &reason)
{
    if (ConfButtonWrite) {
        // The command was refused: the engine's own exchange is no business of its answer.
        ConfButtonWrite = false;
        if (answer == ExchangeQuestion::Retry)
            sendButtonCommand(ConfButtonCommand);
        else if (answer == ExchangeQuestion::SkipAll)
            ConfSkipAll = true;
        return true;
    }
    if (answer == ExchangeQuestion::Abort) {
        if (ConfWriteMode)
            return true; // the write stops; its marks stay
        if (ConfProgress)
            ConfProgress->close();
        return false;
    }
    if (answer == ExchangeQuestion::Retry) {
        if (ConfWriteMode) {
            ConfAnswered = false;
            emit TimerEvenReadMessage();
        } else {
            sendReadRequest();
        }
        return true;
    }
    if (answer != ExchangeQuestion::Skip && answer != ExchangeQuestion::SkipAll)
        return true;
    if (answer == ExchangeQuestion::SkipAll)
        ConfSkipAll = true;
    if (ConfWriteMode) {
        dropWrite(reason, RefusedWrite);
    } else {
        for (const QString &oid : nullOids) {
            for (int i = 0; i < ConfParams.size(); ++i) {
                if (ConfParams.at(i).Get_OID() == oid) {
                    if (QWidget *w = ConfWidgets.value(ConfKeys.at(i)))
                        w->setEnabled(false);
                    break;
                }
            }
        }
        // The refused request's OIDs are given up, so a station that refuses them every time
        // cannot keep the read asking for them.
        ConfUnread = ConfUnread.mid(ProSNMP::MaxRequestOids);
    }
    ConfAnswered = true;
    emit TimerEvenReadMessage();
    return true;
}

void MainWindow::handReply(ProSNMP &reply)
{
    if (reply.Get_Community() != SnmpCommunity::read(m_settings.group))
        return;
    if (ConfButtonWrite) {
        ConfButtonWrite = false;
        QMessageBox::information(this, QString(), QStringLiteral("Команда успешно отправлена"),
                                 QMessageBox::Ok);
        return;
    }
    Apply_Response_Values(&reply);
}
