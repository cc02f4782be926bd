#include "MainWindow.h"

#include "map/QRVSMap.h"
#include "params/ContainerLayout.h"
#include "params/ParamRows.h"
#include "params/VarbindValue.h"
#include "platform/LegacyText.h"
#include "snmp/ProSNMP.h"
#include "widgets/QDigitLine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

#include <functional>

using ContainerLayout::Kind;
using ParamRows::Row;

namespace {

// The title of the window's error question (asked by the station socket's reader).
const QString kQuestionTitle = QStringLiteral("Ошибка snmp сообщения");

// Watches what the window's exchange cannot see from its own code: the deferred deletion of a
// station socket it still waits on (held back), and the window's error question appearing.
class MenuFormWatch : public QObject
{
public:
    MenuFormWatch(std::function<bool(QObject *)> keepSocket,
                  std::function<void(QMessageBox *)> questionShown, QObject *parent)
        : QObject(parent), m_keepSocket(std::move(keepSocket)),
          m_questionShown(std::move(questionShown))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::DeferredDelete:
            return m_keepSocket(watched);
        case QEvent::ChildAdded: {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (watched == parent() && child && child->isWidgetType())
                child->installEventFilter(this);
            break;
        }
        case QEvent::Show:
            if (watched != parent()) {
                watched->removeEventFilter(this);
                auto *box = qobject_cast<QMessageBox *>(watched);
                if (box && box->windowTitle() == kQuestionTitle)
                    m_questionShown(box);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::function<bool(QObject *)> m_keepSocket;
    std::function<void(QMessageBox *)> m_questionShown;
};

// The value key whose text a choice shows; 0 when no value text is shown.
quint64 choiceKey(const QComboBox *combo, const Row &row)
{
    const int i = row.valueTexts().indexOf(combo->currentText());
    const QList<qint64> keys = row.valueKeys();
    return i >= 0 && i < keys.size() ? quint64(keys.at(i)) : 0;
}



// One entry per box of a bit group: whether the box shows checked for `value` (a set bit with
// flag 1, a clear one with flag 0).
void putBits(QMap<quint64, QVariant> &values, const Row &row, quint8 flag, quint64 key,
             quint64 value)
{
    const QList<qint64> keys = row.valueKeys();
    for (int j = 0; j < keys.size(); ++j)
        values.insert(ParamRows::bitKey(key, j), ((quint64(keys.at(j)) & value) != 0) == (flag != 0));
}

// An element's value in the form the window's display reads for a top-level value of its kind:
// texts as the suite's 8-bit text, bit groups as one entry per box.
void putElement(QMap<quint64, QVariant> &values, const Row &row, quint8 flag, quint64 key,
                const QVariant &value)
{
    if (!value.isValid())
        return;
    switch (ContainerLayout::kindOf(row.type())) {
    case Kind::Text:
        values.insert(key, LegacyText::decode(value.toByteArray()));
        break;
    case Kind::BitSet:
        putBits(values, row, flag, key, value.toULongLong());
        break;
    default:
        values.insert(key, value);
        break;
    }
}

// The number a choice or number editor shows; `isSigned` reads a plain line's text as signed.
quint64 shownNumber(QWidget *editor, const Row &row, bool isSigned)
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        return choiceKey(combo, row);
    // A number line's text carries its scale: its value is what the station holds.
    if (auto *digits = qobject_cast<QDigitLine *>(editor))
        return quint64(digits->Get_Value());
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        bool ok = false;
        const quint64 v = isSigned ? quint64(line->text().toLongLong(&ok))
                                   : line->text().toULongLong(&ok);
        return ok ? v : 0;
    }
    return 0;
}

} // namespace

// ---- The steps ----

void MainWindow::MenuFormTimer_Event()
{
    if (MenuForm_Timer)
        MenuForm_Timer->stop();
    // A closed window asks nothing; an open box of the window holds the exchange until it is
    // answered (its answer steps it).
    if (MenuForm_Address.isEmpty() || !MenuForm_Prototype || menuFormBoxOpen())
        return;
    // Its station has left the map: nothing more goes to that address, or to whichever station
    // holds it next.
    if (!menuFormStation()) {
        Close_MenuForm_Form();
        return;
    }
    if (MenuForm_Set_Mode)
        menuFormWriteStep();
    else
        menuFormReadStep();
}

