#include "MainWindow.h"

#include "FormKeys.h"
#include "QDigitLineWithConst.h"
#include "QDigitScroll.h"

#include "ConfAttributes.h"
#include "params/ParamRows.h"
#include "params/VarbindValue.h"
#include "snmp/ProSNMP.h"
#include "snmp/SnmpCommunity.h"
#include "widgets/ExchangeQuestion.h"
#include "widgets/QDigitLine.h"

#include <QCheckBox>
#include <QDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>
#include <QUdpSocket>

namespace {

const QString NoAnswer = QStringLiteral("нет ответа");
constexpr uint WriteEvent = 0x206;
constexpr int LogChunk = 510;

using ConfAttribute::BitMask, ConfAttribute::Link, ConfAttribute::Translation,
    ConfAttribute::Forced, ConfAttribute::CheckBoxValues, ConfAttribute::attribute,
    ConfAttribute::hasAttribute;

// The number an integer row's editor shows.
quint64 integerRead(QWidget *w, const OIDPrototipe &p)
{
    const ParamRows::Row row = ParamRows::Row::parameter(p);
    if (auto *check = qobject_cast<QCheckBox *>(w)) {
        const QString values = attribute(p, CheckBoxValues);
        if (values.isEmpty())
            return 0;
        return quint64(ParamRows::number(ParamRows::fields(values).value(check->isChecked() ? 0 : 1)));
    }
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        const QList<qint64> keys = row.valueKeys();
        const int i = row.valueTexts().indexOf(combo->currentText());
        return i < 0 ? 0 : quint64(keys.at(i));
    }
    if (auto *digits = qobject_cast<QDigitLine *>(w))
        return quint64(digits->Get_Value());
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return quint64(ParamRows::number(edit->text()));
    return 0;
}

} // namespace

quint16 MainWindow::nextRequestId()
{
    // Request ids skip 0, so a reply that carries none is never taken for one.
    if (++ConfRequestId == 0)
        ConfRequestId = 1;
    return ConfRequestId;
}

int MainWindow::Error_Message_Dialog(QWidget *parent, QString title, QString text,
                                     QString informative)
{
    return ExchangeQuestion::ask(parent, title, text, informative);
}

void MainWindow::sendToStation(const QByteArray &datagram)
{
    const QHostAddress station(ConfAddress);
    if (ConfSocket && m_socketBound && !station.isNull())
        ConfSocket->writeDatagram(datagram, station, ConfPort);
}

void MainWindow::ConfTimerEvent()
{
    if (ConfTimer)
        ConfTimer->stop();
    if (ConfWriteMode)
        writeStep();
    else
        readStep();
}

