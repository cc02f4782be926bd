#pragma once

#include "FormFixture.h"
#include "FormKeys.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "QDigitLineWithConst.h"
#include "QDigitScroll.h"

#include "params/ParamRows.h"
#include "widgets/QDigitLine.h"

#include "FreshRegistry.h"
#include "ModalAnswerer.h"
#include "TestAddresses.h"
#include "station/driver/StationSimProcess.h"

#include <QTest>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

// What the tests of the configurator's exchange share: parameters and hand-written messages,
// the window with its station socket and timer, and a simulated station's capture.
namespace ExchangeFixture {

using stationsim::StationSimProcess;
using FormFixture::Texts;

inline QString oid(int n)
{
    return QStringLiteral("1.3.6.1.4.1.99.%1.0").arg(n);
}

// Parameter n of group 1, named "Параметр n".
inline OIDPrototipe parameter(int n, int type, qint64 key, Texts texts)
{
    texts.insert(key + 1, QStringLiteral("Параметр %1").arg(n));
    OIDPrototipe p = FormFixture::parameter(type, key, texts, oid(n));
    p.Set_Group(1);
    return p;
}

using FormFixture::berOid;
using FormFixture::tlv;

inline QByteArray requestId(int id)
{
    QByteArray content;
    do {
        content.prepend(char(id & 0xFF));
        id >>= 8;
    } while (id != 0);
    if (quint8(content.at(0)) & 0x80)
        content.prepend('\0');
    return tlv(0x02, content);
}
// A message of this PDU type and community with these bindings (OID, value element).
inline QByteArray message(char pduType, const QByteArray &community,
                   const QVector<QPair<QString, QByteArray>> &bindings, int id)
{
    QByteArray list;
    for (const auto &b : bindings)
        list += tlv(0x30, berOid(b.first) + b.second);
    const QByteArray pdu = requestId(id) + QByteArray::fromHex("020100020100") + tlv(0x30, list);
    return tlv(0x30, QByteArray::fromHex("020101") + tlv(0x04, community) + tlv(pduType, pdu));
}
// A SetRequest "kestrel" with these bindings.
inline QByteArray setRequest(const QVector<QPair<QString, QByteArray>> &bindings, int id)
{
    return message(char(0xA3), "kestrel", bindings, id);
}

// Makes `p` a container of three elements, each one octet edited in a number line.
inline void threeElements(OIDPrototipe &p)
{
    for (quint32 k = 1; k <= 3; ++k) {
        p.Add_Text(k, QStringLiteral("255"));
        p.Add_Sub_Text(255 + 5, QStringLiteral("6"), k);
    }
}

// Queues an answer for each of the next boxes, in order: "OK" presses a box's OK, any other
// text the button of that text.
inline void answerInOrder(ModalAnswerer &answerer, const QStringList &answers)
{
    for (const QString &answer : answers) {
        if (answer == QLatin1String("OK"))
            answerer.answerMessageBox(QMessageBox::Ok);
        else
            answerer.answerMessageBoxText(answer);
    }
}

// Starts `registry`'s next file naming no server: a window's own start-up asks for one and is
// declined at once. False when the file cannot be written.
inline bool serverless(FreshRegistry &registry)
{
    QFile f(registry.next());
    return f.open(QIODevice::WriteOnly) &&
           f.write("[Zelkon]\nLocation=/opt/zelkon\niphost=0.0.0.0\n") > 0;
}

// Types what `input` says into the widget: a check box "1" or "0", a bit group one digit per
// box, a combo the text to choose, number editors the number, line edits the text.
inline void enter(MainWindowTestAccess a, quint64 key, const QString &input)
{
    QWidget *w = a.widgets().value(key);
    if (auto *check = qobject_cast<QCheckBox *>(w)) {
        if (a.widgets().contains(ParamRows::bitKey(key, 1)) || input.size() > 1) {
            for (int j = 0; j < input.size(); ++j)
                qobject_cast<QCheckBox *>(a.widgets().value(ParamRows::bitKey(key, j)))
                    ->setChecked(input.at(j) == QLatin1Char('1'));
        } else {
            check->setChecked(input == QLatin1String("1"));
        }
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        combo->setCurrentText(input);
    } else if (auto *withConst = qobject_cast<QDigitLineWithConst *>(w)) {
        withConst->Set_Value(input.toLongLong());
    } else if (auto *scroll = qobject_cast<QDigitScroll *>(w)) {
        scroll->Set_Value(input.toInt());
    } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(w)) {
        spin->setValue(input.toDouble());
    } else if (auto *digits = qobject_cast<QDigitLine *>(w)) {
        digits->Set_Value(input.toLongLong());
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        edit->setText(input);
    }
}

// The window of an exchange test and the page its rows are built on.
class Window
{
public:
    std::unique_ptr<MainWindow> w;
    std::unique_ptr<QWidget> page;
    QVBoxLayout *column = nullptr;

    MainWindowTestAccess a() { return MainWindowTestAccess(*w); }

