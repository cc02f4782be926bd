#include "MainWindow.h"

#include "ConfAttributes.h"
#include "params/ParamRows.h"
#include "params/VarbindValue.h"
#include "platform/LegacyText.h"
#include "snmp/ProSNMP.h"
#include "snmp/SnmpCommunity.h"

#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QSet>
#include <QPushButton>
#include <QTextCodec>
#include <QTimer>

namespace {

using ConfAttribute::Link, ConfAttribute::Translation, ConfAttribute::attribute,
    ConfAttribute::hasAttribute;

// The fields of an attribute; a parameter without it has none.
QStringList attributeFields(const OIDPrototipe &p, int offset)
{
    return hasAttribute(p, offset) ? ParamRows::fields(attribute(p, offset)) : QStringList();
}

// A short INTEGER the decoder sign-extended, back to the unsigned number the station meant.
qint32 signCorrected(qint32 v)
{
    const quint32 u = quint32(v);
    if (v >= 0 || (u >> 24) != 0xFF)
        return v;
    if (((u >> 16) & 0xFF) != 0xFF)
        return qint32(u & 0xFFFFFF);
    if (((u >> 8) & 0xFF) != 0xFF)
        return qint32(u & 0xFFFF);
    return qint32(u & 0xFF);
}

// The first parameter of each OID, so a reply of many bindings does not search the form once
// per binding.
QHash<QString, int> firstByOid(const QVector<OIDPrototipe> &params)
{
    QHash<QString, int> index;
    index.reserve(params.size());
    for (int i = 0; i < params.size(); ++i) {
        const QString oid = params.at(i).Get_OID();
        if (!index.contains(oid))
            index.insert(oid, i);
    }
    return index;
}

// A slave: attribute +10 with field 0 "0"; its master's OID is field 1 (empty when missing).
bool isSlaveOf(const OIDPrototipe &p, const QString &master)
{
    const QStringList link = attributeFields(p, Link);
    return link.value(0) == QLatin1String("0") && link.value(1) == master;
}

// The numbers of the translation and check tables by their kind.
enum class NumberKind { None, Int, UInt32, UInt64 };
NumberKind numberKind(int type)
{
    switch (type) {
    case 1:
    case 64:
    case 66:
        return NumberKind::Int;
    case 6:
    case 7:
    case 8:
        return NumberKind::UInt32;
    case 9:
    case 15:
        return NumberKind::UInt64;
    default:
        return NumberKind::None;
    }
}
QVariant kindValue(NumberKind kind, quint64 v)
{
    switch (kind) {
    case NumberKind::Int:
        return qint32(quint32(v));
    case NumberKind::UInt32:
        return quint32(v);
    default:
        return QVariant::fromValue<qulonglong>(v);
    }
}
quint64 kindNumber(NumberKind kind, const QString &text)
{
    if (kind == NumberKind::UInt64)
        return ParamRows::unsignedNumber(text);
    const qint64 n = ParamRows::number(text);
    return kind == NumberKind::Int ? quint64(qint64(qint32(n))) : quint64(quint32(n));
}

// The number a reply holds at `i` for a numeric type code, as the translation compares it
// (before any sign correction).
quint64 replyNumber(ProSNMP &reply, int type, int i)
{
    switch (type) {
    case 1:
    case 64:
        return quint64(qint64(reply.Get_Int_T1(i)));
    case 66:
        return quint64(qint64(qint32(quint32(quint64(reply.Get_Int64_T66(i))))));
    case 6:
        return reply.Get_UInt32_T6(i);
    case 7:
        return reply.Get_Counter32_T7(i);
    case 8:
        return reply.Get_Gauge32_T8(i);
    case 9:
        return reply.Get_TimeTicks_T9(i);
    case 15:
        return reply.Get_Counter64_T15(i);
    default:
        return 0;
    }
}

// A container's octets as sent against those returned. The number containers (33 to 38) come
// back as a whole number of four or eight octets, the leading ones standing for the sign: the
// octets sent are its last ones.
bool sameContainer(int type, const QByteArray &sent, const QByteArray &returned)
{
    if (type == 4 || type == 11)
        return sent == returned;
    if (sent.size() > returned.size())
        return false;
    const QByteArray lead = returned.left(returned.size() - sent.size());
    const char fill = !sent.isEmpty() && (quint8(sent.at(0)) & 0x80) ? char(0xFF) : '\0';
    return returned.endsWith(sent) && lead.count(fill) == lead.size();
}

// A text with its zero characters taken out and blanks trimmed at both ends.
QByteArray comparable(QByteArray octets)
{
    octets.replace('\0', QByteArray());
    return octets.trimmed();
}

// What the station returned at binding `i` for a parameter of type code `type`, as the event
// rows give a value; a text in the station type's `codec`.
QString returnedText(ProSNMP &reply, int type, int i, QTextCodec *codec)
{
    QVariant v;
    switch (type) {
    case 1: case 64: case 66: case 6: case 7: case 8: case 9: case 15:
        v = QVariant::fromValue<qulonglong>(replyNumber(reply, type, i));
        break;
    case 13: case 17: case 18: case 19: case 20: case 21:
        v = QVariant::fromValue<qulonglong>(VarbindValue::replyBits(reply, type, i));
        break;
    case 14:
        // Digits, as the write sends them.
        return QString::fromLatin1(reply.Get_TimeTicks_Raw_T14(i));
    case 2:
        v = reply.Get_Real_T2(i);
        break;
    case 3:
        v = codec->toUnicode(comparable(LegacyText::encode(reply.Get_Text_T3(i))));
        break;
    case 5: {
        const quint32 a = reply.Get_IpAddress_T5(i);
        return QStringLiteral("%1.%2.%3.%4")
            .arg(a >> 24).arg((a >> 16) & 0xFF).arg((a >> 8) & 0xFF).arg(a & 0xFF);
    }
    case 10:
        v = reply.Get_Oid_T10(i);
        break;
    case 12:
        v = reply.Get_Octets_T12(i);
        break;
    case 4: case 11: case 33: case 34: case 35: case 36: case 37: case 38:
        v = VarbindValue::replyOctets(reply, type, i);
        break;
    default:
        break;
    }
    return VarbindValue::loggedText(type, v);
}

} // namespace