void MainWindow::menuFormReadStep()
{
    if (MenuForm_Answered)
        ++MenuForm_Index;
    if (MenuForm_Index < MenuForm_Params.size()) {
        askMenuFormParameter();
        return;
    }

    // The cycle is complete: nothing is outstanding until the next one.
    MenuForm_Request_Id = 0;
    releaseKeptMenuFormSocket();
    Update_MenuForm_Data(&MenuForm_Values, true);
    const int rate = MenuForm_Prototype->Get_Group_Refresh(MenuForm_Group);
    if (rate <= 0 || !MenuForm_Dialog || !MenuForm_Dialog->isVisible())
        return;
    MenuForm_Index = 0;
    MenuForm_Answered = false;
    if (MenuForm_Timer)
        MenuForm_Timer->start(100000000 / rate);
}

void MainWindow::menuFormWriteStep()
{
    // The write outstanding got no answer within the interval: it is sent again, and it is not
    // told as set before the station says so.
    if (m_menuFormWriting) {
        m_menuFormWriting = false;
        reportMenuFormWrite(1, QStringLiteral("нет ответа"));
    }
    bool found = false;
    quint64 key = 0;
    for (auto it = MenuForm_Marks.constBegin(); it != MenuForm_Marks.constEnd(); ++it) {
        if (it.value() && it.value()->text() == ParamRows::ChangeMark) {
            key = it.key();
            found = true;
            break;
        }
    }
    if (!found) {
        MenuForm_Request_Id = 0;
        releaseKeptMenuFormSocket();
        Update_MenuForm_Data(&MenuForm_Values, true);
        MenuForm_Set_Mode = false;
        // Shown without a modal loop: this runs inside the station socket's reader after the
        // last confirmation, and polling goes on under the box. Done only when nothing was given
        // up on the way.
        const QStringList notSet = m_menuFormNotSet;
        m_menuFormNotSet.clear();
        if (notSet.isEmpty())
            m_menuFormDone.showOver(MenuForm_Dialog, QMessageBox::Information,
                                    QStringLiteral("Применение изменений"),
                                    QStringLiteral("Все параметры установлены"));
        else
            m_menuFormDone.showOver(MenuForm_Dialog, QMessageBox::Warning,
                                    QStringLiteral("Применение изменений"),
                                    QStringLiteral("Следующие параметры не установлены:\n") +
                                        notSet.join(QLatin1Char('\n')));
        return;
    }

    int index = MenuForm_Keys.indexOf(key);
    if (index < 0)
        index = 0;
    if (index >= MenuForm_Params.size())
        return;
    const OIDPrototipe p = MenuForm_Params.at(index);

    ProSNMP message;
    message.Clear_Values();
    QVariant reported;
    if (!menuFormWriteValue(index, key, message, reported))
        return; // a type code the window does not write ends the series; the timer stays stopped
    MenuForm_Set_Index = index;
    MenuForm_Set_Key = quint32(key);
    // Told when the station has answered (or not): a write is no setting until then.
    m_menuFormWrittenValue = reported.toString();

    message.Add_Oid(p.Get_OID());
    message.Increment_Count();
    MenuForm_Set_Mode = true;
    MenuForm_Request_Id = takeRequestId();
    if (SNMP_Socket) {
        SNMP_Socket->writeDatagram(message.Build_Set_Request(p.Get_Community(), MenuForm_Request_Id, 1),
                                   QHostAddress(MenuForm_Address), SNMP_Port);
        menuFormRequestSent();
        m_menuFormWriting = true;
    }
    if (MenuForm_Timer)
        MenuForm_Timer->start(MenuForm_Interval);
}

