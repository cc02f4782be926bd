#include "StationModel.h"

#include "BerReader.h"
#include "BerWriter.h"

namespace stationsim {

namespace {

// SNMPv2 error-status values the simulator itself gives.
enum ErrorStatus { TooBig = 1, WrongType = 7, WrongEncoding = 9, WrongValue = 10, NotWritable = 17 };

struct Binding
{
    QString oid;
    QByteArray name;  // the OBJECT IDENTIFIER element, in the simulator's own encoding
    QByteArray value; // the value element as received
    quint8 valueTag = 0;
    QByteArray valueContent;
};

Reply malformed(const QString &why)
{
    Reply r;
    r.outcome = Reply::Malformed;
    r.summary = "malformed: " + why;
    return r;
}

} // namespace

bool canonicalOid(const QString &text, QString &oid)
{
    QByteArray content;
    const QString t = text.trimmed();
    if (!ber::oidContent(t.startsWith('.') ? t.mid(1) : t, content))
        return false;
    return BerReader::toOid(content, oid);
}

Reply StationModel::handle(const QByteArray &datagram)
{
    ++counters.received;
    Reply bad;

    BerReader top(datagram);
    BerElement message;
    if (!top.next(ber::Sequence, message) || !top.atEnd())
        bad = malformed("not one SEQUENCE");
    BerReader inMessage(datagram, message);
    BerElement version, community, pdu;
    qint32 versionValue = -1;
    if (bad.summary.isEmpty()) {
        if (!inMessage.next(ber::Integer, version) ||
            !BerReader::toInteger(inMessage.content(version), versionValue))
            bad = malformed("no version");
        else if (versionValue != 1)
            bad = malformed(QString("version %1 is not SNMPv2c").arg(versionValue));
        else if (!inMessage.next(ber::OctetString, community))
            bad = malformed("no community");
        else if (!inMessage.next(pdu) || !inMessage.atEnd())
            bad = malformed("no PDU, or octets after it");
        else if (pdu.tag != ber::GetRequest && pdu.tag != ber::SetRequest)
            bad = malformed(QString("PDU 0x%1 is not a GetRequest or SetRequest")
                                .arg(pdu.tag, 2, 16, QChar('0')));
    }
    qint32 requestId = 0;
    QVector<Binding> bindings;
    if (bad.summary.isEmpty()) {
        BerReader inPdu(datagram, pdu);
        BerElement id, status, index, list;
        qint32 ignored = 0;
        if (!inPdu.next(ber::Integer, id) || !BerReader::toInteger(inPdu.content(id), requestId) ||
            !inPdu.next(ber::Integer, status) ||
            !BerReader::toInteger(inPdu.content(status), ignored) ||
            !inPdu.next(ber::Integer, index) ||
            !BerReader::toInteger(inPdu.content(index), ignored) ||
            !inPdu.next(ber::Sequence, list) || !inPdu.atEnd()) {
            bad = malformed("PDU header");
        } else {
            BerReader inList(datagram, list);
            while (!inList.atEnd() && bad.summary.isEmpty()) {
                BerElement pair, name, value;
                if (!inList.next(ber::Sequence, pair)) {
                    bad =
                        malformed(QString("binding %1 is not a SEQUENCE").arg(bindings.size() + 1));
                    break;
                }
                BerReader inPair(datagram, pair);
                Binding b;
                QByteArray nameContent;
                if (!inPair.next(ber::ObjectId, name) ||
                    !BerReader::toOid(nameContent = inPair.content(name), b.oid) ||
                    !inPair.next(value) || !inPair.atEnd()) {
                    bad = malformed(QString("binding %1").arg(bindings.size() + 1));
                    break;
                }
                b.name = ber::element(ber::ObjectId, nameContent);
                b.value = inPair.whole(value);
                b.valueTag = value.tag;
                b.valueContent = inPair.content(value);
                bindings.append(b);
            }
        }
    }
    if (!bad.summary.isEmpty()) {
        ++counters.malformed;
        return bad;
    }

    const QByteArray communityText = inMessage.content(community);
    const bool isSet = pdu.tag == ber::SetRequest;
    const QString what = QString("%1 id=%2 %3 binding(s) from community \"%4\"")
                             .arg(isSet ? "SetRequest" : "GetRequest")
                             .arg(requestId)
                             .arg(bindings.size())
                             .arg(QString::fromLatin1(communityText));
    Reply reply;
    if (communityText != behaviour.community) {
        ++counters.wrongCommunity;
        reply.outcome = Reply::WrongCommunity;
        reply.summary = what + ": wrong community, ignored";
        return reply;
    }
    ++counters.requests;

    if (behaviour.silent) {
        ++counters.silenced;
        reply.outcome = Reply::Silenced;
        reply.summary = what + ": silent";
    } else {
        const qint32 replyId = behaviour.wrongRequestId ? ~requestId : requestId;
        auto response = [&](int status, int index, const QByteArray &list) {
            const QByteArray pduContent = ber::integer(replyId) + ber::integer(status) +
                                          ber::integer(index) + ber::element(ber::Sequence, list);
            return ber::element(
                ber::Sequence,
                ber::integer(versionValue) +
                    ber::element(ber::OctetString,
                                 behaviour.replyCommunity.value_or(communityText)) +
                    ber::element(ber::GetResponse, pduContent));
        };
        QByteArray echo;
        for (const Binding &b : bindings)
            echo += ber::element(ber::Sequence,
                                 b.name + (behaviour.errorNull ? ber::element(ber::Null, {})
                                                               : b.value));

        int status = 0;
        int index = 0;
        QByteArray list;
        if (behaviour.errorStatus > 0) {
            status = behaviour.errorStatus;
            index = behaviour.errorIndex;
        } else if (!isSet) {
            for (int i = 0; i < bindings.size() && status == 0; ++i) {
                const auto it = values.constFind(bindings[i].oid);
                if (behaviour.omitted.contains(bindings[i].oid)) {
                    if (it != values.constEnd() && it->errorStatus > 0) {
                        status = it->errorStatus;
                        index = i + 1;
                    }
                } else if (it == values.constEnd()) {
                    list += ber::element(ber::Sequence,
                                         bindings[i].name + ber::element(ber::NoSuchObject, {}));
                } else if (it->errorStatus > 0) {
                    status = it->errorStatus;
                    index = i + 1;
                } else {
                    list += ber::element(ber::Sequence, bindings[i].name + it->value.element());
                }
            }
        } else {
            // A SetRequest is all or nothing: the first binding that cannot be written names
            // the error and nothing is stored.
            QVector<SimValue> accepted;
            for (int i = 0; i < bindings.size() && status == 0; ++i) {
                const Binding &b = bindings[i];
                const auto it = values.constFind(b.oid);
                SimValue v;
                if (it == values.constEnd() || it->errorStatus > 0 || it->readOnly ||
                    it->value.tag() == 0 || it->value.tag() >= ber::NoSuchObject)
                    status = it != values.constEnd() && it->errorStatus > 0 ? it->errorStatus
                                                                            : NotWritable;
                else if (b.valueTag != it->value.tag() && !it->writableAs.contains(b.valueTag))
                    status = WrongType;
                else if (!SimValue::fromWire(b.valueTag, b.valueContent, v))
                    status = WrongEncoding;
                else if (b.valueTag != it->value.tag() &&
                         !SimValue::numberAs(v, it->value.tag(), v))
                    status = WrongValue;
                if (status != 0)
                    index = i + 1;
                accepted.append(v);
            }
            if (status == 0) {
                for (int i = 0; i < bindings.size(); ++i) {
                    const auto answer = behaviour.setAnswers.constFind(bindings[i].oid);
                    if (answer != behaviour.setAnswers.constEnd()) {
                        list += ber::element(ber::Sequence, bindings[i].name + answer->element());
                    } else {
                        values[bindings[i].oid].value = accepted[i];
                        list +=
                            ber::element(ber::Sequence, bindings[i].name + accepted[i].element());
                    }
                }
            }
        }
        reply.datagram = status == 0 ? response(0, 0, list) : response(status, index, echo);
        if (reply.datagram.size() > kMaxReply) {
            status = TooBig;
            reply.datagram = response(TooBig, 0, {});
        }
        reply.outcome = Reply::Send;
        reply.fromWrongPort = behaviour.wrongSourcePort;
        reply.from = behaviour.replyFrom;
        reply.hold = behaviour.hold;
        reply.delayMs = behaviour.delayMs;
        reply.summary =
            what + (status ? QString(": error-status %1 index %2").arg(status).arg(index)
                           : QString(": answered"));
        if (reply.fromWrongPort)
            reply.summary += ", from a wrong port";
        if (!reply.from.isNull())
            reply.summary += ", from " + reply.from.toString();
        if (behaviour.replyCommunity)
            reply.summary += ", with community \"" +
                             QString::fromLatin1(*behaviour.replyCommunity) + "\"";
        if (behaviour.wrongRequestId)
            reply.summary += ", with a wrong request-id";
        if (reply.delayMs > 0)
            reply.summary += QString(", after %1 ms").arg(reply.delayMs);
    }

    while (!changesAfterRequests.isEmpty() &&
           static_cast<quint64>(changesAfterRequests.first().afterRequests) <= counters.requests)
        apply(changesAfterRequests.takeFirst());
    return reply;
}

void StationModel::apply(const Change &change)
{
    for (auto it = change.values.constBegin(); it != change.values.constEnd(); ++it)
        values.insert(it.key(), it.value());
    for (const QString &oid : change.removed)
        values.remove(oid);
    auto take = [](auto &target, const auto &given) {
        if (given)
            target = *given;
    };
    take(behaviour.community, change.community);
    take(behaviour.silent, change.silent);
    take(behaviour.errorStatus, change.errorStatus);
    take(behaviour.errorIndex, change.errorIndex);
    take(behaviour.wrongSourcePort, change.wrongSourcePort);
    take(behaviour.wrongRequestId, change.wrongRequestId);
    take(behaviour.hold, change.hold);
    for (auto it = change.setAnswers.constBegin(); it != change.setAnswers.constEnd(); ++it) {
        if (it.value())
            behaviour.setAnswers.insert(it.key(), *it.value());
        else
            behaviour.setAnswers.remove(it.key());
    }
    take(behaviour.omitted, change.omitted);
    take(behaviour.errorNull, change.errorNull);
    take(behaviour.replyCommunity, change.replyCommunity);
    take(behaviour.replyFrom, change.replyFrom);
    take(behaviour.capture, change.capture);
    take(behaviour.delayMs, change.delayMs);
}

} // namespace stationsim
