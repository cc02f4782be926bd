#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "MapFixture.h"
#include "PollFixture.h"

#include "ModalAnswerer.h"
#include "TypedKeys.h"
#include "TestAddresses.h"
#include "map/MyPixmapItem.h"
#include "map/QRVSMap.h"
#include "params/ParamRows.h"
#include "station/driver/StationSimProcess.h"
#include "widgets/QDigitLine.h"
#include "widgets/TypedField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QGraphicsSceneMouseEvent>
#include <QListWidget>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QUdpSocket>
#include <QTest>
#include <QSignalSpy>

#include <functional>
#include <memory>

using Datagram = stationsim::StationSimProcess::Datagram;

namespace {

const QString kWindowStation = TestAddresses::address(0, 1);
const QString kNeighbour = TestAddresses::address(0, 2);
const QString kMap = QStringLiteral("Участок обмена");
const QString kWindowName = QStringLiteral("РС Обмен");
const QString kNeighbourName = QStringLiteral("РС Сосед");
const QString kCommunityA = QStringLiteral("obmen-a");
const QString kCommunityB = QStringLiteral("obmen-b");
constexpr int kHour = 3600000;

enum Group {
    ReadGroup = 20,
    RefreshGroup = 21,
    WriteGroup = 22,
    ErrorGroup = 23,
    PairGroup = 24,
    BlockGroup = 25
};

QString oid(int group, int n)
{
    return QStringLiteral("1.3.6.1.4.1.233.%1.%2.0").arg(group).arg(n);
}

OIDPrototipe parameter(int group, int n, quint8 type, qint64 key, const QMap<qint64, QString> &texts,
                       const QString &community = kCommunityA, quint8 flag = 1)
{
    OIDPrototipe p;
    p.Set_OID(oid(group, n));
    p.Set_Group(group);
    p.Set_Type(type);
    p.Set_Key(key);
    p.Set_Flag(flag);
    p.Set_Community(community);
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it)
        p.Add_Text(it.key(), it.value());
    return p;
}

// A container of key 0x10 whose elements have the bases and kinds given, element k's name
// "Элемент k".
OIDPrototipe container(int group, int n, quint8 type, const QList<QPair<quint64, int>> &elements)
{
    OIDPrototipe p = parameter(group, n, type, 0x10, {{0x11, QStringLiteral("Блок %1").arg(n)}});
    for (int k = 1; k <= elements.size(); ++k) {
        const quint64 base = elements.at(k - 1).first;
        p.Add_Text(k, QString::number(base));
        p.Add_Sub_Text(qint64(base + 5), QString::number(elements.at(k - 1).second), k);
        p.Add_Sub_Text(qint64(base + 1), QStringLiteral("Элемент %1").arg(k), k);
    }
    return p;
}

const QMap<qint64, QString> kBitTexts{
    {1, "Авария"}, {2, "Перегрев"}, {4, "Питание"}, {8, "Биты"}};

// What one parameter of the writing page is, how the test edits it, and the value element
// (tag, length, contents) its SetRequest must carry, written out by hand.
struct WriteCase
{
    const char *tag;
    OIDPrototipe param;
    QString simValue; // its entry in the station's scenario
    std::function<void(QWidget *editor, const QMap<quint64, QWidget *> &widgets, quint64 key)> edit;
    QByteArray element; // hex
};

void setBits(const QMap<quint64, QWidget *> &widgets, quint64 key, const QList<int> &checked)
{
    for (int j = 0; j < 3; ++j) {
        auto *box = qobject_cast<QCheckBox *>(widgets.value(ParamRows::bitKey(key, j)));
        if (box && box->isChecked() != checked.contains(j))
            box->click();
    }
}

void digits(QWidget *editor, qint64 value)
{
    qobject_cast<QDigitLine *>(editor)->Set_Value(value);
}

void text(QWidget *editor, const QString &value)
{
    qobject_cast<QLineEdit *>(editor)->setText(value);
}

QVector<WriteCase> writeCases()
{
    const QList<QPair<quint64, int>> elements{{0xFF, 6}, {0xFFFF, 6}, {0xFF, 6}};
    auto elementValues = [](const QMap<quint64, QWidget *> &w, quint64 key) {
        digits(w.value(ParamRows::elementKey(key, 1)), 200);
        digits(w.value(ParamRows::elementKey(key, 2)), 0x12);
        digits(w.value(ParamRows::elementKey(key, 3)), 7);
    };
    const int g = WriteGroup;
    return {
        {"integer line", parameter(g, 0, 1, 0xFFFF, {{0x10000, "Целое"}}),
         R"({"type":"INTEGER","value":0})",
         [](QWidget *e, const auto &, quint64) { digits(e, -5); }, "0201fb"},
        {"integer choice",
         parameter(g, 1, 1, 9, {{0, "ноль"}, {5, "пять"}, {9, "девять"}, {10, "Режим"}}),
         R"({"type":"INTEGER","value":0})",
         [](QWidget *e, const auto &, quint64) {
             qobject_cast<QComboBox *>(e)->setCurrentText(QStringLiteral("пять"));
         },
         "020105"},
        {"address", parameter(g, 2, 5, 0, {{1, "Шлюз"}}), R"({"type":"IpAddress","value":"0.0.0.0"})",
         [](QWidget *e, const auto &, quint64) { text(e, QStringLiteral("10.1.2.3")); },
         "40040a010203"},
        {"short address", parameter(g, 3, 49, 0, {{1, "Абонент"}}),
         R"({"type":"UInteger32","value":0})",
         [](QWidget *e, const auto &, quint64) { text(e, QStringLiteral("1.2.43213")); },
         "47040102a8cd"},
        {"mac", parameter(g, 4, 12, 0, {{1, "MAC"}}),
         R"({"type":"OCTET STRING","value":"hex:000000000000"})",
         [](QWidget *e, const auto &, quint64) { text(e, QStringLiteral("00:1b:C3:04:e5:06")); },
         "0406001bc304e506"},
        {"bits flag 1", parameter(g, 5, 17, 7, kBitTexts, kCommunityA, 1),
         R"({"type":"UInteger32","value":0})",
         [](QWidget *, const auto &w, quint64 key) { setBits(w, key, {0, 2}); }, "470105"},
        {"bits flag 0", parameter(g, 6, 18, 7, kBitTexts, kCommunityA, 0),
         R"({"type":"Counter32","value":0})",
         [](QWidget *, const auto &w, quint64 key) { setBits(w, key, {0, 2}); }, "410102"},
        {"text padded to +4", parameter(g, 7, 3, 0, {{1, "Позывной"}, {4, "8"}}),
         R"({"type":"OCTET STRING","value":""})",
         [](QWidget *e, const auto &, quint64) { text(e, QStringLiteral("Ок")); },
         "0408ceea000000000000"},
        {"container with zeros", container(g, 8, 4, elements),
         R"({"type":"OCTET STRING","value":"hex:00000000"})",
         [=](QWidget *, const auto &w, quint64 key) { elementValues(w, key); }, "0404c8120007"},
        {"opaque container", container(g, 9, 11, elements), R"({"type":"Opaque","value":"00000000"})",
         [=](QWidget *, const auto &w, quint64 key) { elementValues(w, key); }, "4404c8120007"},
        {"number form container", container(g, 14, 34, {{0xFF, 6}, {0xFF, 6}}),
         R"({"type":"UInteger32","value":0})",
         [](QWidget *, const auto &w, quint64 key) {
             digits(w.value(ParamRows::elementKey(key, 1)), 200);
             digits(w.value(ParamRows::elementKey(key, 2)), 7);
         },
         "470500c8070000"},
        {"unsigned", parameter(g, 10, 6, 0xFFFFFFFF, {{0x100000000, "Беззнаковое"}}),
         R"({"type":"UInteger32","value":0})",
         [](QWidget *e, const auto &, quint64) { digits(e, 4000000000LL); }, "470500ee6b2800"},
        {"oid", parameter(g, 11, 10, 0, {{1, "Объект"}}), R"({"type":"OID","value":"1.3"})",
         [](QWidget *e, const auto &, quint64) { text(e, QStringLiteral("1.3.6.1.4.1")); },
         "06052b06010401"},
        {"time ticks", parameter(g, 12, 9, 0xFFFFFFFF, {{0x100000000, "Время"}}),
         R"({"type":"TimeTicks","value":0})",
         [](QWidget *e, const auto &, quint64) { digits(e, 100); }, "430164"},
        {"counter64", parameter(g, 13, 15, 0xFFFFFFFFFF, {{0x10000000000, "Счётчик"}}),
         R"({"type":"Counter64","value":0})",
         [](QWidget *e, const auto &, quint64) { digits(e, 5000000000LL); }, "4605012a05f200"},
    };
}

// The read page: a number, bit groups with both flags, a container of a number, a wider
// number, an address and a text element, a text, an address, and a group of type 14.
QVector<OIDPrototipe> readParameters()
{
    const int g = ReadGroup;
    return {
        parameter(g, 0, 1, 0xFFFF, {{0x10000, "Целое"}}),
        parameter(g, 1, 17, 7, kBitTexts, kCommunityB, 1),
        parameter(g, 2, 17, 7, kBitTexts, kCommunityA, 0),
        container(g, 3, 4, {{0xFF, 6}, {0xFFFF, 6}, {0xFFFFFFFF, 5}, {0xFFFFFFFF, 3}}),
        parameter(g, 4, 3, 0, {{1, "Имя"}}),
        parameter(g, 5, 5, 0, {{1, "Адрес"}}),
        parameter(g, 6, 14, 3, {{1, "x"}, {2, "y"}, {4, "Тип 14"}}),
    };
}