bool MainWindow::menuFormWriteValue(int index, quint64 key, ProSNMP &message, QVariant &reported)
{
    const OIDPrototipe &p = MenuForm_Params.at(index);
    const Row row = Row::parameter(p);
    QWidget *editor = MenuForm_Widgets.value(key);
    auto *line = qobject_cast<QLineEdit *>(editor);
    const QString lineText = line ? line->text() : QString();
    const int type = p.Get_Type();

    VarbindValue::Options options;
    options.program = VarbindValue::Program::ParameterWindow;
    options.codec = ContainerLayout::codecFor(
        MenuForm_Prototype ? MenuForm_Prototype->Get_Codec().toLatin1() : QByteArray());
    options.textLength = int(row.attributeNumber(ParamRows::Maximum));

    SentValues &sent = MenuForm_Sent;
    QVariant value;
    switch (type) {
    case 1:
        sent.integer = qint32(quint32(shownNumber(editor, row, true)));
        value = sent.integer;
        break;
    case 6:
    case 7:
    case 8:
        sent.unsigned32[type] = quint32(shownNumber(editor, row, false));
        value = sent.unsigned32[type];
        break;
    case 9:
    case 15: {
        const quint64 v = shownNumber(editor, row, false);
        if (type == 9)
            sent.timeTicks = quint32(v);
        else
            sent.counter64 = v;
        value = QVariant::fromValue<qulonglong>(v);
        break;
    }
    case 2: {
        auto *spin = qobject_cast<QDoubleSpinBox *>(editor);
        sent.real = spin ? spin->value() : 0.0;
        value = sent.real;
        break;
    }
    case 3:
        sent.text = lineText;
        value = lineText;
        break;
    case 4: {
        QByteArray octets;
        int bit = 0;
        Encoding_HEXSTR(&octets, const_cast<OIDPrototipe *>(&p), key, 0, &bit);
        // Every octet goes out and is confirmed: a zero is an element's value, not an end.
        sent.octetText = LegacyText::decode(octets);
        value = octets;
        break;
    }
    case 11:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38: {
        QByteArray octets;
        int bit = 0;
        Encoding_HEXSTR(&octets, const_cast<OIDPrototipe *>(&p), key, 0, &bit);
        if (type != 11) {
            // The number forms carry four octets (eight for 37 and 38), the first field in the
            // most significant one: as the reply's octets come back, so that a narrower
            // container is confirmed and read from its first field.
            const int size = type == 37 || type == 38 ? 8 : 4;
            octets = octets.left(size);
            octets.append(QByteArray(size - octets.size(), '\0'));
        }
        sent.bytes[type] = octets;
        value = octets;
        break;
    }
    case 5:
        sent.unsigned32[5] = VarbindValue::addressNumber(lineText);
        value = sent.unsigned32[5];
        break;
    case 49:
        sent.unsigned32[49] = VarbindValue::shortAddressNumber(lineText);
        value = sent.unsigned32[49];
        break;
    case 10:
        sent.oid = lineText;
        value = lineText;
        break;
    case 12:
        sent.bytes[12] = VarbindValue::macOctets(lineText);
        value = sent.bytes[12];
        break;
    case 13:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        sent.bits = VarbindValue::bitSetWritten(
            ContainerLayout::checkedBits(MenuForm_Widgets, row, key), p.Get_Flag(),
            quint64(p.Get_Key()));
        value = QVariant::fromValue<qulonglong>(sent.bits);
        break;
    case 14:
        // Whatever the boxes show, the decimal text of 0 goes out.
        value = 0;
        sent.bytes[14] = QByteArray::number(0);
        break;
    default:
        break;
    }
    // Reported as it was sent: a container with all its octets (a zero is an element's value,
    // not an end), a MAC as its editor shows one.
    reported = VarbindValue::loggedText(type, value);
    return VarbindValue::put(message, 0, type, value, options) != VarbindValue::Outcome::Stop;
}

void MainWindow::reportMenuFormWrite(quint64 outcome, const QString &why)
{
    const int index = MenuForm_Set_Index;
    if (index < 0 || index >= MenuForm_Params.size())
        return;
    const OIDPrototipe &p = MenuForm_Params.at(index);
    const QStantion *station = menuFormStation();
    const QString stationName = station ? station->Get_Name() : QString();
    const QString identity = MenuForm_Address + QStringLiteral("?oid=") + p.Get_OID() +
                             QStringLiteral(" val=") + m_menuFormWrittenValue;
    const QString name = p.Get_Text(qint64(quint64(p.Get_Key()) + ParamRows::Name));
    const QString text = outcome == 2 ? QStringLiteral("параметр '") + name +
                                            QStringLiteral("' установлен")
                                      : QStringLiteral("параметр '") + name +
                                            QStringLiteral("' не установлен: ") + why;
    logEvent(2, identity, 0x109, outcome, text);
    Add_Event(2, stationName + QStringLiteral(" - ") + identity, 0x109, outcome, text);
}