void MainWindow::Apply_Response_Values(ProSNMP *reply)
{
    if (!reply)
        return;
    if (ConfWriteMode)
        confirmWrite(*reply);
    else
        applyRead(*reply);
}

void MainWindow::storeReplyValue(ProSNMP &reply, int i, int j, bool minimumTest)
{
    OIDPrototipe &p = ConfParams[j];
    const quint64 key = ConfKeys.at(j);
    const int type = p.Get_Type();
    const auto corrected = [&](qint32 v) {
        if (minimumTest && !(hasAttribute(p, ParamRows::Minimum) &&
                             ParamRows::number(attribute(p, ParamRows::Minimum)) >= 0))
            return v;
        return signCorrected(v);
    };
    switch (type) {
    case 1:
    case 64:
        ConfValues.insert(key, corrected(reply.Get_Int_T1(i)));
        return;
    case 66:
        ConfValues.insert(key, corrected(qint32(quint32(quint64(reply.Get_Int64_T66(i))))));
        return;
    case 6:
    case 7:
    case 8:
    case 9:
    case 15:
        ConfValues.insert(key, kindValue(numberKind(type), replyNumber(reply, type, i)));
        return;
    case 5:
        ConfValues.insert(key, reply.Get_IpAddress_T5(i));
        return;
    case 2:
        ConfValues.insert(key, reply.Get_Real_T2(i));
        return;
    case 3:
        ConfValues.insert(key, reply.Get_Text_T3(i));
        return;
    case 10:
        ConfValues.insert(key, reply.Get_Oid_T10(i));
        return;
    case 12:
        ConfValues.insert(key, reply.Get_Octets_T12(i));
        return;
    case 4:
    case 11:
    case 33: case 34: case 35: case 36: case 37: case 38: {
        QByteArray octets = VarbindValue::replyOctets(reply, type, i);
        Decode_Container_Value(octets, p, qint64(key), 0);
        return;
    }
    case 13: case 14: case 17: case 18: case 19: case 20: case 21: {
        const QList<qint64> keys = ParamRows::Row::parameter(p).valueKeys();
        if (keys.isEmpty())
            return;
        // Type 14 carries digits the boxes do not read: every bit counts as clear.
        const quint32 v = quint32(VarbindValue::replyBits(reply, type, i));
        for (int b = 0; b < keys.size(); ++b) {
            const bool set = (quint32(quint64(keys.at(b))) & v) != 0;
            ConfValues.insert(ParamRows::bitKey(key, b), p.Get_Flag() != 0 ? set : !set);
        }
        return;
    }
    default:
        return;
    }
}