// A container whose fields share an octet: a bit group of 3 bits and a number of 5, then a MAC
// address and an OID of six octets each.
OIDPrototipe blockParameter()
{
    OIDPrototipe p = container(BlockGroup, 0, 4,
                               {{0x07, 17}, {0x1F, 6}, {0xFFFFFFFFFFFF, 12}, {0xFFFFFFFFFFFF, 10}});
    p.Add_Sub_Text(1, QStringLiteral("Авария"), 1);
    p.Add_Sub_Text(2, QStringLiteral("Перегрев"), 1);
    p.Add_Sub_Text(4, QStringLiteral("Питание"), 1);
    return p;
}

QVector<StationPrototype> stationTypes()
{
    QVector<StationPrototype> types = PollFixture::stationTypes();
    for (StationPrototype &type : types) {
        if (type.Get_Type_Number() != PollFixture::Radio)
            continue;
        const QList<QPair<int, int>> groups{{ReadGroup, 0},  {RefreshGroup, 200000},
                                            {WriteGroup, 0}, {ErrorGroup, 0},
                                            {PairGroup, 0},  {BlockGroup, 0}};
        for (const auto &g : groups) {
            type.Set_Group_Name(g.first, QStringLiteral("Страница %1").arg(g.first));
            type.Set_Group_Purpose(g.first, StationPrototype::PurposeWindow);
            type.Set_Group_Refresh(g.first, g.second);
        }
        for (const OIDPrototipe &p : readParameters())
            type.Add_Parameter(p);
        type.Add_Parameter(parameter(RefreshGroup, 0, 1, 0xFFFF, {{0x10000, "Обновляемый"}}));
        for (const WriteCase &c : writeCases())
            type.Add_Parameter(c.param);
        for (int n = 0; n < 4; ++n)
            type.Add_Parameter(
                parameter(ErrorGroup, n, 1, 0xFFFF, {{0x10000, QStringLiteral("Ошибка %1").arg(n)}}));
        type.Add_Parameter(parameter(PairGroup, 0, 1, 0xFFFF, {{0x10000, "Первый"}}));
        type.Add_Parameter(parameter(PairGroup, 1, 5, 0, {{1, "Второй"}}));
        type.Add_Parameter(blockParameter());
    }
    return types;
}

// A request as a station reads it: PDU tag, request-id, community, and the first binding's OID
// and value element, read with a walker of this test's own.
struct Request
{
    quint8 pdu = 0;
    qint64 id = 0;
    QString community;
    QString oid;
    QByteArray value;
    int bindings = 0;
};

bool tlv(const QByteArray &b, int &pos, quint8 &tag, int &start, int &length)
{
    if (pos + 2 > b.size())
        return false;
    tag = quint8(b.at(pos));
    int len = quint8(b.at(pos + 1));
    int at = pos + 2;
    if (len & 0x80) {
        const int n = len & 0x7F;
        len = 0;
        for (int i = 0; i < n; ++i, ++at) {
            if (at >= b.size())
                return false;
            len = (len << 8) | quint8(b.at(at));
        }
    }
    if (at + len > b.size())
        return false;
    start = at;
    length = len;
    pos = at + len;
    return true;
}

qint64 integer(const QByteArray &b, int start, int length)
{
    qint64 v = length > 0 && (quint8(b.at(start)) & 0x80) ? -1 : 0;
    for (int i = 0; i < length; ++i)
        v = (v << 8) | quint8(b.at(start + i));
    return v;
}

bool readRequest(const QByteArray &b, Request &r)
{
    r = Request();
    int pos = 0, start = 0, length = 0;
    quint8 tag = 0;
    if (!tlv(b, pos, tag, start, length) || tag != 0x30)
        return false;
    pos = start;
    if (!tlv(b, pos, tag, start, length)) // version
        return false;
    if (!tlv(b, pos, tag, start, length) || tag != 0x04)
        return false;
    r.community = QString::fromLatin1(b.mid(start, length));
    if (!tlv(b, pos, tag, start, length))
        return false;
    r.pdu = tag;
    pos = start;
    if (!tlv(b, pos, tag, start, length))
        return false;
    r.id = integer(b, start, length);
    if (!tlv(b, pos, tag, start, length) || !tlv(b, pos, tag, start, length))
        return false;
    if (!tlv(b, pos, tag, start, length) || tag != 0x30)
        return false;
    const int end = start + length;
    pos = start;
    while (pos < end) {
        int bStart = 0, bLength = 0;
        if (!tlv(b, pos, tag, bStart, bLength))
            return false;
        if (++r.bindings > 1)
            continue;
        int at = bStart;
        int oStart = 0, oLength = 0;
        if (!tlv(b, at, tag, oStart, oLength) || tag != 0x06 || oLength < 1)
            return false;
        QStringList arcs{QString::number(quint8(b.at(oStart)) / 40),
                         QString::number(quint8(b.at(oStart)) % 40)};
        quint64 arc = 0;
        for (int i = 1; i < oLength; ++i) {
            arc = (arc << 7) | (quint8(b.at(oStart + i)) & 0x7F);
            if (!(quint8(b.at(oStart + i)) & 0x80)) {
                arcs << QString::number(arc);
                arc = 0;
            }
        }
        r.oid = arcs.join(QLatin1Char('.'));
        r.value = b.mid(at, bStart + bLength - at);
    }
    return true;
}

} // namespace

// The parameter window's exchange with a simulated station: reading a page one OID per request,
// refreshing it, asking again when the station is silent, writing the marked parameters by type
// code, the station's error replies answered by the operator, and replies that do not belong.
class TestParamExchange : public MapWindowTest
{
    Q_OBJECT

private:
    MapFixture m_f{QStringLiteral("paramexchange")};
    // The test case's one simulator: each test loads its scenario into it.
    std::unique_ptr<stationsim::StationSimProcess> m_sim =
        std::make_unique<stationsim::StationSimProcess>();

    // The window station's OIDs of the pages, then `extra` scenario keys of that station.
    bool startSim(const QString &extra = QString(), bool neighbourAnswers = true)
    {
        QStringList values{QStringLiteral("\"%1\":0,\"%2\":15,\"%3\":1,\"%4\":0")
                               .arg(PollFixture::Status, PollFixture::AlarmWord, PollFixture::Mode,
                                    PollFixture::Extended)};
        auto add = [&values](const QString &o, const QString &entry) {
            values << QStringLiteral("\"%1\":%2").arg(o, entry);
        };
        add(oid(ReadGroup, 0), QStringLiteral("1234"));
        add(oid(ReadGroup, 1), QStringLiteral(R"({"type":"UInteger32","value":5})"));
        add(oid(ReadGroup, 2), QStringLiteral(R"({"type":"UInteger32","value":5})"));
        add(oid(ReadGroup, 3), QStringLiteral(R"({"type":"OCTET STRING","value":"hex:c83412c0a8000141420000"})"));
        add(oid(ReadGroup, 4), QStringLiteral("\"Станция 1\""));
        add(oid(ReadGroup, 5), QStringLiteral(R"({"type":"IpAddress","value":"10.1.2.3"})"));
        add(oid(ReadGroup, 6), QStringLiteral(R"({"type":"TimeTicks","value":7})"));
        add(oid(RefreshGroup, 0), QStringLiteral("77"));
        for (const WriteCase &c : writeCases())
            add(c.param.Get_OID(), c.simValue);
        for (int n = 0; n < 4; ++n)
            add(oid(ErrorGroup, n), n == 2 ? QStringLiteral("1") : QStringLiteral(R"({"error":2})"));
        add(oid(PairGroup, 0), QStringLiteral("5"));
        add(oid(PairGroup, 1), QStringLiteral(R"({"type":"IpAddress","value":"10.9.8.7"})"));
        add(oid(BlockGroup, 0),
            QStringLiteral(R"({"type":"OCTET STRING","value":"hex:4d001bc304e5062b0601040109"})"));
        const QString window =
            QStringLiteral("{\"address\":\"%1\",\"community\":\"%2\",\"capture\":true,"
                           "\"values\":{%3}%4}")
                .arg(kWindowStation, kCommunityA, values.join(QLatin1Char(',')),
                     extra.isEmpty() ? QString() : QStringLiteral(",") + extra);
        // The neighbour's capture shows whatever the window sends it.
        const QString neighbour =
            QStringLiteral("{\"address\":\"%1\",\"silent\":%2,\"capture\":true,\"values\":{"
                           "\"%3\":0,\"%4\":15,\"%5\":1,\"%6\":0}}")
                .arg(kNeighbour, neighbourAnswers ? QStringLiteral("false") : QStringLiteral("true"),
                     PollFixture::Status, PollFixture::AlarmWord, PollFixture::Mode,
                     PollFixture::Extended);
        return m_sim->load(QStringLiteral("{\"community\":\"kestrel\",\"stations\":[%1,%2]}")
                                .arg(window, neighbour)
                                .toUtf8());
    }