void MainWindow::menuFormNotSet(const QString &why)
{
    const int index = MenuForm_Set_Index;
    if (index < 0 || index >= MenuForm_Params.size())
        return;
    const OIDPrototipe &p = MenuForm_Params.at(index);
    m_menuFormNotSet << p.Get_Text(qint64(quint64(p.Get_Key()) + ParamRows::Name)) +
                            QStringLiteral(" (") + why + QLatin1Char(')');
}

void MainWindow::Break_SET_Message_MenuForm()
{
    if (QLabel *mark = MenuForm_Marks.value(quint64(MenuForm_Set_Key)))
        mark->setText(ParamRows::NoMark);
}

// ---- Replies ----

void MainWindow::Apply_SNMP_MenuForm_Packet(ProSNMP *reply)
{
    if (!reply)
        return;
    const int count = reply->Get_Count();

    if (!MenuForm_Set_Mode) {
        if (MenuForm_Params.isEmpty())
            return;
        for (int v = 0; v < count; ++v) {
            const QString oid = reply->Get_Oid(v);
            int i = 0;
            while (i < MenuForm_Params.size() && MenuForm_Params.at(i).Get_OID() != oid)
                ++i;
            // A value of another syntax than the parameter's is not taken: its getter's zero
            // would be shown, and written back by the next "Применить". (Type 14 examines no
            // value.)
            if (i == MenuForm_Params.size() ||
                (reply->Is_Wrong_Type(v) && MenuForm_Params.at(i).Get_Type() != 14))
                continue;
            OIDPrototipe &p = MenuForm_Params[i];
            const quint64 w = MenuForm_Keys.at(i);
            const Row row = Row::parameter(p);
            QByteArray octets;
            switch (p.Get_Type()) {
            case 1:
                MenuForm_Values.insert(w, reply->Get_Int_T1(v));
                break;
            case 2:
                MenuForm_Values.insert(w, reply->Get_Real_T2(v));
                break;
            case 3:
                MenuForm_Values.insert(w, reply->Get_Text_T3(v));
                break;
            case 5:
                MenuForm_Values.insert(w, reply->Get_IpAddress_T5(v));
                break;
            case 6:
                MenuForm_Values.insert(w, reply->Get_UInt32_T6(v));
                break;
            case 7:
                MenuForm_Values.insert(w, reply->Get_Counter32_T7(v));
                break;
            case 8:
                MenuForm_Values.insert(w, reply->Get_Gauge32_T8(v));
                break;
            case 49:
                MenuForm_Values.insert(w, reply->Get_UInt32_T49(v));
                break;
            case 9:
                MenuForm_Values.insert(w, QVariant::fromValue<qulonglong>(reply->Get_TimeTicks_T9(v)));
                break;
            case 15:
                MenuForm_Values.insert(w, QVariant::fromValue<qulonglong>(reply->Get_Counter64_T15(v)));
                break;
            case 10:
                MenuForm_Values.insert(w, reply->Get_Oid_T10(v));
                break;
            case 12:
                MenuForm_Values.insert(w, reply->Get_Octets_T12(v));
                break;
            case 48:
                MenuForm_Values.insert(w, reply->Get_Text_T48_Utf8(v));
                break;
            case 50:
                MenuForm_Values.insert(w, reply->Get_Text_T50_Utf8(v));
                break;
            case 51:
                MenuForm_Values.insert(w, reply->Get_Text_T51_Utf8(v));
                break;
            case 4:
            case 11:
            case 33:
            case 34:
            case 35:
            case 36:
            case 37:
            case 38:
                octets = VarbindValue::replyOctets(*reply, p.Get_Type(), v);
                Decoding_HEXSTR(&octets, &p, w, 0);
                break;
            case 13:
            case 14: // the value is not examined: every box shows NOT flag
            case 17:
            case 18:
            case 19:
            case 20:
            case 21:
                putBits(MenuForm_Values, row, p.Get_Flag(), w,
                        quint32(VarbindValue::replyBits(*reply, p.Get_Type(), v)));
                break;
            default:
                break;
            }
        }
        MenuForm_Answered = true;
        MenuFormTimer_Event();
        return;
    }

    const int index = MenuForm_Set_Index;
    if (index < 0 || index >= MenuForm_Params.size())
        return;
    OIDPrototipe p = MenuForm_Params.at(index);
    const quint64 k = quint64(MenuForm_Set_Key);
    const int type = p.Get_Type();
    const Row row = Row::parameter(p);
    SentValues &s = MenuForm_Sent;
    // Why a binding of the parameter could confirm nothing, when one could not. The getters
    // answer such a binding with their zero or empty value, so that a write of 0 or of an empty
    // text would pass as set.
    QString unusable;
    for (int v = 0; v < count; ++v) {
        if (reply->Get_Oid(v) != p.Get_OID())
            continue;
        if (reply->Is_Wrong_Type(v)) {
            unusable = QStringLiteral("несовпадение типов");
            continue;
        }
        if (!reply->Holds_Value(v)) {
            unusable = QStringLiteral("ответ без значения");
            continue;
        }
        bool confirmed = false;
        switch (type) {
        case 1:
            if ((confirmed = reply->Get_Int_T1(v) == s.integer)) {
                MenuForm_Values.insert(k, s.integer);
                s.integer = 0;
            }
            break;
        case 5:
        case 6:
        case 7:
        case 8:
        case 49: {
            const quint32 got = type == 5   ? reply->Get_IpAddress_T5(v)
                                : type == 6 ? reply->Get_UInt32_T6(v)
                                : type == 7 ? reply->Get_Counter32_T7(v)
                                : type == 8 ? reply->Get_Gauge32_T8(v)
                                            : reply->Get_UInt32_T49(v);
            if ((confirmed = got == s.unsigned32.value(type))) {
                MenuForm_Values.insert(k, got);
                s.unsigned32.remove(type);
            }
            break;
        }
        case 9:
            if ((confirmed = reply->Get_TimeTicks_T9(v) == quint64(s.timeTicks))) {
                MenuForm_Values.insert(k, s.timeTicks);
                s.timeTicks = 0;
            }
            break;
        case 15:
            if ((confirmed = reply->Get_Counter64_T15(v) == s.counter64)) {
                MenuForm_Values.insert(k, QVariant::fromValue<qulonglong>(s.counter64));
                s.counter64 = 0;
            }
            break;
        case 2:
            if ((confirmed = reply->Get_Real_T2(v) == s.real)) {
                MenuForm_Values.insert(k, s.real);
                s.real = 0;
            }
            break;
        case 3: {
            QString got = reply->Get_Text_T3(v);
            got.remove(QChar(0));
            // The text goes out in the station type's code page; the reply reads back as the
            // suite's 8-bit text of those octets, and is kept so, as a read keeps it.
            const QString sentText = VarbindValue::paddedText(
                s.text,
                ContainerLayout::codecFor(MenuForm_Prototype
                                              ? MenuForm_Prototype->Get_Codec().toLatin1()
                                              : QByteArray()),
                0);
            if ((confirmed = got == sentText)) {
                MenuForm_Values.insert(k, sentText);
                s.text.clear();
            }
            break;
        }
        case 10:
            if ((confirmed = reply->Get_Oid_T10(v) == s.oid)) {
                MenuForm_Values.insert(k, s.oid);
                s.oid.clear();
            }
            break;
        case 4:
            if ((confirmed = reply->Get_Text_T4(v) == s.octetText)) {
                QByteArray octets = LegacyText::encode(s.octetText);
                Decoding_HEXSTR(&octets, &p, k, 0);
                s.octetText.clear();
            }
            break;
        case 11:
        case 33:
        case 34:
        case 35:
        case 36:
        case 37:
        case 38: {
            const QByteArray got = type == 11   ? reply->Get_Opaque_T11(v)
                                   : type == 33 ? reply->Get_Int_T33_Bytes(v)
                                   : type == 34 ? reply->Get_UInt32_T34_Bytes(v)
                                   : type == 35 ? reply->Get_Counter32_T35_Bytes(v)
                                   : type == 36 ? reply->Get_Gauge32_T36_Bytes(v)
                                   : type == 37 ? reply->Get_Counter64_T37_Bytes(v)
                                                : reply->Get_TimeTicks_T38_Bytes(v);
            if ((confirmed = got == s.bytes.value(type))) {
                QByteArray octets = s.bytes.take(type);
                Decoding_HEXSTR(&octets, &p, k, 0);
            }
            break;
        }
        case 12:
            if ((confirmed = reply->Get_Octets_T12(v) == s.bytes.value(12)))
                MenuForm_Values.insert(k, s.bytes.take(12));
            break;
        case 13:
        case 17:
        case 18:
        case 19:
        case 20:
        case 21: {
            const quint64 got = type == 13   ? quint64(quint32(reply->Get_Int_T13(v)))
                                : type == 17 ? reply->Get_UInt32_T17(v)
                                : type == 18 ? reply->Get_Counter32_T18(v)
                                : type == 19 ? reply->Get_Gauge32_T19(v)
                                : type == 20 ? reply->Get_Counter64_T20(v)
                                             : reply->Get_TimeTicks_T21(v);
            if ((confirmed = got == s.bits)) {
                putBits(MenuForm_Values, row, p.Get_Flag(), k, s.bits);
                s.bits = 0;
            }
            break;
        }
        case 14:
            if ((confirmed = reply->Get_TimeTicks_Raw_T14(v) == s.bytes.value(14))) {
                putBits(MenuForm_Values, row, p.Get_Flag(), k, 0);
                s.bytes.remove(14);
            }
            break;
        default:
            break;
        }
        if (!confirmed)
            continue;
        m_menuFormWriting = false;
        reportMenuFormWrite(2, QString());
        if (QLabel *mark = MenuForm_Marks.value(k))
            mark->setText(ParamRows::NoMark);
        MenuForm_Skip_All = false;
        MenuForm_Set_Mode = true;
        MenuFormTimer_Event();
        // One confirmation per write: a second binding of the same OID would compare against
        // the emptied slot and step the series twice.
        return;
    }
    // The station answered without a value it could have taken: sent again, it would answer
    // the same. The parameter is not set, and the series goes on with the next one.
    if (!unusable.isEmpty() && m_menuFormWriting) {
        m_menuFormWriting = false;
        reportMenuFormWrite(3, unusable);
        menuFormNotSet(unusable);
        Break_SET_Message_MenuForm();
        MenuForm_Answered = true;
        MenuFormTimer_Event();
        return;
    }
    // Not confirmed: the mark stays and the time-out sends the parameter again.
    if (m_menuFormWriting) {
        m_menuFormWriting = false;
        reportMenuFormWrite(3, QStringLiteral("ответ не подтвердил значение"));
    }
}