void MainWindow::applyRead(ProSNMP &reply)
{
    const QHash<QString, int> byOid = firstByOid(ConfParams);
    const int unread = ConfUnread.size();
    for (int i = 0; i < reply.Get_Count(); ++i) {
        const QString oid = reply.Get_Oid(i);
        if (reply.Is_Wrong_Type(i)) {
            if (reply.Get_Error_Status() == 0) {
                if (ConfTimer)
                    ConfTimer->stop();
                QMessageBox::information(this, QStringLiteral("Ошибка"),
                                         QStringLiteral("Несовпадение типов в параметре ") + oid,
                                         QMessageBox::Ok, QMessageBox::NoButton);
                if (ConfTimer)
                    ConfTimer->start(m_settings.answerTimeoutMs);
            }
            if (ConfParams.isEmpty())
                return;
            if (byOid.contains(oid))
                ConfUnread.removeOne(oid);
            continue;
        }
        if (ConfParams.isEmpty())
            return;
        const int j = byOid.value(oid, -1);
        if (j < 0)
            continue;
        ConfUnread.removeOne(oid);
        storeReplyValue(reply, i, j, true);
        const OIDPrototipe &p = ConfParams.at(j);
        const quint64 key = ConfKeys.at(j);

        // Translation: the source's value gives the first target of its tag a value.
        const NumberKind kind = numberKind(p.Get_Type());
        const QStringList translation = attributeFields(p, Translation);
        if (kind != NumberKind::None && translation.size() >= 3 &&
            translation.at(0) == QLatin1String("0")) {
            const quint64 v = replyNumber(reply, p.Get_Type(), i);
            for (int f = 2; f < translation.size(); ++f) {
                const QStringList pair = translation.at(f).split(QLatin1Char('='));
                if (kindNumber(kind, pair.value(0)) != v)
                    continue;
                for (int m = 0; m < ConfParams.size(); ++m) {
                    const QStringList target = attributeFields(ConfParams.at(m), Translation);
                    if (target.value(0) == QLatin1String("1") &&
                        target.value(1) == translation.at(1)) {
                        ConfValues.insert(ConfKeys.at(m), kindValue(kind, kindNumber(kind, pair.value(1))));
                        break;
                    }
                }
                break;
            }
        }

        // Link: every slave of a master takes the master's value.
        const QStringList link = attributeFields(p, Link);
        if (link.size() >= 2 && link.at(0) == QLatin1String("1")) {
            if (!ConfValues.contains(key))
                ConfValues.insert(key, QVariant());
            const QVariant value = ConfValues.value(key);
            for (int m = 0; m < ConfParams.size(); ++m) {
                if (isSlaveOf(ConfParams.at(m), oid))
                    ConfValues.insert(ConfKeys.at(m), value);
            }
        }
    }
    // A reply that answers none of the OIDs still unread leaves the read where it was: asked
    // for the same OIDs again, such a station would be asked without end. The engine takes it
    // as unanswered and asks the operator.
    ConfAnswered = ConfUnread.isEmpty() || ConfUnread.size() < unread;
    emit TimerEvenReadMessage();
}