    // A window whose own start-up was declined, with the station socket and timer of a
    // start-up, talking to `station`.
    void window(const QString &station, int timeoutMs = 5000, int attempts = 3)
    {
        w = std::make_unique<MainWindow>();
        QVERIFY(ModalAnswerer::escapeUntil([this] { return a().startupRan(); }, 30000));
        a().prepareExchange();
        a().setStation(station, timeoutMs, attempts);
        page = std::make_unique<QWidget>();
        column = new QVBoxLayout(page.get());
    }
    quint64 build(const OIDPrototipe &p)
    {
        const quint64 key = FormKeys::rowKey(a().params().size(), 0);
        a().params().append(p);
        a().keys().append(key);
        w->Create_Param_Widget(a().params().last(), column, qint64(key), 0, page.get());
        return key;
    }
    // A window whose type list holds one type of these parameters, set to open `address`
    // (the answer time-out `timeoutMs`).
    void openStation(const QString &address, const QVector<OIDPrototipe> &params,
                     int timeoutMs = 50)
    {
        StationPrototype t;
        t.Set_Type_Number(12);
        t.Set_Name(QStringLiteral("РС-46М"));
        t.Set_Group_Name(1, QStringLiteral("Основные"));
        t.Set_Group_Purpose(1, 4);
        for (const OIDPrototipe &p : params)
            t.Add_Parameter(p);
        w = std::make_unique<MainWindow>();
        QVERIFY(ModalAnswerer::escapeUntil([this] { return a().startupRan(); }, 30000));
        a().prototypes() = {t};
        w->findChild<QComboBox *>(QStringLiteral("comboTypeRVS"))->addItem(t.Get_Name());
        a().prepareExchange();
        a().setStation(QString(), timeoutMs, 3);
        w->findChild<QLineEdit *>(QStringLiteral("edtIP"))->setText(address);
        // The operator opens the station from the window on screen, the parent of the boxes.
        w->show();
    }
    // The rows built so far as the open form's station type, so that replies about them are
    // read by their type codes.
    void useFormType()
    {
        StationPrototype t;
        t.Set_Type_Number(12);
        t.Set_Group_Name(1, QStringLiteral("Основные"));
        for (const OIDPrototipe &p : qAsConst(a().params()))
            t.Add_Parameter(p);
        a().setOpenType(t);
    }
    // The elements of the container row `row` show `elements`, the first element first.
    void showElements(quint64 row, const QVector<quint64> &elements)
    {
        QMap<quint64, QVariant> values;
        for (int k = 0; k < elements.size(); ++k)
            values.insert(ParamRows::elementKey(row, quint32(k + 1)),
                          QVariant::fromValue<qulonglong>(elements.at(k)));
        w->Apply_Values_To_Form(values, false);
    }
    // Applies the marked parameters, the boxes answered by `answers` as answerInOrder does;
    // true once `boxes` boxes were handled. The wait only ends one that failed: it outlasts the
    // window's answer time-out `answerMs` by as long as a box may take on a loaded machine.
    bool apply(ModalAnswerer &answerer, const QStringList &answers, int boxes, int answerMs = 0)
    {
        answerInOrder(answerer, answers);
        w->Event_Conf_Apply();
        return answerer.waitHandled(boxes, answerMs + 30000);
    }
    void markAll()
    {
        for (QLabel *label : a().marks())
            label->setText(QStringLiteral("*"));
    }
    static QString station(int fourth) { return TestAddresses::address(0, fourth); }
    // The test case's one simulator: each test loads its scenario into it (startSim), which
    // costs far less than starting the program for every test and data row.
    StationSimProcess &simulator() { return m_simulator; }
    // `sim` with one capturing station at `address` as the scenario begins it.
    static bool startSim(StationSimProcess &sim, const QString &address, const QString &extra = QString())
    {
        return sim.load(QStringLiteral("{\"stations\": [{\"address\": \"%1\", \"capture\": true%2}]}")
                             .arg(address, extra)
                             .toUtf8());
    }
    // The scenario keys of a station that holds parameter n's OID as the INTEGER `value`.
    static QString holding(int n, int value)
    {
        return QStringLiteral(", \"values\": {\"%1\": {\"type\": \"INTEGER\", \"value\": %2}}")
            .arg(oid(n))
            .arg(value);
    }
    // The datagrams the station received.
    static QVector<QByteArray> received(StationSimProcess &sim, const QString &address)
    {
        QVector<StationSimProcess::Datagram> got;
        sim.capture(address, got);
        QVector<QByteArray> out;
        for (const auto &d : got) {
            if (!d.sent)
                out << d.octets;
        }
        return out;
    }

    // The handler of a read's progress dialog: the station's replies, held back until the
    // dialog is on screen ("hold": true in its scenario), go out, so every box of the read
    // comes after the dialog.
    static std::function<void(QWidget *)> releaseReplies(StationSimProcess &sim,
                                                         const QString &address)
    {
        return [&sim, address](QWidget *) {
            QVERIFY(sim.send(QStringLiteral("hold %1 off").arg(address)));
        };
    }

    void closeWindow()
    {
        page.reset();
        w.reset();
    }

private:
    StationSimProcess m_simulator;
};

} // namespace ExchangeFixture