void MainWindow::writeStep()
{
    // W1: the attempts.
    if (!ConfAnswered) {
        if (ConfAttemptCount != 0 && m_logger) {
            // Named, so that the log tells which values the station may not hold.
            QString unanswered;
            for (int i : qAsConst(ConfWriteIndexes))
                unanswered += sentText(i);
            m_logger->Write_Event(2, ConfAddress, WriteEvent, 1,
                                  (QStringLiteral("Нет ответа на установку ") + unanswered)
                                      .left(LogChunk));
        }
        if (++ConfAttemptCount > int(m_settings.attempts)) {
            ConfAttemptCount = 0;
            if (ConfSkipAll) {
                dropWrite(NoAnswer, 1);
            } else {
                const int answer = Error_Message_Dialog(
                    this, QStringLiteral("Ошибка установки параметров"),
                    QStringLiteral("Устройство не отвечает на запрос"), QString());
                if (answer == ExchangeQuestion::Abort) {
                    ConfSkipAll = false;
                    ConfWriteMode = false;
                    return;
                }
                if (answer == ExchangeQuestion::Skip) {
                    ConfAttemptCount = 0;
                    dropWrite(NoAnswer, 1);
                } else if (answer == ExchangeQuestion::SkipAll) {
                    ConfSkipAll = true;
                    dropWrite(NoAnswer, 1);
                }
            }
        }
    }

    // W2: what is marked, and forced values that differ from the value held.
    ConfWriteIndexes.clear();
    ConfWriteKeys.clear();
    for (auto it = ConfMarkLabels.cbegin(); it != ConfMarkLabels.cend(); ++it) {
        const int i = ConfKeys.indexOf(it.key());
        if (i < 0)
            continue;
        bool write = it.value()->text() == ParamRows::ChangeMark;
        if (!write && hasAttribute(ConfParams.at(i), Forced))
            write = ConfValues.value(it.key()).toString() != attribute(ConfParams.at(i), Forced);
        if (!write)
            continue;
        QWidget *w = ConfWidgets.value(it.key());
        if (w && w->isEnabled()) {
            ConfWriteIndexes << i;
            ConfWriteKeys << qint64(it.key());
        } else {
            it.value()->setText(ParamRows::NoMark);
        }
    }

    // W3: nothing left to write. The series is told as done only when every parameter it gave
    // up on was set after all.
    if (ConfWriteIndexes.isEmpty()) {
        Apply_Values_To_Form(ConfValues, true);
        const QStringList notSet = ConfNotSet;
        ConfNotSet.clear();
        ConfWriteMode = false;
        ConfButtonWrite = false;
        const bool sentAny = ConfSeriesSent;
        ConfSeriesSent = false;
        if (notSet.isEmpty() && !sentAny)
            QMessageBox::information(this, QStringLiteral("Применение изменений"),
                                     QStringLiteral("Параметры не изменены: на станцию ничего "
                                                    "не отправлено"),
                                     QMessageBox::Ok);
        else if (notSet.isEmpty())
            QMessageBox::information(this, QStringLiteral("Применение изменений"),
                                     QStringLiteral("Все параметры установлены"), QMessageBox::Ok);
        else
            QMessageBox::warning(this, QStringLiteral("Применение изменений"),
                                 QStringLiteral("Следующие параметры не установлены:\n") +
                                     notSet.join(QLatin1Char('\n')),
                                 QMessageBox::Ok);
        return;
    }

    // W4: the log of what is written, in chunks. Each parameter's text is kept with its value,
    // so that the rows of what becomes of the write name what was sent.
    QString chunk;
    QStringList texts;
    for (int i : qAsConst(ConfWriteIndexes)) {
        const QString text = Widget_Value_Text(ConfParams.at(i).Get_OID());
        texts << text;
        if (chunk.size() + text.size() > LogChunk) {
            if (m_logger)
                m_logger->Write_Event(2, ConfAddress, WriteEvent, 2, chunk);
            chunk.clear();
        }
        chunk += text;
    }
    if (m_logger)
        m_logger->Write_Event(2, ConfAddress, WriteEvent, 2, chunk);

    // W5, W6: the SetRequest.
    ConfSent.clear();
    ProSNMP message;
    message.Clear_Values();
    QVector<int> indexes;
    QVector<qint64> keys;
    int n = 0;
    for (int position = 0; position < ConfWriteIndexes.size(); ++position) {
        const int i = ConfWriteIndexes.at(position);
        const quint64 key = quint64(ConfWriteKeys.at(position));
        OIDPrototipe &p = ConfParams[i];
        SentValue sent;
        if (!writtenValue(p, key, sent))
            return; // a type the configurator does not write: nothing is sent
        sent.text = texts.value(position);
        VarbindValue::Options options;
        options.codec = stationCodec();
        options.textLength = int(ParamRows::number(attribute(p, ParamRows::Maximum)));
        VarbindValue::put(message, n, p.Get_Type(), sent.sent, options);

        const QStringList link = ParamRows::fields(attribute(p, Link));
        if (hasAttribute(p, Link) && link.value(0) == QLatin1String("0")) {
            for (int b = 0; b < ConfParams.size(); ++b) {
                if (ConfParams.at(b).Get_OID() == link.value(1)) {
                    ConfIndex = b;
                    ConfKey = ConfKeys.at(b);
                    break;
                }
            }
        }

        bool duplicate = false;
        for (int v = 0; v < n && !duplicate; ++v)
            duplicate = message.Get_Oid(v) == p.Get_OID();
        if (duplicate) {
            VarbindValue::remove(message, n, p.Get_Type());
            continue;
        }
        message.Add_Oid(p.Get_OID());
        message.Increment_Count();
        ConfSent.insert(n, sent);
        indexes << i;
        keys << qint64(key);
        ++n;
    }
    // W7 to W9.
    ConfWriteIndexes = indexes;
    ConfWriteKeys = keys;
    ConfWriteMode = true;
    ConfButtonWrite = false;
    ConfAnswered = false;
    nextRequestId();
    ConfSeriesSent = true;
    sendToStation(message.Build_Set_Request(SnmpCommunity::read(m_settings.group), ConfRequestId, 1));
    if (ConfTimer)
        ConfTimer->start(m_settings.answerTimeoutMs);
}