    // A started window on the map with the replies' time-out `interval`.
    bool openMap(int interval)
    {
        m_w = std::make_unique<MainWindow>();
        m_a = std::make_unique<MainWindowTestAccess>(*m_w);
        if (!m_f.prepare(*m_w))
            return false;
        m_a->prototypes() = stationTypes();
        MainWindow::Settings &s = m_a->settings();
        s.pollPeriod = kHour;
        s.soundMode = 0;
        s.monitorOnOpen = false;
        s.openLastMap = false;
        s.openLastMapOnce = true;
        s.lastMap = kMap;
        m_w->on_MAP_Open_triggered();
        if (!m_a->mapOpen() || !m_f.clearLog())
            return false;
        m_a->paramInterval() = interval;
        return true;
    }

    StationPrototype *radio()
    {
        for (StationPrototype &type : m_a->prototypes()) {
            if (type.Get_Type_Number() == PollFixture::Radio)
                return &type;
        }
        return nullptr;
    }

    void show(int group)
    {
        m_a->setMenu(radio(), group, kWindowStation);
        m_w->Show_Menu_Form();
    }

    // The requests the window station received since the last look, read.
    QVector<Request> taken;
    bool takeRequests()
    {
        QVector<Datagram> seen;
        if (!m_sim->capture(kWindowStation, seen, true))
            return false;
        for (const Datagram &d : seen) {
            Request r;
            if (!d.sent && readRequest(d.octets, r) && (r.oid.startsWith("1.3.6.1.4.1.233.")))
                taken << r;
        }
        return true;
    }
    // Waits until `count` requests of the window have been taken.
    bool requestsReach(int count)
    {
        return QTest::qWaitFor(
            [&] { return takeRequests() && taken.size() >= count; }, 10000);
    }
    // The window's requests (GetRequest "G", SetRequest "S", each with its OID) that `address`
    // received since the last look.
    QStringList windowRequestsAt(const QString &address)
    {
        QVector<Datagram> seen;
        if (!m_sim->capture(address, seen, true))
            return {QStringLiteral("<no capture>")};
        QStringList out;
        for (const Datagram &d : seen) {
            Request r;
            if (!d.sent && readRequest(d.octets, r) && r.oid.startsWith("1.3.6.1.4.1.233."))
                out << (r.pdu == 0xA3 ? QStringLiteral("S ") : QStringLiteral("G ")) + r.oid;
        }
        return out;
    }

    // A station's menu, answered by `answerer`: on its picture or on its entry of the list.
    void stationMenu(int i, bool fromMap)
    {
        if (fromMap) {
            QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
            press.setButton(Qt::RightButton);
            emit station(i)->Get_Pixmap_Item()->myPressEvent(&press);
            return;
        }
        auto *list = child<QListWidget>("lstRVS");
        list->clearSelection();
        list->item(i)->setSelected(true);
        emit list->customContextMenuRequested(QPoint(2, 2));
    }

    QString page(int group) { return QStringLiteral("Страница %1").arg(group); }

    // Answers the station menus as each appears (its show event), not at the next look, in a
    // turn of its own (the menu's loop must run to take the answer): a page chosen, or, for an
    // empty text, the menu dismissed. What went otherwise is said by fault(): a menu that never
    // showed, or one that closed before its answer, and the windows that appeared meanwhile (any
    // window that appears closes an open menu).
    class MenuAnswers : public QObject
    {
    public:
        explicit MenuAnswers(const QStringList &answers) : m_answers(answers)
        {
            qApp->installEventFilter(this);
        }
        ~MenuAnswers() override { qApp->removeEventFilter(this); }

        bool waitAnswered(int timeoutMs = 30000)
        {
            return QTest::qWaitFor([this] { return m_answered.size() == m_total; }, timeoutMs);
        }
        QString fault() const
        {
            return QStringLiteral("menus shown %1, answered %2 of %3, closed unanswered %4; "
                                  "windows shown meanwhile: %5")
                .arg(m_shown)
                .arg(m_answered.size())
                .arg(m_total)
                .arg(m_closedFirst)
                .arg(m_windows.isEmpty() ? QStringLiteral("none")
                                         : m_windows.join(QStringLiteral("; ")));
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() != QEvent::Show || !watched->isWidgetType())
                return false;
            auto *widget = static_cast<QWidget *>(watched);
            auto *menu = qobject_cast<QMenu *>(widget);
            if (!menu) {
                if (widget->isWindow()) {
                    auto *box = qobject_cast<QMessageBox *>(widget);
                    m_windows << QStringLiteral("%1 «%2» %3")
                                     .arg(QString::fromLatin1(widget->metaObject()->className()),
                                          widget->windowTitle(),
                                          box ? box->text() : QString());
                }
                return false;
            }
            ++m_shown;
            if (m_answers.isEmpty())
                return false;
            const QString answer = m_answers.takeFirst();
            QTimer::singleShot(0, menu, [this, menu, answer] {
                if (!menu->isVisible()) {
                    ++m_closedFirst;
                    return;
                }
                if (answer.isEmpty()) {
                    menu->close();
                    m_answered << QString();
                    return;
                }
                for (QAction *a : menu->actions()) {
                    if (!a->isSeparator() && a->text() == answer) {
                        m_answered << answer;
                        menu->setActiveAction(a);
                        QTest::keyClick(menu, Qt::Key_Return);
                        return;
                    }
                }
                m_windows << QStringLiteral("a menu without «%1»: %2")
                                 .arg(answer, ModalAnswerer::menuTexts(menu).join(QLatin1Char('|')));
                menu->close();
            });
            return false;
        }