// ---- Container octets ----

void MainWindow::Decoding_HEXSTR(QByteArray *data, OIDPrototipe *param, qulonglong key, int table)
{
    if (!data || !param || table < 0)
        return;
    const quint32 t = quint32(table);
    const Row row = t == 0 ? Row::parameter(*param) : Row::element(*param, t);
    const quint8 flag = param->Get_Flag();
    const Kind kind = ContainerLayout::kindOf(row.type());
    if (kind != Kind::Container) {
        putElement(MenuForm_Values, row, flag, key, ContainerLayout::readField(kind, *data));
        return;
    }
    for (const ContainerLayout::Value &v : ContainerLayout::decode(*data, *param, key, t)) {
        const quint32 element = quint32((v.key >> 24) & 0xFF);
        putElement(MenuForm_Values, Row::element(*param, element), flag, v.key, v.value);
    }
}

void MainWindow::Encoding_HEXSTR(QByteArray *out, OIDPrototipe *param, qulonglong key, int table,
                                 int *bitpos)
{
    if (!out || !param || table < 0)
        return;
    const quint8 flag = param->Get_Flag();
    const auto valueOf = [this, flag](const Row &row, quint64 elementKey) {
        return ContainerLayout::shownValue(
            MenuForm_Widgets, row, elementKey, flag, [](QWidget *w, const Row &r) {
                return w ? QVariant::fromValue<qulonglong>(shownNumber(w, r, false)) : QVariant();
            });
    };
    int bits = 0;
    out->append(ContainerLayout::encode(
        *param, key, valueOf,
        ContainerLayout::codecFor(MenuForm_Prototype ? MenuForm_Prototype->Get_Codec().toLatin1()
                                                     : QByteArray()),
        quint32(table), &bits));
    if (bitpos)
        *bitpos = bits % 8;
}