void MainWindow::dropWrite(const QString &reason, quint64 eventValue)
{
    // Every parameter of the request given up, not only the one the exchange was last at: a
    // parameter left marked would go out again in the next pass, to a station that does not
    // answer or refuses it, without end.
    const QVector<int> indexes = ConfWriteIndexes;
    const QVector<qint64> keys = ConfWriteKeys;
    noteNotSet(indexes, reason, eventValue);
    for (int e = 0; e < indexes.size() && e < keys.size(); ++e) {
        ConfIndex = indexes.at(e);
        ConfKey = quint64(keys.at(e));
        Clear_Write_Marks();
    }
    if (indexes.isEmpty())
        Clear_Write_Marks();
}

void MainWindow::noteNotSet(const QVector<int> &indexes, const QString &reason,
                            quint64 eventValue)
{
    const QString head = QStringLiteral("Не установлено (") + reason + QStringLiteral("): ");
    QString chunk;
    for (int i : indexes) {
        if (i < 0 || i >= ConfParams.size())
            continue;
        const OIDPrototipe &p = ConfParams.at(i);
        ConfNotSet << attribute(p, ParamRows::Name) + QStringLiteral(" (") + reason +
                          QLatin1Char(')');
        const QString text = sentText(i);
        if (!chunk.isEmpty() && head.size() + chunk.size() + text.size() > LogChunk) {
            if (m_logger)
                m_logger->Write_Event(2, ConfAddress, WriteEvent, eventValue, head + chunk);
            chunk.clear();
        }
        chunk += text;
    }
    if (!chunk.isEmpty() && m_logger)
        m_logger->Write_Event(2, ConfAddress, WriteEvent, eventValue,
                              (head + chunk).left(LogChunk));
}

QString MainWindow::sentText(int index)
{
    for (int e = 0; e < ConfWriteIndexes.size(); ++e) {
        if (ConfWriteIndexes.at(e) == index && ConfSent.contains(e))
            return ConfSent.value(e).text;
    }
    return Widget_Value_Text(ConfParams.value(index).Get_OID());
}

bool MainWindow::bitsWritten(const OIDPrototipe &param)
{
    return attribute(param, BitMask) == QLatin1String("mask");
}

bool MainWindow::writtenValue(OIDPrototipe &p, quint64 key, SentValue &sent)
{
    const int type = p.Get_Type();
    if (VarbindValue::outcomeOf(type, VarbindValue::Program::Configurator) ==
        VarbindValue::Outcome::Stop)
        return false;
    QWidget *w = ConfWidgets.value(key);
    const bool forced = hasAttribute(p, Forced);
    const QString forcedText = attribute(p, Forced);
    const auto number = [](quint64 v) { return QVariant::fromValue<qulonglong>(v); };

    if (ParamRows::isChoiceNumber(type) || type == 64 || type == 66) {
        quint64 v = 0;
        if (type == 64)
            v = qobject_cast<QDigitScroll *>(w)
                    ? quint64(qint64(qobject_cast<QDigitScroll *>(w)->Get_Value()))
                    : 0;
        else if (type == 66)
            v = qobject_cast<QDigitLineWithConst *>(w)
                    ? quint64(qobject_cast<QDigitLineWithConst *>(w)->Get_Value())
                    : 0;
        else
            v = integerRead(w, p);
        if (forced)
            v = quint64(ParamRows::number(forcedText));
        if (QListWidgetItem *item = ConfGroupItems.value(p.Get_OID())) {
            if (item->checkState() == Qt::Unchecked)
                v = 0;
        }
        // The width of the type's kind.
        if (type == 1 || type == 64 || type == 66)
            v = quint64(qint64(qint32(quint32(v))));
        else if (type == 6 || type == 7 || type == 8)
            v = quint32(v);
        sent.form = number(v);
        const QStringList translation = ParamRows::fields(attribute(p, Translation));
        if (hasAttribute(p, Translation) && translation.value(0) == QLatin1String("1")) {
            for (int f = 2; f < translation.size(); ++f) {
                const QStringList pair = translation.at(f).split(QLatin1Char('='));
                if (quint64(ParamRows::number(pair.value(0))) == v) {
                    v = quint64(ParamRows::number(pair.value(1)));
                    break;
                }
            }
        }
        sent.sent = number(v);
        return true;
    }
    if (ParamRows::isBitGroup(type)) {
        quint64 v = 0;
        if (bitsWritten(p)) {
            const ParamRows::Row row = ParamRows::Row::parameter(p);
            const QList<qint64> values = row.valueKeys();
            quint64 checked = 0;
            quint64 all = 0;
            for (int m = 0; m < values.size(); ++m) {
                all |= quint64(values.at(m));
                auto *box = qobject_cast<QCheckBox *>(ConfWidgets.value(ParamRows::bitKey(key, m)));
                if (box && box->isChecked())
                    checked |= quint64(values.at(m));
            }
            // Boxes of a flag-0 parameter show the bits clear at the station.
            v = VarbindValue::bitSetWritten(checked, p.Get_Flag(), all);
        }
        if (forced)
            v = ParamRows::unsignedNumber(forcedText);
        sent.sent = sent.form = number(v);
        return true;
    }
    auto *edit = qobject_cast<QLineEdit *>(w);
    const QString text = forced ? forcedText : (edit ? edit->text() : QString());
    switch (type) {
    case 2: {
        auto *spin = qobject_cast<QDoubleSpinBox *>(w);
        sent.sent = forced ? forcedText.toDouble() : (spin ? spin->value() : 0.0);
        break;
    }
    case 3:
        sent.sent = forced ? forcedText.trimmed() : text;
        break;
    case 5:
    case 10:
    case 12:
        sent.sent = text;
        break;
    case 4:
    case 11:
    case 33: case 34: case 35: case 36: case 37: case 38: {
        QByteArray octets;
        int bit = 0;
        Encode_Container_Value(&octets, p, qint64(key), 0, &bit);
        sent.sent = octets;
        break;
    }
    default: // 0: the OID goes out with a NULL value
        break;
    }
    sent.form = sent.sent;
    return true;
}