void MainWindow::confirmWrite(ProSNMP &reply)
{
    const QHash<QString, int> byOid = firstByOid(ConfParams);
    // The name a SetRequest entry is found by: a slave's is its master's OID.
    QStringList names;
    for (int index : qAsConst(ConfWriteIndexes)) {
        const OIDPrototipe &p = ConfParams.at(index);
        const QStringList link = attributeFields(p, Link);
        names << (!link.isEmpty() && link.at(0) == QLatin1String("0") ? link.value(1) : p.Get_OID());
    }
    QVector<bool> reached(ConfWriteIndexes.size(), false);
    // Parameters this reply has confirmed keep the value they were confirmed with: the walks
    // of later bindings would put the station's number back over a translated form value.
    QSet<int> confirmed;
    QStringList conflicts;
    // The parameters not set, each with why, for the event rows.
    QVector<QPair<int, QString>> notSetRows;
    QTextCodec *codec = stationCodec();

    // Where each binding's value goes along the links (binding, parameter), and the link fields
    // found repeated on the way, in the order the walk meets them.
    struct
    {
        QVector<QPair<int, int>> stores;
        QStringList repeated;
    } walk;
    for (int k = 0; k < reply.Get_Count(); ++k) {
        // A binding without a value of the parameter's syntax has nothing to copy: its getter's
        // zero would stand in the form as the station's value.
        if (!reply.Holds_Value(k))
            continue;
        QStringList visited{reply.Get_Oid(k)};
        for (int m = 0; m < visited.size(); ++m) {
            const int j = byOid.value(visited.at(m), -1);
            if (j < 0)
                continue;
            const QStringList link = attributeFields(ConfParams.at(j), Link);
            if (link.size() >= 2 && link.at(0) != QLatin1String("0")) {
                for (int f = 1; f < link.size(); ++f) {
                    if (visited.contains(link.at(f)))
                        walk.repeated << link.at(f);
                    else
                        visited << link.at(f);
                }
            }
            walk.stores.append({k, j});
        }
    }
    int lastWalk = -1;
    for (int i = 0; i < reply.Get_Count(); ++i) {
        if (reply.Holds_Value(i))
            lastWalk = i;
    }

    // Entry `e` (none when negative) was answered and not set, for `reason`.
    const auto notSet = [&](int e, const QString &reason) {
        if (e < 0)
            return false;
        reached[e] = true;
        ConfIndex = ConfWriteIndexes.at(e);
        ConfKey = quint64(ConfWriteKeys.at(e));
        noteNotSet({ConfIndex}, reason, RefusedWrite);
        return true;
    };

    for (int i = 0; i < reply.Get_Count(); ++i) {
        const QString oid = reply.Get_Oid(i);
        const int e = names.indexOf(oid);
        if (reply.Is_Wrong_Type(i)) {
            if (ConfTimer)
                ConfTimer->stop();
            QMessageBox::information(this, QStringLiteral("Ошибка"),
                                     QStringLiteral("Несовпадение типов в параметре ") + oid,
                                     QMessageBox::Ok, QMessageBox::NoButton);
            if (ConfTimer)
                ConfTimer->start(m_settings.answerTimeoutMs);
            // The marks cleared are those of the parameter this binding answers, not of
            // whichever the exchange was at before.
            notSet(e, QStringLiteral("несовпадение типов"));
            Clear_Write_Marks();
            continue;
        }
        // A NULL echo confirms nothing: compared as the getters' zero, a write of 0 or of an
        // empty text would pass as set.
        if (!reply.Holds_Value(i)) {
            if (notSet(e, QStringLiteral("ответ без значения")))
                Clear_Write_Marks();
            continue;
        }

        // The values the station returned, copied along the links from each binding, for every
        // binding of the reply; a link back to an OID already reached is reported each time.
        // The copies of one walk are all overwritten by the next one, so only the last walk
        // stores them.
        for (const QString &field : qAsConst(walk.repeated))
            QMessageBox::warning(this, QStringLiteral("Ошибка зацикливания"),
                                 QStringLiteral("Дубликат параметра: ") + field, QMessageBox::Ok,
                                 QMessageBox::NoButton);
        if (i == lastWalk) {
            for (const auto &store : qAsConst(walk.stores)) {
                if (!confirmed.contains(store.second))
                    storeReplyValue(reply, store.first, store.second, false);
            }
        }

        if (e < 0)
            continue;
        reached[e] = true;
        ConfIndex = ConfWriteIndexes.at(e);
        ConfKey = quint64(ConfWriteKeys.at(e));
        const OIDPrototipe &p = ConfParams.at(ConfIndex);
        const int type = p.Get_Type();
        const SentValue sent = ConfSent.value(e);
        const quint64 s = sent.sent.toULongLong();
        bool passed = false;
        QVariant stored;
        bool containerStored = false;
        bool bitsStored = false;
        switch (type) {
        case 1:
        case 64:
        case 66: {
            const qint32 v = type == 66 ? qint32(quint32(quint64(reply.Get_Int64_T66(i))))
                                        : reply.Get_Int_T1(i);
            const qint32 want = qint32(quint32(s));
            passed = v == want || signCorrected(v) == want;
            stored = qint32(quint32(sent.form.toULongLong()));
            break;
        }
        case 6:
        case 7:
        case 8:
            passed = quint32(replyNumber(reply, type, i)) == quint32(s);
            stored = quint32(sent.form.toULongLong());
            break;
        case 9: {
            const quint64 v = reply.Get_TimeTicks_T9(i);
            passed = (v >> 32) == 0 && quint32(v) == quint32(s);
            stored = quint32(sent.form.toULongLong());
            break;
        }
        case 15:
            passed = reply.Get_Counter64_T15(i) == s;
            stored = QVariant::fromValue<qulonglong>(sent.form.toULongLong());
            break;
        case 2:
            passed = reply.Get_Real_T2(i) == sent.sent.toDouble();
            stored = sent.sent.toDouble();
            break;
        case 5: {
            const quint32 want = VarbindValue::addressNumber(sent.sent.toString());
            passed = reply.Get_IpAddress_T5(i) == want;
            stored = want;
            break;
        }
        case 3: {
            // Compared as the octets the station holds, in the type's codec.
            const QByteArray want = codec->fromUnicode(sent.sent.toString());
            passed = comparable(LegacyText::encode(reply.Get_Text_T3(i))) == comparable(want);
            stored = LegacyText::decode(comparable(want));
            break;
        }
        case 10:
            passed = reply.Get_Oid_T10(i) == sent.sent.toString();
            stored = sent.sent.toString();
            break;
        case 12: {
            const QByteArray want = VarbindValue::macOctets(sent.sent.toString());
            passed = reply.Get_Octets_T12(i) == want;
            stored = want;
            break;
        }
        case 4:
        case 11:
        case 33: case 34: case 35: case 36: case 37: case 38: {
            // Every octet counts, zeros included, as every octet was sent.
            const QByteArray want = sent.sent.toByteArray();
            passed = sameContainer(type, want, VarbindValue::replyOctets(reply, type, i));
            containerStored = passed;
            break;
        }
        case 13: case 17: case 18: case 19:
            passed = quint32(VarbindValue::replyBits(reply, type, i)) == quint32(s);
            bitsStored = passed;
            break;
        case 20:
        case 21: {
            const quint64 v = VarbindValue::replyBits(reply, type, i);
            passed = (v >> 32) == 0 && quint32(v) == quint32(s);
            bitsStored = passed;
            break;
        }
        case 14:
            passed = reply.Get_TimeTicks_Raw_T14(i) == QByteArray::number(s);
            bitsStored = passed;
            break;
        default:
            break;
        }

        if (!passed) {
            conflicts << attribute(p, ParamRows::Name);
            notSetRows.append({ConfIndex, QStringLiteral("станция вернула ") +
                                              returnedText(reply, type, i, codec)});
            if (ConfTimer)
                ConfTimer->stop();
            continue;
        }
        if (containerStored) {
            QByteArray octets = sent.sent.toByteArray();
            Decode_Container_Value(octets, ConfParams[ConfIndex], qint64(ConfKey), 0);
        } else if (bitsStored) {
            const QList<qint64> keys = ParamRows::Row::parameter(p).valueKeys();
            const quint32 v = type == 14 ? 0 : quint32(s);
            for (int b = 0; b < keys.size(); ++b) {
                const bool set = (quint32(quint64(keys.at(b))) & v) != 0;
                ConfValues.insert(ParamRows::bitKey(ConfKey, b), p.Get_Flag() != 0 ? set : !set);
            }
        } else {
            ConfValues.insert(ConfKey, stored);
        }
        ConfSent.remove(e);
        confirmed.insert(ConfIndex);

        const QStringList link = attributeFields(p, Link);
        if (link.size() >= 2 && link.at(0) == QLatin1String("1")) {
            const QVariant value = ConfValues.value(ConfKey);
            for (int m = 0; m < ConfParams.size(); ++m) {
                if (!isSlaveOf(ConfParams.at(m), p.Get_OID()))
                    continue;
                ConfValues.insert(ConfKeys.at(m), value);
                if (QLabel *mark = ConfMarkLabels.value(ConfKeys.at(m)))
                    mark->setText(ParamRows::NoMark);
            }
        }
        if (QLabel *mark = ConfMarkLabels.value(ConfKey))
            mark->setText(ParamRows::NoMark);
        ConfAnswered = true;
    }

    // An entry that no binding of the reply carries, and that no master's confirmation cleared,
    // was not set: written again at once, it could be resent without end.
    for (int e = 0; e < reached.size(); ++e) {
        if (reached.at(e))
            continue;
        QLabel *mark = ConfMarkLabels.value(quint64(ConfWriteKeys.value(e)));
        if (mark && mark->text() == ParamRows::ChangeMark) {
            conflicts << attribute(ConfParams.at(ConfWriteIndexes.at(e)), ParamRows::Name);
            notSetRows.append({ConfWriteIndexes.at(e), QStringLiteral("нет в ответе")});
            if (ConfTimer)
                ConfTimer->stop();
        }
    }

    if (!conflicts.isEmpty()) {
        // Logged as refused writes are: a write the station answered with another value is no
        // setting, whatever the row of what was sent says.
        for (const auto &row : qAsConst(notSetRows))
            noteNotSet({row.first}, row.second, RefusedWrite);
        QWidget *parent = ConfDialog ? ConfDialog.data() : static_cast<QWidget *>(this);
        QMessageBox::warning(parent, QStringLiteral("Установка параметров"),
                             QStringLiteral("Следующие параметры не установлены, т.к. содержат "
                                            "конфликты:\n") +
                                 conflicts.join(QLatin1Char('\n')),
                             QMessageBox::Ok, QMessageBox::NoButton);
        // The series has stopped: a later skip has no request of this series to give up.
        ConfWriteIndexes.clear();
        ConfWriteKeys.clear();
        return;
    }
    if (!ConfAnswered)
        ConfSkipAll = false;
    ConfWriteMode = true;
    ConfButtonWrite = false;
    ConfAttemptCount = 0;
    ConfAnswered = false;
    emit TimerEvenReadMessage();
    Apply_Values_To_Form(ConfValues, false);
}

void MainWindow::PushBtnControl_clicked()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button || !ConfButtons.contains(button))
        return;
    sendButtonCommand(ConfButtons.value(button));
}

void MainWindow::sendButtonCommand(const QString &command)
{
    const QStringList fields = command.split(QStringLiteral("::"));
    const QString oid = fields.value(0);
    if (oid.isEmpty())
        return;
    ProSNMP message;
    message.Clear_Values();
    message.Set_Int_T1(0, qint32(ParamRows::number(fields.value(1))));
    message.Add_Oid(oid);
    message.Increment_Count();
    ConfWriteMode = false;
    nextRequestId();
    ConfButtonWrite = true;
    ConfButtonCommand = command;
    sendToStation(
        message.Build_Set_Request(SnmpCommunity::read(m_settings.group), ConfRequestId, 1));
}