    private:
        QStringList m_answers;
        const int m_total = m_answers.size();
        QStringList m_answered;
        QStringList m_windows;
        int m_shown = 0;
        int m_closedFirst = 0;
    };

    // Opens the window on `group` from the menu of station `i`. On failure `m_menuFault` says
    // what was seen.
    bool openFromMenu(int group, int i, bool fromMap)
    {
        MenuAnswers answers({page(group)});
        QElapsedTimer pressed;
        pressed.start();
        stationMenu(i, fromMap);
        const qint64 menuMs = pressed.elapsed();
        const bool answered = answers.waitAnswered();
        m_menuFault = QStringLiteral("no menu answered: the press returned after %1 ms, %2, the "
                                     "map %3")
                          .arg(menuMs)
                          .arg(answers.fault(),
                               m_a->mapOpen() ? QStringLiteral("open") : QStringLiteral("closed"));
        return answered;
    }
    QString m_menuFault;

    QStringList requestOids(quint8 pdu) const
    {
        QStringList out;
        for (const Request &r : taken) {
            if (r.pdu == pdu)
                out << r.oid;
        }
        return out;
    }

    bool cycleDone(int count)
    {
        return QTest::qWaitFor(
            [&] { return m_a->paramRequestId() == 0 && m_a->paramIndex() >= count; }, 10000);
    }

    int eventRows() { return EventCells(*m_w).rowCount(); }
    QString mark(quint64 key) { return m_a->paramMarks().value(key)->text(); }

    void clickButton(const QString &caption)
    {
        const auto buttons = m_a->paramDialog()->findChildren<QPushButton *>();
        for (QPushButton *b : buttons) {
            if (b->text() == caption)
                b->click();
        }
    }

    QStringList rowsOf(const char *event)
    {
        QStringList out;
        for (const QString &row : m_f.logRows()) {
            if (row.section(QLatin1Char('|'), 3, 3) == QLatin1String(event))
                out << row;
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.setUp(&error), qPrintable(error));
        const quint32 map = m_f.addMap(kMap);
        QVERIFY(map > 0);
        int x = 100;
        for (const auto &s : {qMakePair(kWindowName, kWindowStation),
                              qMakePair(kNeighbourName, kNeighbour)}) {
            MapFixture::Station station;
            station.name = s.first;
            station.type = PollFixture::Radio;
            station.pos = QPoint(x, 100);
            station.namePos = QPoint(x, 140);
            station.ip1 = PollFixture::word(s.second);
            QVERIFY(m_f.addStation(map, station) > 0);
            x += 200;
        }
    }

    void cleanup()
    {
        m_a.reset();
        m_w.reset();
        taken.clear();
    }

    // One OID per GetRequest, in page order, each with its parameter's community (the station
    // takes the second community for the second request only); the values stored by type: bit
    // entries for both flags, a container one entry per element in the form its editor shows,
    // type 14 without its value. The page has no refresh rate: it is read once.
    void readsThePageOneOidPerRequest()
    {
        QVERIFY2(startSim(QStringLiteral(
                              R"("changes":[{"afterRequests":1,"community":"%1"},)"
                              R"({"afterRequests":2,"community":"%2"}])")
                              .arg(kCommunityB, kCommunityA)),
                 qPrintable(m_sim->errorText()));
        QVERIFY(openMap(kHour));
        show(ReadGroup);
        QVERIFY(cycleDone(7));
        QVERIFY(takeRequests());
        QCOMPARE(requestOids(0xA0), (QStringList{oid(ReadGroup, 0), oid(ReadGroup, 1),
                                                 oid(ReadGroup, 2), oid(ReadGroup, 3),
                                                 oid(ReadGroup, 4), oid(ReadGroup, 5),
                                                 oid(ReadGroup, 6)}));
        for (int i = 0; i < taken.size(); ++i) {
            QCOMPARE(taken.at(i).bindings, 1);
            QCOMPARE(taken.at(i).community, i == 1 ? kCommunityB : kCommunityA);
            if (i > 0)
                QVERIFY(taken.at(i).id > taken.at(i - 1).id);
        }
        QVERIFY(!m_a->paramTimer()->isActive());

        const QMap<quint64, QVariant> &v = m_a->paramValues();
        auto w = [](int i) { return quint64(i) << 8; };
        QCOMPARE(v.value(w(0)).toInt(), 1234);
        const QList<QPair<int, QList<bool>>> bits{{1, {true, false, true}}, {2, {false, true, false}}};
        for (const auto &b : bits) {
            for (int j = 0; j < 3; ++j)
                QCOMPARE(v.value(ParamRows::bitKey(w(b.first), j)).toBool(), b.second.at(j));
            QVERIFY(!v.contains(ParamRows::bitKey(w(b.first), 3)));
            QVERIFY(!v.contains(w(b.first)) || v.value(w(b.first)).type() == QVariant::Bool);
        }
        QVERIFY(!v.contains(w(3)));
        QCOMPARE(v.value(ParamRows::elementKey(w(3), 1)).toULongLong(), 200ull);
        QCOMPARE(v.value(ParamRows::elementKey(w(3), 2)).toULongLong(), 0x1234ull);
        QCOMPARE(v.value(ParamRows::elementKey(w(3), 4)).toString(), QStringLiteral("AB"));
        QCOMPARE(v.value(w(4)).toString(), QStringLiteral("Станция 1"));
        QCOMPARE(v.value(w(5)).toUInt(), 0x0A010203u);
        QCOMPARE(v.value(ParamRows::bitKey(w(6), 0)).toBool(), false);
        QCOMPARE(v.value(ParamRows::bitKey(w(6), 1)).toBool(), false);

        // The editors show them, the container's elements included.
        auto line = [&](quint64 key) { return qobject_cast<QLineEdit *>(editor(key))->text(); };
        QCOMPARE(line(w(0)), QStringLiteral("1234"));
        QCOMPARE(line(ParamRows::elementKey(w(3), 2)), QStringLiteral("4660"));
        QCOMPARE(line(ParamRows::elementKey(w(3), 3)), QStringLiteral("192.168.0.1"));
        QCOMPARE(line(ParamRows::elementKey(w(3), 4)), QStringLiteral("AB"));
        QCOMPARE(line(w(4)), QStringLiteral("Станция 1"));
        QCOMPARE(line(w(5)), QStringLiteral("10.1.2.3"));
        QVERIFY(qobject_cast<QCheckBox *>(editor(ParamRows::bitKey(w(2), 1)))->isChecked());
    }

    // A page with a refresh rate of 200000 reads again 500 ms after its cycle while it is shown;
    // hidden, the cycle under way ends and none follows.
    void refreshWhileShownOnly()
    {
        QVERIFY2(startSim(), qPrintable(m_sim->errorText()));
        QVERIFY(openMap(kHour));
        show(RefreshGroup);
        QVERIFY(requestsReach(2));
        QTRY_VERIFY(m_a->paramRequestId() == 0 && m_a->paramTimer()->isActive());
        QCOMPARE(m_a->paramTimer()->interval(), 500);
        const QStringList asked = requestOids(0xA0);
        QCOMPARE(QSet<QString>(asked.begin(), asked.end()).size(), 1);

        m_a->paramDialog()->hide();
        QTRY_VERIFY_WITH_TIMEOUT(m_a->paramRequestId() == 0 && !m_a->paramTimer()->isActive() &&
                                     m_a->paramIndex() == 1,
                                 10000);
        QCOMPARE(m_a->paramValues().value(0).toInt(), 77);
    }

    // A silent station is asked the same OID again each interval under a new request id; nothing
    // else happens.
    void silentStationAskedAgain()
    {
        QVERIFY2(startSim(QStringLiteral("\"silent\":true")), qPrintable(m_sim->errorText()));
        QVERIFY(openMap(300));
        const int rows = eventRows();
        show(ReadGroup);
        QVERIFY(requestsReach(3));
        const QStringList asked = requestOids(0xA0);
        QCOMPARE(QSet<QString>(asked.begin(), asked.end()), (QSet<QString>{oid(ReadGroup, 0)}));
        for (int i = 1; i < taken.size(); ++i)
            QVERIFY(taken.at(i).id > taken.at(i - 1).id);
        QCOMPARE(m_a->paramIndex(), 0);
        QVERIFY(m_a->paramValues().isEmpty());
        QCOMPARE(eventRows(), rows);
        QVERIFY(m_f.logRows().isEmpty());
        QVERIFY(m_a->paramTimer()->isActive());
    }

    // The window's request goes out, then a polling round replaces the station socket before the
    // reply comes: the reply still reaches the window, and the page is read without a resend.
    void replyAcrossTheSocketReplacement()
    {
        QVERIFY2(startSim(QStringLiteral("\"hold\":true")), qPrintable(m_sim->errorText()));
        QVERIFY(openMap(kHour));
        show(PairGroup);
        QVERIFY(requestsReach(1));
        QPointer<QUdpSocket> before = m_a->stationSocket();
        m_a->chkMonitoring()->setChecked(true);
        m_w->Change_State_Monitoring(true);
        QVERIFY(m_a->stationSocket() != before);
        QVERIFY(m_sim->send(QStringLiteral("hold %1 off").arg(kWindowStation)));
        QVERIFY(cycleDone(2));
        QVERIFY(takeRequests());
        QCOMPARE(requestOids(0xA0), (QStringList{oid(PairGroup, 0), oid(PairGroup, 1)}));
        QCOMPARE(m_a->paramValues().value(0).toInt(), 5);
        QCOMPARE(m_a->paramValues().value(1 << 8).toUInt(), 0x0A090807u);
        // The kept socket goes once its request is answered.
        QTRY_VERIFY(before.isNull());
        m_w->Change_State_Monitoring(false);
    }

    // "Применить" with nothing marked says so at once. Then each type code is written as its
    // editor shows it, one SetRequest per marked parameter in key order, each reported once when
    // it is sent; each confirmation clears its mark and writes the next.
    void writesEachTypeCode()
    {
        QVERIFY2(startSim(), qPrintable(m_sim->errorText()));
        QVERIFY(openMap(kHour));
        const QVector<WriteCase> cases = writeCases();
        show(WriteGroup);
        QVERIFY(cycleDone(cases.size()));
        QVERIFY(takeRequests());
        taken.clear();

        {
            ModalAnswerer answerer;
            answerer.answerMessageBox(QMessageBox::Ok);
            clickButton(QStringLiteral("Применить"));
            QVERIFY(answerer.waitHandled(1));
            QCOMPARE(answerer.seen().first().title, QStringLiteral("Применение изменений"));
            QCOMPARE(answerer.seen().first().text, QStringLiteral("Все параметры установлены"));
            QVERIFY(!m_a->paramSetMode());
            QTRY_COMPARE(ModalAnswerer::visibleMessageBoxes(), 0);
        }
        QVERIFY(m_f.logRows().isEmpty());

        for (int i = 0; i < cases.size(); ++i) {
            const quint64 key = quint64(i) << 8;
            cases.at(i).edit(editor(key), m_a->paramWidgets(), key);
            QVERIFY2(mark(key) == QStringLiteral("*"), cases.at(i).tag);
        }
        const int rows = eventRows();
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        clickButton(QStringLiteral("Применить"));
        QVERIFY(answerer.waitHandled(1, 10000));
        QCOMPARE(answerer.seen().first().text, QStringLiteral("Все параметры установлены"));
        QVERIFY(!m_a->paramSetMode());

        QVERIFY(takeRequests());
        QCOMPARE(taken.size(), cases.size());
        for (int i = 0; i < cases.size(); ++i) {
            const Request &r = taken.at(i);
            QVERIFY2(r.pdu == 0xA3 && r.bindings == 1, cases.at(i).tag);
            QVERIFY2(r.oid == cases.at(i).param.Get_OID(), cases.at(i).tag);
            QVERIFY2(r.community == kCommunityA, cases.at(i).tag);
            QVERIFY2(r.value.toHex() == cases.at(i).element,
                     qPrintable(QStringLiteral("%1: %2").arg(cases.at(i).tag,
                                                             QString::fromLatin1(r.value.toHex()))));
            QVERIFY2(mark(quint64(i) << 8) == QStringLiteral(" "), cases.at(i).tag);
        }

        // One report per confirmation, in the log and in the events table.
        const QStringList reports = rowsOf("0x109");
        QCOMPARE(reports.size(), cases.size());
        QCOMPARE(eventRows(), rows + cases.size());
        QCOMPARE(reports.at(2), QStringLiteral("%1|2|%2?oid=%3 val=167838211|0x109|2|параметр "
                                               "'Шлюз' установлен")
                                    .arg(m_f.login(), kWindowStation, oid(WriteGroup, 2)));
        QCOMPARE(reports.at(7).section(QLatin1Char('|'), 2, 2),
                 QStringLiteral("%1?oid=%2 val=Ок").arg(kWindowStation, oid(WriteGroup, 7)));
        // Each report names the value as it was sent: a MAC as its editor shows it, bit groups by
        // their numbers, containers with all their octets in hex (zeros inside included).
        const QStringList sentValues{"-5", "5", "167838211", "16951501", "00:1B:C3:04:E5:06",
                                     "5", "2", "Ок", "0xC8120007", "0xC8120007", "0xC8070000",
                                     "4000000000", "1.3.6.1.4.1", "100", "5000000000"};
        QCOMPARE(sentValues.size(), cases.size());
        for (int i = 0; i < cases.size(); ++i)
            QCOMPARE(reports.at(i).section(QLatin1Char('|'), 2, 2).section(QStringLiteral(" val="), 1),
                     sentValues.at(i));

        // The confirmed values are shown: the container's elements read back from what was sent.
        QCOMPARE(qobject_cast<QLineEdit *>(editor(ParamRows::elementKey(8 << 8, 2)))->text(),
                 QStringLiteral("18"));
        QCOMPARE(m_a->paramValues().value(2 << 8).toUInt(), 0x0A010203u);
    }

    // Every address, MAC and number field the page writes takes only what it can hold: a group
    // above its range, an empty group, a group typed over a shown value that kept a digit of
    // it, a number outside its line's range. "Применить" names each in one box and sends
    // nothing; the entry and its mark stay. Put right, the value goes out as the field shows it
    // (the first SetRequest is that one: none went before).
    void typedValuesRefusedBeforeAnythingIsSent_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("element");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("fixed");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("address, a group above 255")
            << 2 << 0 << "10.1.2.300" << "" << "Шлюз: 300 — больше 255" << "10.1.2.3"
            << QByteArray("40040a010203");
        QTest::newRow("address, an empty group") << 2 << 0 << "10..2.3" << ""
                                                 << "Шлюз: группа 2 не заполнена" << "10.1.2.3"
                                                 << QByteArray("40040a010203");
        QTest::newRow("address, typed over a value")
            << 2 << 0 << "192.168.0.1" << "127.87" << "Шлюз: 878 — больше 255" << "127.87.0.1"
            << QByteArray("40047f570001");
        QTest::newRow("short address, a group above 65535")
            << 3 << 0 << "1.2.70000" << "" << "Абонент: 70000 — больше 65535" << "1.2.43213"
            << QByteArray("47040102a8cd");
        QTest::newRow("mac, an empty group") << 4 << 0 << "00::11:22:33:44" << ""
                                             << "MAC: группа 2 не заполнена"
                                             << "00:1b:C3:04:e5:06" << QByteArray("0406001bc304e506");
        QTest::newRow("number line above its range")
            << 0 << 0 << "99999" << "" << "Целое: 99999 — больше 32767" << "-5"
            << QByteArray("0201fb");
        QTest::newRow("container element above its range")
            << 8 << 1 << "300" << "" << "Элемент 1: 300 — больше 255" << "200"
            << QByteArray("c8");
    }

    void typedValuesRefusedBeforeAnythingIsSent()
    {
        QFETCH(int, index);
        QFETCH(int, element);
        QFETCH(QString, before);
        QFETCH(QString, keys);
        QFETCH(QString, fault);
        QFETCH(QString, fixed);
        QFETCH(QByteArray, sent);
        QVERIFY2(startSim(), qPrintable(m_sim->errorText()));
        QVERIFY(openMap(kHour));
        show(WriteGroup);
        QVERIFY(cycleDone(writeCases().size()));
        QVERIFY(takeRequests());
        taken.clear();

        const quint64 row = quint64(index) << 8;
        const quint64 key = element == 0 ? row : ParamRows::elementKey(row, quint32(element));
        auto *field = qobject_cast<QLineEdit *>(editor(key));
        QVERIFY(field);
        field->setText(before);
        if (!keys.isEmpty())
            typeOverFromHome(field, keys);
        const QString shown = TypedField::shown(field);
        QCOMPARE(mark(row), QStringLiteral("*"));
        {
            ModalAnswerer answerer;
            answerer.answerMessageBox(QMessageBox::Ok);
            clickButton(QStringLiteral("Применить"));
            QVERIFY(answerer.waitHandled(1));
            QCOMPARE(answerer.boxes(), QStringList(QStringLiteral("Применение изменений|Ничего не "
                                                                  "отправлено:\n") +
                                                   fault));
            QTRY_COMPARE(ModalAnswerer::visibleMessageBoxes(), 0);
        }
        QVERIFY(!m_a->paramSetMode());
        QCOMPARE(TypedField::shown(field), shown);
        QCOMPARE(mark(row), QStringLiteral("*"));

        field->setText(fixed);
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        clickButton(QStringLiteral("Применить"));
        QVERIFY(answerer.waitHandled(1, 10000));
        QCOMPARE(answerer.seen().first().text, QStringLiteral("Все параметры установлены"));
        QVERIFY(takeRequests());
        QVERIFY(!requestOids(0xA3).isEmpty());
        const Request &first = [&]() -> const Request & {
            for (const Request &r : taken) {
                if (r.pdu == 0xA3)
                    return r;
            }
            return taken.first();
        }();
        QCOMPARE(first.oid, oid(WriteGroup, index));
        QVERIFY2(first.value.toHex().contains(sent), first.value.toHex().constData());
    }

    // A reply with another value than the one written leaves the mark; the write goes out again
    // after the interval under a new id, each reply reported: not set, then set.
    void differingReplyIsSentAgain()
    {
        QVERIFY2(startSim(QStringLiteral(R"("setAnswers":{"%1":{"type":"INTEGER","value":99}})")
                              .arg(oid(WriteGroup, 0))),
                 qPrintable(m_sim->errorText()));
        QVERIFY(openMap(400));
        show(WriteGroup);
        QVERIFY(cycleDone(writeCases().size()));
        QVERIFY(takeRequests());
        taken.clear();
        digits(editor(0), 12);
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        clickButton(QStringLiteral("Применить"));
        QVERIFY(requestsReach(1));
        QCOMPARE(mark(0), QStringLiteral("*"));
        QVERIFY(m_a->paramSetMode());
        QVERIFY(m_sim->send(QStringLiteral("setanswer %1 %2 off").arg(kWindowStation, oid(WriteGroup, 0))));
        QVERIFY(answerer.waitHandled(1, 10000));
        QVERIFY(takeRequests());
        QVERIFY(taken.size() >= 2);
        const QStringList written = requestOids(0xA3);
        QCOMPARE(QSet<QString>(written.begin(), written.end()), (QSet<QString>{oid(WriteGroup, 0)}));
        QVERIFY(taken.at(1).id > taken.at(0).id);
        QCOMPARE(mark(0), QStringLiteral(" "));
        const QStringList reports = rowsOf("0x109");
        QCOMPARE(reports.size(), taken.size());
        for (int i = 0; i + 1 < reports.size(); ++i)
            QCOMPARE(reports.at(i).section(QLatin1Char('|'), 4),
                     QStringLiteral("3|параметр 'Целое' не установлен: ответ не подтвердил значение"));
        QCOMPARE(reports.last().section(QLatin1Char('|'), 4),
                 QStringLiteral("2|параметр 'Целое' установлен"));
    }

    // A write the station refuses is no setting: its report, the events table, and the last box
    // of the series name it as not set with the station's error; the station keeps its value.
    // One that is not answered is reported as not set at each time-out.
    void refusedAndUnansweredWrites()
    {
        QVERIFY2(startSim(), qPrintable(m_sim->errorText()));
        QVERIFY(openMap(400));
        show(WriteGroup);
        QVERIFY(cycleDone(writeCases().size()));
        QVERIFY(m_f.clearLog());
        const int rows = eventRows();

        QVERIFY(m_sim->send(QStringLiteral("error %1 17 1").arg(kWindowStation)));
        digits(editor(0), 12);
        {
            ModalAnswerer answerer;
            answerer.answerMessageBoxText(QStringLiteral("Пропустить"));
            answerer.answerMessageBox(QMessageBox::Ok);
            clickButton(QStringLiteral("Применить"));
            QVERIFY(answerer.waitHandled(2, 10000));
            QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Применение изменений"));
            QCOMPARE(answerer.seen().at(1).text,
                     QStringLiteral("Следующие параметры не установлены:\nЦелое (Параметр только "
                                    "для чтения)"));
            QTRY_COMPARE(ModalAnswerer::visibleMessageBoxes(), 0);
        }
        QCOMPARE(rowsOf("0x109"),
                 QStringList{QStringLiteral("%1|2|%2?oid=%3 val=12|0x109|3|параметр 'Целое' не "
                                            "установлен: Параметр только для чтения")
                                 .arg(m_f.login(), kWindowStation, oid(WriteGroup, 0))});
        QCOMPARE(m_sim->command(QStringLiteral("get %1 %2").arg(kWindowStation, oid(WriteGroup, 0))),
                 QStringLiteral("value %1 %2 INTEGER 0").arg(kWindowStation, oid(WriteGroup, 0)));
        // The events table: the station's error reply, then the write not set.
        const EventCells table(*m_w);
        QCOMPARE(table.rowCount(), rows + 2);
        QCOMPARE(table.text(1, 1), QStringLiteral("Сеть"));
        QCOMPARE(table.text(1, 2), QStringLiteral("Ошибка в ответе станции"));
        QCOMPARE(table.text(1, 4), QStringLiteral("Параметр только для чтения"));
        QCOMPARE(table.text(0, 2), QStringLiteral("Не установлен"));
        QCOMPARE(mark(0), QStringLiteral(" "));

        QVERIFY(m_f.clearLog());
        QVERIFY(m_sim->send(QStringLiteral("error %1 0").arg(kWindowStation)));
        QVERIFY(m_sim->send(QStringLiteral("silent %1 on").arg(kWindowStation)));
        QVERIFY(takeRequests());
        taken.clear();
        digits(editor(0), 13);
        clickButton(QStringLiteral("Применить"));
        QVERIFY(requestsReach(2));
        QVERIFY(QTest::qWaitFor([&] { return !rowsOf("0x109").isEmpty(); }, 10000));
        QCOMPARE(rowsOf("0x109").first().section(QLatin1Char('|'), 4),
                 QStringLiteral("1|параметр 'Целое' не установлен: нет ответа"));
        QCOMPARE(mark(0), QStringLiteral("*"));
        clickButton(QStringLiteral("Выход"));
    }

    // Answers to a write that must not pass as its confirmation. An echo without a value or of
    // another syntax would compare as the getters' zero: it is no setting, and the series ends
    // naming the parameter not set. An error status with an index beyond the bindings is still
    // the station's refusal. An echo the window cannot read, or the right value under another
    // request's id, is no answer: the write goes out again. The station keeps its value.
    void writeAnswersThatDoNotConfirm_data()
    {
        QTest::addColumn<QStringList>("station"); // simulator commands: %1 address, %2 OID
        QTest::addColumn<int>("written");
        QTest::addColumn<QStringList>("answers"); // the operator's buttons before the last box
        QTest::addColumn<QString>("why");         // empty: no answer, the write is sent again
        const QString echo = QStringLiteral("setanswer %1 %2 ");
        QTest::newRow("0 echoed with NULL")
            << QStringList{echo + "NULL"} << 0 << QStringList() << "ответ без значения";
        QTest::newRow("0 echoed as a Counter32 0")
            << QStringList{echo + "Counter32 0"} << 0 << QStringList() << "несовпадение типов";
        QTest::newRow("echoed as a text")
            << QStringList{echo + "OctetString 7"} << 7 << QStringList() << "несовпадение типов";
        QTest::newRow("0 echoed with noSuchObject")
            << QStringList{echo + "noSuchObject"} << 0 << QStringList() << QString();
        QTest::newRow("error index beyond the bindings")
            << QStringList{"error %1 4 9"} << 7 << QStringList{"Пропустить"}
            << "Параметр только для чтения";
        QTest::newRow("the value under another request's id")
            << QStringList{echo + "INTEGER 7", "wrongid %1 on"} << 7 << QStringList() << QString();
    }
    void writeAnswersThatDoNotConfirm()
    {
        QFETCH(QStringList, station);
        QFETCH(int, written);
        QFETCH(QStringList, answers);
        QFETCH(QString, why);
        const QString o = oid(WriteGroup, 0);
        const QString held = QStringLiteral("value %1 %2 INTEGER 5").arg(kWindowStation, o);
        QVERIFY2(startSim(), qPrintable(m_sim->errorText()));
        QVERIFY(m_sim->send(QStringLiteral("set %1 %2 INTEGER 5").arg(kWindowStation, o)));
        QVERIFY(openMap(300));
        show(WriteGroup);
        QVERIFY(cycleDone(writeCases().size()));
        QCOMPARE(qobject_cast<QLineEdit *>(editor(0))->text(), QStringLiteral("5"));
        for (const QString &command : station)
            QVERIFY2(m_sim->send(command.arg(kWindowStation, o)), qPrintable(command));
        QVERIFY(m_f.clearLog());
        QVERIFY(takeRequests());
        taken.clear();

        const int rows = eventRows();
        digits(editor(0), written);
        QCOMPARE(mark(0), QStringLiteral("*"));
        ModalAnswerer answerer;
        for (const QString &a : answers)
            answerer.answerMessageBoxText(a);
        answerer.answerMessageBox(QMessageBox::Ok);
        clickButton(QStringLiteral("Применить"));
        if (why.isEmpty()) {
            QVERIFY(QTest::qWaitFor(
                [&] { return takeRequests() && requestOids(0xA3).size() >= 2; }, 10000));
            QVERIFY(QTest::qWaitFor([&] { return !rowsOf("0x109").isEmpty(); }, 10000));
            QCOMPARE(rowsOf("0x109").first().section(QLatin1Char('|'), 4),
                     QStringLiteral("1|параметр 'Целое' не установлен: нет ответа"));
            QCOMPARE(mark(0), QStringLiteral("*"));
            QVERIFY(m_a->paramSetMode());
            QCOMPARE(answerer.seen().size(), 0);
            clickButton(QStringLiteral("Выход"));
        } else {
            QVERIFY(answerer.waitHandled(answers.size() + 1, 10000));
            QCOMPARE(answerer.seen().last().title, QStringLiteral("Применение изменений"));
            QCOMPARE(answerer.seen().last().text,
                     QStringLiteral("Следующие параметры не установлены:\nЦелое (%1)").arg(why));
            QCOMPARE(rowsOf("0x109"),
                     QStringList{QStringLiteral("%1|2|%2?oid=%3 val=%4|0x109|3|параметр 'Целое' "
                                                "не установлен: %5")
                                     .arg(m_f.login(), kWindowStation, o)
                                     .arg(written)
                                     .arg(why)});
            QCOMPARE(mark(0), QStringLiteral(" "));
            QVERIFY(!m_a->paramSetMode());
            QVERIFY(takeRequests());
            QCOMPARE(requestOids(0xA3), QStringList{o});
        }
        for (const QString &row : m_f.logRows())
            QVERIFY2(!row.endsWith(QStringLiteral("' установлен")), qPrintable(row));
        // The events table shows the newest row first.
        const EventCells table(*m_w);
        for (int r = 0; r + rows < table.rowCount(); ++r) {
            for (int c = 0; c < table.columnCount(); ++c) {
                const QString text = table.text(r, c);
                QVERIFY2(text != QStringLiteral("Успешно") &&
                             !text.endsWith(QStringLiteral("' установлен")),
                         qPrintable(text));
            }
        }
        QCOMPARE(m_sim->command(QStringLiteral("get %1 %2").arg(kWindowStation, o)), held);
    }

    // A container whose fields share an octet, read from octets written by hand: each element's
    // editor shows its field; written back with two fields changed, the octets carry the change
    // and keep the rest.
    void containerFieldsBothWays()
    {
        QVERIFY2(startSim(), qPrintable(m_sim->errorText()));
        QVERIFY(openMap(kHour));
        show(BlockGroup);
        QVERIFY(cycleDone(1));
        const quint64 e1 = ParamRows::elementKey(0, 1), e2 = ParamRows::elementKey(0, 2),
                      e3 = ParamRows::elementKey(0, 3), e4 = ParamRows::elementKey(0, 4);
        auto box = [&](int j) {
            return qobject_cast<QCheckBox *>(editor(ParamRows::bitKey(e1, j)));
        };
        QCOMPARE((QList<bool>{box(0)->isChecked(), box(1)->isChecked(), box(2)->isChecked()}),
                 (QList<bool>{true, false, true}));
        auto line = [&](quint64 key) { return qobject_cast<QLineEdit *>(editor(key))->text(); };
        QCOMPARE(line(e2), QStringLiteral("9"));
        QCOMPARE(m_a->paramValues().value(e3).toByteArray().toHex(), QByteArray("001bc304e506"));
        QCOMPARE(line(e4), QStringLiteral("1.3.6.1.4.1.9"));
        QVERIFY(!m_a->paramValues().contains(0));

        box(0)->click();
        digits(editor(e2), 17);
        QCOMPARE(mark(0), QStringLiteral("*"));
        QVERIFY(takeRequests());
        taken.clear();
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        clickButton(QStringLiteral("Применить"));
        QVERIFY(answerer.waitHandled(1, 10000));
        QVERIFY(takeRequests());
        QCOMPARE(taken.size(), 1);
        QCOMPARE(taken.first().value.toHex(), QByteArray("040d8c001bc304e5062b0601040109"));
        QCOMPARE(mark(0), QStringLiteral(" "));
        QCOMPARE(m_a->paramValues().value(e2).toULongLong(), 17ull);
        QCOMPARE(m_a->paramValues().value(ParamRows::bitKey(e1, 0)).toBool(), false);
    }

    // Error replies while reading and while writing, each answer of the question: what is asked
    // again, what is skipped, how long "Пропустить все" holds, and what "Прервать" stops.
    void errorRepliesAnswered_data()
    {
        QTest::addColumn<bool>("writing");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("asked");     // the OIDs' numbers asked, in order
        QTest::addColumn<QStringList>("questions"); // the parameters the questions name
        QTest::addColumn<bool>("finished");         // the cycle or series came to its end
        const QString retry = QStringLiteral("Повторить"), skip = QStringLiteral("Пропустить"),
                      all = QStringLiteral("Пропустить все"), abort = QStringLiteral("Прервать");
        QTest::newRow("read retry") << false << QStringList{retry, skip, skip, skip}
                                    << QStringList{"0", "0", "1", "2", "3"}
                                    << QStringList{"0", "0", "1", "3"} << true;
        QTest::newRow("read skip") << false << QStringList{skip, skip, skip}
                                   << QStringList{"0", "1", "2", "3"}
                                   << QStringList{"0", "1", "3"} << true;
        QTest::newRow("read skip all") << false << QStringList{all}
                                       << QStringList{"0", "1", "2", "3"} << QStringList{"0"}
                                       << true;
        QTest::newRow("read abort") << false << QStringList{abort} << QStringList{"0"}
                                    << QStringList{"0"} << false;
        QTest::newRow("write retry") << true << QStringList{retry, skip, skip, skip}
                                     << QStringList{"0", "0", "1", "2", "3"}
                                     << QStringList{"0", "0", "1", "3"} << true;
        QTest::newRow("write skip") << true << QStringList{skip, skip, skip}
                                    << QStringList{"0", "1", "2", "3"}
                                    << QStringList{"0", "1", "3"} << true;
        // Skip-all holds until the write of parameter 2 is confirmed; parameter 3 asks again.
        QTest::newRow("write skip all") << true << QStringList{all, skip}
                                        << QStringList{"0", "1", "2", "3"}
                                        << QStringList{"0", "3"} << true;
        QTest::newRow("write abort") << true << QStringList{abort} << QStringList{"0"}
                                     << QStringList{"0"} << false;
    }

    void errorRepliesAnswered()
    {
        QFETCH(bool, writing);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, questions);
        QFETCH(bool, finished);
        QVERIFY2(startSim(), qPrintable(m_sim->errorText()));
        QVERIFY(openMap(kHour));
        const quint8 pdu = writing ? 0xA3 : 0xA0;

        auto answerer = std::make_unique<ModalAnswerer>();
        if (writing) {
            // The read at opening meets the errors too: skipped all at once.
            answerer->answerMessageBoxText(QStringLiteral("Пропустить все"));
            show(ErrorGroup);
            QVERIFY(cycleDone(4));
            QCOMPARE(answerer->seen().size(), 1);
            QVERIFY(takeRequests());
            taken.clear();
            QVERIFY(m_f.clearLog());
            answerer = std::make_unique<ModalAnswerer>();
            for (int n = 0; n < 4; ++n)
                digits(editor(quint64(n) << 8), 7);
        }
        for (const QString &a : answers)
            answerer->answerMessageBoxText(a);
        if (writing && finished)
            answerer->answerMessageBox(QMessageBox::Ok);
        const int boxes = answers.size() + (writing && finished ? 1 : 0);
        if (writing)
            clickButton(QStringLiteral("Применить"));
        else
            show(ErrorGroup);
        QVERIFY(answerer->waitHandled(boxes, 10000));

        if (finished && !writing)
            QVERIFY(cycleDone(4));
        if (!finished) {
            // The answer is taken in a turn of its own.
            QTRY_COMPARE(ModalAnswerer::visibleMessageBoxes(), 0);
            QVERIFY(!m_a->paramTimer()->isActive());
        }
        QVERIFY(takeRequests());
        QStringList numbers;
        for (const QString &o : requestOids(pdu))
            numbers << o.section(QLatin1Char('.'), -2, -2);
        QCOMPARE(numbers, asked);

        QStringList named;
        for (int i = 0; i < questions.size(); ++i) {
            const ModalAnswerer::Seen &seen = answerer->seen().at(i);
            QCOMPARE(seen.title, QStringLiteral("Ошибка snmp сообщения"));
            QCOMPARE(seen.informative, QStringLiteral("Несуществующая переменная"));
            named << seen.text.section(QLatin1Char(' '), -1).remove(QLatin1Char(']'));
        }
        QCOMPARE(named, questions);
        // The parameters skipped are told as not set; the one the station took is not.
        if (writing && finished)
            QCOMPARE(answerer->seen().last().text,
                     QStringLiteral("Следующие параметры не установлены:\nОшибка 0 (Несуществующая "
                                    "переменная)\nОшибка 1 (Несуществующая переменная)\nОшибка 3 "
                                    "(Несуществующая переменная)"));
        QCOMPARE(answerer->seen().size(), boxes);

        if (!writing) {
            QCOMPARE(m_a->paramDialog()->isVisible(), finished);
            QCOMPARE(m_a->menuAddress().isEmpty(), !finished);
            if (finished)
                QCOMPARE(m_a->paramValues().value(2 << 8).toInt(), 1);
        } else {
            QVERIFY(m_a->paramDialog()->isVisible());
            for (int n = 0; n < 4; ++n)
                QCOMPARE(mark(quint64(n) << 8),
                         finished ? QStringLiteral(" ") : QStringLiteral("*"));
            QCOMPARE(m_a->paramSetMode(), !finished);
        }
        // Each error reply is logged for the station, asked about or not.
        QCOMPARE(rowsOf("0x004").size(), asked.size() - asked.count(QStringLiteral("2")));
    }

    // While the question waits for the operator, the map goes on being polled: the neighbour's
    // new fault is shown and logged; the question stays the only box.
    void pollingGoesOnUnderTheQuestion()
    {
        QVERIFY2(startSim(), qPrintable(m_sim->errorText()));
        QVERIFY(openMap(kHour));
        show(ErrorGroup);
        QTRY_COMPARE(ModalAnswerer::visibleMessageBoxes(), 1);
        QVERIFY(!m_a->paramTimer()->isActive());

        m_a->chkMonitoring()->setChecked(true);
        m_w->Change_State_Monitoring(true);
        QTRY_COMPARE(m_a->map()->Get_Stantion(1)->Get_State(), quint8(3));
        QVERIFY(m_sim->send(
            QStringLiteral("set %1 %2 INTEGER 1").arg(kNeighbour, PollFixture::Status)));
        m_w->Timer_State_Event();
        QTRY_COMPARE(m_a->map()->Get_Stantion(1)->Get_State(), quint8(4));
        QTRY_VERIFY(!rowsOf("0x401").isEmpty());
        QVERIFY(rowsOf("0x401").first().contains(kNeighbour));
        QCOMPARE(ModalAnswerer::visibleMessageBoxes(), 1);

        // "Применить" waits for the answer; the answer steps the window on.
        clickButton(QStringLiteral("Применить"));
        QVERIFY(!m_a->paramSetMode());
        QCOMPARE(ModalAnswerer::visibleMessageBoxes(), 1);
        ModalAnswerer answerer;
        answerer.answerMessageBoxText(QStringLiteral("Пропустить все"));
        QVERIFY(answerer.waitHandled(1));
        QVERIFY(cycleDone(4));
        m_w->Change_State_Monitoring(false);
    }

    // An open question goes with its window, unanswered: a new opening reads its own page, and
    // "Выход" leaves no question behind.
    void questionGoesWithItsWindow()
    {
        QVERIFY2(startSim(), qPrintable(m_sim->errorText()));
        QVERIFY(openMap(kHour));
        show(ErrorGroup);
        QTRY_COMPARE(ModalAnswerer::visibleMessageBoxes(), 1);
        show(PairGroup);
        QCOMPARE(ModalAnswerer::visibleMessageBoxes(), 0);
        QVERIFY(cycleDone(2));
        QCOMPARE(m_a->paramValues().value(0).toInt(), 5);

        show(ErrorGroup);
        QTRY_COMPARE(ModalAnswerer::visibleMessageBoxes(), 1);
        clickButton(QStringLiteral("Выход"));
        QCOMPARE(ModalAnswerer::visibleMessageBoxes(), 0);
        QVERIFY(!m_a->paramDialog()->isVisible());
        QVERIFY(!m_a->paramTimer()->isActive());
    }

    // Replies that are not the window's current answer are passed over: another community, a
    // stale id, an unknown OID, a damaged body; a value of the wrong syntax is not stored but
    // the read goes on; a repeated error reply opens no second question.
    void foreignRepliesPassedOver()
    {
        // The test answers as the station itself; the next test's load starts the simulator
        // again.
        m_sim->stop();
        QUdpSocket agent;
        QVERIFY2(agent.bind(QHostAddress(kWindowStation), 161), qPrintable(agent.errorString()));
        QVERIFY(openMap(kHour));
        // The window is served meanwhile: its socket is read in the event loop.
        auto next = [&agent]() {
            if (!QTest::qWaitFor([&agent] { return agent.hasPendingDatagrams(); }, 5000))
                return QNetworkDatagram();
            return agent.hasPendingDatagrams() ? agent.receiveDatagram() : QNetworkDatagram();
        };
        show(PairGroup);
        QNetworkDatagram request = next();
        Request r;
        QVERIFY(readRequest(request.data(), r));
        QCOMPARE(r.oid, oid(PairGroup, 0));
        const qint32 id = qint32(r.id);
        auto reply = [&](const QByteArray &d) {
            agent.writeDatagram(d, request.senderAddress(), request.senderPort());
        };
        using PollFixture::response;
        reply(response(id, oid(PairGroup, 0), 11, QStringLiteral("other")));
        reply(response(id - 1, oid(PairGroup, 0), 12, kCommunityA));
        reply(response(id, QStringLiteral("1.3.6.1.4.1.233.99.9.0"), 13, kCommunityA));
        reply(response(id, oid(PairGroup, 0), 14, kCommunityA).chopped(3));
        reply(response(id, oid(PairGroup, 0), 15, kCommunityA));
        request = next();
        QVERIFY2(readRequest(request.data(), r), request.data().toHex().constData());
        QCOMPARE(r.oid, oid(PairGroup, 1));
        QCOMPARE(m_a->paramValues().value(0).toInt(), 15);

        // An INTEGER for an address: passed over, the read goes on to its end.
        reply(response(qint32(r.id), oid(PairGroup, 1), 16, kCommunityA));
        QVERIFY(cycleDone(2));
        QVERIFY(!m_a->paramValues().contains(1 << 8));
        QCOMPARE(ModalAnswerer::visibleMessageBoxes(), 0);

        // The same error reply twice: one question.
        show(PairGroup);
        request = next();
        QVERIFY(readRequest(request.data(), r));
        const int rows = eventRows();
        reply(response(qint32(r.id), oid(PairGroup, 0), 0, kCommunityA, 2, 1));
        QTRY_COMPARE(ModalAnswerer::visibleMessageBoxes(), 1);
        QSignalSpy readable(m_a->stationSocket(), &QUdpSocket::readyRead);
        reply(response(qint32(r.id), oid(PairGroup, 0), 0, kCommunityA, 2, 1));
        // Read off the socket is handled: the handler reads and handles in one go.
        QTRY_VERIFY(!readable.isEmpty() && !m_a->stationSocket()->hasPendingDatagrams());
        QCOMPARE(ModalAnswerer::visibleMessageBoxes(), 1);
        QCOMPARE(eventRows(), rows + 1);
        ModalAnswerer answerer;
        answerer.answerMessageBoxText(QStringLiteral("Прервать"));
        QVERIFY(answerer.waitHandled(1));
        QTRY_VERIFY(!m_a->paramDialog()->isVisible());
    }

    // The window belongs to the station whose menu opened it: the menus of another station,
    // opened and dismissed on the map and in the list while the window reads, change nothing;
    // every read and write of the window reaches its station, and its reports name it. Opened
    // from the other station's menu, the window is that station's.
    void windowStaysWithItsStation()
    {
        QVERIFY2(startSim(), qPrintable(m_sim->errorText()));
        QVERIFY(openMap(kHour));
        QVERIFY2(openFromMenu(RefreshGroup, 0, true), qPrintable(m_menuFault));
        QVERIFY(m_a->paramDialog() && m_a->paramDialog()->isVisible());

        QStringList atWindow, atNeighbour;
        auto look = [&] {
            atWindow << windowRequestsAt(kWindowStation);
            atNeighbour << windowRequestsAt(kNeighbour);
        };
        QTRY_VERIFY((look(), !atWindow.isEmpty()));
        {
            MenuAnswers answers({QString(), QString()});
            stationMenu(1, true);
            stationMenu(1, false);
            QVERIFY2(answers.waitAnswered(), qPrintable(answers.fault()));
        }
        // The page refreshes every 500 ms: reads go on after the menus.
        const int before = atWindow.size();
        QTRY_VERIFY_WITH_TIMEOUT((look(), atWindow.size() >= before + 2), 10000);

        // Edited and applied in one go, before a refresh could put the value read back.
        const int rows = eventRows();
        {
            ModalAnswerer answerer;
            answerer.answerMessageBox(QMessageBox::Ok);
            digits(editor(0), 4321);
            QCOMPARE(mark(0), QStringLiteral("*"));
            clickButton(QStringLiteral("Применить"));
            QVERIFY(answerer.waitHandled(1, 10000));
            QCOMPARE(answerer.seen().first().text, QStringLiteral("Все параметры установлены"));
        }
        look();
        QVERIFY(atWindow.contains(QStringLiteral("S ") + oid(RefreshGroup, 0)));
        for (const QString &r : atWindow)
            QVERIFY2(r.endsWith(QLatin1Char(' ') + oid(RefreshGroup, 0)), qPrintable(r));
        QCOMPARE(atNeighbour, QStringList());

        const QStringList reports = rowsOf("0x109");
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first().section(QLatin1Char('|'), 2, 2),
                 QStringLiteral("%1?oid=%2 val=4321").arg(kWindowStation, oid(RefreshGroup, 0)));
        QCOMPARE(eventRows(), rows + 1);
        const EventCells table(*m_w);
        QCOMPARE(table.text(0, 1), QStringLiteral("Установка параметров из меню формы"));
        QVERIFY2(table.text(0, 0).contains(kWindowName + QStringLiteral(" - ") + kWindowStation),
                 qPrintable(table.text(0, 0)));

        QCOMPARE(m_a->paramDialog()->windowTitle(),
                 page(RefreshGroup) + QStringLiteral(": ") + kWindowName + QStringLiteral(" - ") +
                     kWindowStation);

        // Opened from the neighbour's menu in the list, the window is the neighbour's.
        windowRequestsAt(kWindowStation);
        QVERIFY2(openFromMenu(RefreshGroup, 1, false), qPrintable(m_menuFault));
        QCOMPARE(m_a->paramDialog()->windowTitle(),
                 page(RefreshGroup) + QStringLiteral(": ") + kNeighbourName +
                     QStringLiteral(" - ") + kNeighbour);
        QCOMPARE(m_a->menuStation(), 1);
        atWindow.clear();
        atNeighbour.clear();
        QTRY_VERIFY_WITH_TIMEOUT((look(), !atNeighbour.isEmpty()), 10000);
        for (const QString &r : atNeighbour)
            QCOMPARE(r, QStringLiteral("G ") + oid(RefreshGroup, 0));
        QCOMPARE(atWindow, QStringList());
    }

    // The station of an open window leaves the map (the map is closed, or its record is
    // removed): the window closes, and "Применить" pressed on it writes to no station.
    void windowOfAStationThatLeftTheMapWritesNowhere_data()
    {
        QTest::addColumn<bool>("mapClosed");
        QTest::newRow("map closed") << true;
        QTest::newRow("station removed") << false;
    }
    void windowOfAStationThatLeftTheMapWritesNowhere()
    {
        QFETCH(bool, mapClosed);
        QVERIFY2(startSim(), qPrintable(m_sim->errorText()));
        QVERIFY(openMap(kHour));
        QVERIFY2(openFromMenu(PairGroup, 0, true), qPrintable(m_menuFault));
        QVERIFY(cycleDone(2));
        digits(editor(0), 9);
        QCOMPARE(mark(0), QStringLiteral("*"));
        if (mapClosed)
            m_w->on_MAP_Close_triggered();
        else
            station(0)->Set_Removed();
        windowRequestsAt(kWindowStation);
        windowRequestsAt(kNeighbour);

        ModalAnswerer answerer;
        clickButton(QStringLiteral("Применить"));
        QVERIFY(!m_a->paramDialog()->isVisible());
        QVERIFY(!m_a->paramTimer()->isActive());
        // A request would have gone out in the click; the simulator has it within a moment.
        QTest::qWait(300);
        QCOMPARE(windowRequestsAt(kWindowStation), QStringList());
        QCOMPARE(windowRequestsAt(kNeighbour), QStringList());
        QVERIFY(rowsOf("0x109").isEmpty());
        QVERIFY(answerer.seen().isEmpty());
    }

    // The monitor closed by the operator ("Да" to its question) ends its event loop with the
    // status it ends with when no parameter window is open, and from then on no station hears
    // from it: neither the polling nor the window's refreshing reads.
    void closingTheMonitorEndsEverything_data()
    {
        QTest::addColumn<bool>("windowOpen");
        QTest::newRow("no parameter window") << false;
        QTest::newRow("parameter window open") << true;
    }
    void closingTheMonitorEndsEverything()
    {
        QFETCH(bool, windowOpen);
        QVERIFY2(startSim(), qPrintable(m_sim->errorText()));
        QVERIFY(openMap(kHour));
        m_a->settings().pollPeriod = 200;
        m_a->chkMonitoring()->setChecked(true);
        m_w->Change_State_Monitoring(true);
        if (windowOpen) {
            QVERIFY2(openFromMenu(RefreshGroup, 0, true), qPrintable(m_menuFault));
            QVERIFY(m_a->paramDialog()->isVisible());
        }
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        auto received = [this](const QString &address) {
            return m_sim->counter(address, QStringLiteral("received"));
        };
        const qint64 neighbourBefore = received(kNeighbour);
        QTRY_VERIFY_WITH_TIMEOUT(received(kNeighbour) > neighbourBefore, 10000);
        if (windowOpen) {
            QStringList asked;
            QTRY_VERIFY_WITH_TIMEOUT((asked << windowRequestsAt(kWindowStation), !asked.isEmpty()),
                                     10000);
        }

        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Yes);
        QTimer::singleShot(0, m_w.get(), [this] { m_w->close(); });
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(20000);
        const int status = QCoreApplication::exec();
        guard.stop();
        QCOMPARE(status, 0);
        QVERIFY(answerer.waitHandled(1));
        QCOMPARE(answerer.seen().first().text,
                 QStringLiteral("Вы уверены что желаете закрыть приложение?"));
        QVERIFY(!m_w->isVisible());
        QVERIFY(!m_a->paramDialog() || !m_a->paramDialog()->isVisible());
        for (const QTimer *timer : m_w->findChildren<QTimer *>())
            QVERIFY2(!timer->isActive(), qPrintable(QString::number(timer->interval())));

        // Longer than a polling period and a refresh together.
        const qint64 windowStation = received(kWindowStation);
        const qint64 neighbour = received(kNeighbour);
        QTest::qWait(1500);
        QCOMPARE(received(kWindowStation), windowStation);
        QCOMPARE(received(kNeighbour), neighbour);
    }

private:
    QWidget *editor(quint64 key) { return m_a->paramWidgets().value(key); }
};

QTEST_MAIN(TestParamExchange)
#include "tst_paramexchange.moc"