void MainWindow::readStep()
{
    if (ConfAnswered) {
        if (ConfUnread.isEmpty()) {
            endRead(false);
            return;
        }
        if (ConfProgress && ConfReadTotal > 0)
            ConfProgress->setValue((ConfReadTotal - ConfUnread.size()) * 100 / ConfReadTotal);
        if (!ConfPageGroups.isEmpty())
            sendReadRequest();
        return;
    }
    if (!ConfSkipAll) {
        // The question names the first parameter still unread.
        QString name;
        const QString first = ConfUnread.value(0);
        for (const OIDPrototipe &p : qAsConst(ConfParams)) {
            if (p.Get_OID() == first) {
                name = attribute(p, ParamRows::Name);
                break;
            }
        }
        QWidget *parent = ConfDialog ? ConfDialog.data() : static_cast<QWidget *>(this);
        const int answer = Error_Message_Dialog(
            parent, QStringLiteral("Ошибка snmp сообщения"),
            QStringLiteral("Нет ответа запрос параметра '") + name + QLatin1Char('\''), QString());
        if (answer == ExchangeQuestion::Abort) {
            if (!ConfWriteMode)
                endRead(true);
            return;
        }
        if (answer == ExchangeQuestion::Retry) {
            if (!ConfWriteMode && !ConfAnswered)
                sendReadRequest();
            return;
        }
        if (answer == ExchangeQuestion::SkipAll)
            ConfSkipAll = true;
        if (ConfWriteMode || ConfAnswered)
            return; // a reply or a write came while the question was open
    }
    // Skipped: the OIDs of the unanswered request are given up and the read goes on.
    ConfUnread = ConfUnread.mid(ProSNMP::MaxRequestOids);
    ConfAnswered = true;
    readStep();
}

void MainWindow::sendReadRequest()
{
    nextRequestId();
    ConfAnswered = false;
    if (ConfSocket) {
        ConfSocket->disconnect();
        connect(ConfSocket, &QUdpSocket::readyRead, this, &MainWindow::myslotReadyRead);
    }
    sendToStation(ProSNMP::Build_Get_Request_List(ConfUnread, SnmpCommunity::read(m_settings.group),
                                                  ConfRequestId, 1));
    if (ConfTimer)
        ConfTimer->start(m_settings.answerTimeoutMs);
}

void MainWindow::endRead(bool clearSkipAll)
{
    Apply_Values_To_Form(ConfValues, true);
    if (clearSkipAll)
        ConfSkipAll = false;
    if (ConfProgress)
        ConfProgress->close();
}