// ---- The station socket and the window's boxes ----

void MainWindow::menuFormRequestSent()
{
    // A request kept on a replaced socket has been asked again here: the old one may go.
    if (m_menuFormKept && m_menuFormKept != SNMP_Socket)
        releaseKeptMenuFormSocket();
    m_menuFormSocket = SNMP_Socket;
    if (!SNMP_Socket)
        return;
    watchMenuForm();
    SNMP_Socket->installEventFilter(m_menuFormKeeper);
}

void MainWindow::watchMenuForm()
{
    if (m_menuFormKeeper)
        return;
    // The question is asked by the station socket's reader, once per error reply; while it is
    // open, the request it answers is the window's no more, so a repeated error reply cannot
    // stack a second question on it.
    m_menuFormKeeper = new MenuFormWatch(
        [this](QObject *socket) { return keepMenuFormSocket(socket); },
        [this](QMessageBox *) {
            MenuForm_Request_Id = 0;
            releaseKeptMenuFormSocket();
        },
        this);
    installEventFilter(m_menuFormKeeper);
}

// Every polling round replaces the station socket and drops the old one; the window asks again
// only after its interval, which is the polling period too, so a request sent just before a
// round would lose its reply to the closed port, round after round at the same phase. The old
// socket is kept while the window waits on it.
bool MainWindow::keepMenuFormSocket(QObject *socket)
{
    if (!socket || socket != m_menuFormSocket || socket == SNMP_Socket ||
        MenuForm_Request_Id == 0 || MenuForm_Address.isEmpty())
        return false;
    auto *udp = qobject_cast<QUdpSocket *>(socket);
    if (!udp)
        return false;
    if (m_menuFormKept && m_menuFormKept != udp)
        releaseKeptMenuFormSocket();
    m_menuFormKept = udp;
    connect(udp, &QUdpSocket::readyRead, m_menuFormKeeper, [this] { readKeptMenuFormSocket(); });
    // What came before the round let it go waits unread.
    QTimer::singleShot(0, m_menuFormKeeper, [this] { readKeptMenuFormSocket(); });
    return true;
}

void MainWindow::readKeptMenuFormSocket()
{
    const QPointer<QUdpSocket> socket = m_menuFormKept;
    while (socket && socket == m_menuFormKept && socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = socket->receiveDatagram();
        if (d.senderPort() != SNMP_Port)
            continue;
        bool ipv4 = false;
        const quint32 sender = d.senderAddress().toIPv4Address(&ipv4);
        if (!ipv4)
            continue;
        // The map holds addresses with the first octet in the lowest byte.
        takeStationDatagram(d.data(), qbswap(sender));
    }
    if (socket && socket == m_menuFormKept &&
        (MenuForm_Request_Id == 0 || m_menuFormSocket != socket))
        releaseKeptMenuFormSocket();
}

void MainWindow::releaseKeptMenuFormSocket()
{
    if (!m_menuFormKept)
        return;
    QUdpSocket *socket = m_menuFormKept;
    m_menuFormKept = nullptr;
    if (m_menuFormKeeper) {
        socket->removeEventFilter(m_menuFormKeeper);
        socket->disconnect(m_menuFormKeeper);
    }
    if (socket != SNMP_Socket)
        socket->deleteLater();
}

bool MainWindow::menuFormBoxOpen() const
{
    if (m_menuFormDone.isOpen())
        return true;
    const auto boxes = findChildren<QMessageBox *>(QString(), Qt::FindDirectChildrenOnly);
    for (const QMessageBox *box : boxes) {
        if (box->isVisible() && box->windowTitle() == kQuestionTitle)
            return true;
    }
    return false;
}

void MainWindow::dropMenuFormQuestion()
{
    // The end of a write series is told over the window it was written from; left open, it
    // would hold the exchange of the window that replaces it.
    if (QMessageBox *done = m_menuFormDone.box())
        done->close();
    const auto boxes = findChildren<QMessageBox *>(QString(), Qt::FindDirectChildrenOnly);
    for (QMessageBox *box : boxes) {
        if (!box->isVisible() || box->windowTitle() != kQuestionTitle)
            continue;
        // Its answer would act on a window that is gone.
        box->disconnect();
        box->hide();
        box->deleteLater();
    }
}
