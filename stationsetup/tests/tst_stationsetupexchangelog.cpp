#include "ExchangeFixture.h"

#include "StartupFixture.h"
#include "platform/Registry.h"

#include <QProgressDialog>
#include <QSqlDatabase>
#include <QAbstractButton>
#include <QPushButton>

using namespace ExchangeFixture;

Q_DECLARE_METATYPE(Texts)

namespace {
// The answer time-out of a window whose station answers: the answer always comes, sooner or
// later on a loaded machine.
constexpr int kAnswerMs = 30000;

// Parameter n of group 1 whose name is `name`.
OIDPrototipe named(int n, int type, const QString &name)
{
    OIDPrototipe p = FormFixture::parameter(type, 255, {{256, name}}, oid(n));
    p.Set_Group(1);
    return p;
}
} // namespace

// The event-log rows of the exchange, in a database of the test's own: the texts of a write in
// rows of at most 510 characters, write time-outs, error replies with their NULL texts in rows
// of at most 509, an undecodable reply, and replies that are not the station's answer.
class TestStationSetupExchangeLog : public StartupTestCase, public ExchangeFixture::Window
{
    Q_OBJECT
public:
    TestStationSetupExchangeLog() : StartupTestCase(QStringLiteral("ssexlog")) {}

private:
    int m_before = 0;

    // The window writes its rows from here on.
    void logFromNow()
    {
        a().setLogDatabase(TestDatabase::host(), f->databaseName());
        // The writer follows the working connection, which the declined start-up left on the
        // refusing address: it is moved to the test's server, as hostpick would move it.
        const QString working = QStringLiteral("MyConn");
        if (QSqlDatabase::contains(working))
            QSqlDatabase::database(working, false).setHostName(TestDatabase::host());
        a().makeLogger();
        m_before = f->logRows().size();
    }
    // The exchange's rows (type_obj 2) written since.
    QStringList newRows()
    {
        QStringList rows;
        for (const QString &r : f->logRows().mid(m_before)) {
            if (r.startsWith(QLatin1String("none|2|")))
                rows << r;
        }
        return rows;
    }
    static QString row(const QString &address, uint event, quint64 value, const QString &text)
    {
        return QStringLiteral("none|2|%1|0x%2|%3|%4")
            .arg(address, QString::number(event, 16), QString::number(value), text);
    }
    // The texts of these parameters joined as `groups` says: "0+1" is the texts of parameters
    // 1 and 2 in one row, "" a row with an empty text; each text followed by `separator`.
    QStringList joined(const QStringList &groups, const QString &separator)
    {
        QStringList out;
        for (const QString &group : groups) {
            QString text;
            if (!group.isEmpty()) {
                for (const QString &n : group.split(QLatin1Char('+')))
                    text += w->Widget_Value_Text(oid(n.toInt() + 1)) + separator;
            }
            out << text;
        }
        return out;
    }

private slots:
    void init()
    {
        StartupTestCase::init();
        // The window's own start-up is given no server and ends at once;
        // only the exchange's writer reaches the database.
        Registry::setValue(QStringLiteral("Zelkon"), QStringLiteral("iphost"),
                           QStringLiteral("0.0.0.0"));
    }
    void cleanup() { closeWindow(); }

    // Each SetRequest logs the texts of what it writes in rows of at most 510 characters (a
    // longer text alone, after an empty row when it comes first); each time-out after a send
    // logs "Нет ответа на установку " with the texts of what got no answer. Skipped, the
    // parameters are logged as not set for want of an answer, and the series ends not done.
    void writeRows_data()
    {
        QTest::addColumn<QVector<int>>("lengths");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QString>("answer"); // to "Устройство не отвечает на запрос"
        const QString abort = QStringLiteral("Прервать");
        QTest::newRow("one row") << QVector<int>{10, 10} << QStringList{"0+1"} << abort;
        QTest::newRow("split before 510")
            << QVector<int>{300, 300, 100} << QStringList{"0", "1+2"} << abort;
        QTest::newRow("long first text")
            << QVector<int>{600, 10} << QStringList{"", "0", "1"} << abort;
        QTest::newRow("one row, skipped")
            << QVector<int>{10, 10} << QStringList{"0+1"} << QStringLiteral("Пропустить");
    }
    void writeRows()
    {
        QFETCH(QVector<int>, lengths);
        QFETCH(QStringList, groups);
        QFETCH(QString, answer);
        const bool skipped = answer == QStringLiteral("Пропустить");
        const QString address = station(1);
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, address, QStringLiteral(", \"silent\": true")),
                 qPrintable(sim.errorText()));
        window(address, 100, 2);
        for (int n = 0; n < lengths.size(); ++n) {
            const quint64 key = build(parameter(n + 1, 3, 255, {}));
            enter(a(), key, QString(lengths.at(n), QLatin1Char('x')));
        }
        markAll();
        logFromNow();
        ModalAnswerer answerer;
        QVERIFY(apply(answerer, {answer}, skipped ? 2 : 1));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Устройство не отвечает на запрос"));

        const QStringList texts = joined(groups, QString());
        const QString timeout =
            row(address, 0x206, 1,
                (QStringLiteral("Нет ответа на установку ") + texts.join(QString())).left(510));
        QStringList expected;
        for (int send = 0; send < 2; ++send) {
            for (const QString &t : texts)
                expected << row(address, 0x206, 2, t);
            expected << timeout;
        }
        if (skipped) {
            expected << row(address, 0x206, 1,
                            QStringLiteral("Не установлено (нет ответа): ") +
                                texts.join(QString()));
            QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Применение изменений"));
            QCOMPARE(answerer.seen().at(1).text,
                     QStringLiteral("Следующие параметры не установлены:\nПараметр 1 (нет "
                                    "ответа)\nПараметр 2 (нет ответа)"));
        }
        QCOMPARE(newRows(), expected);
        QCOMPARE(received(sim, address).size(), 2);
    }

    // Error replies: the row of each status, NULL texts (or, echoed, the refused parameters'
    // texts) in rows of at most 509 characters, in a read (the NULL-answered widgets disabled
    // by "Пропустить") and in a write, where "Пропустить" logs the parameters as not set.
    void errorRows_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<QVector<int>>("nameLengths");
        QTest::addColumn<QString>("behaviour");
        QTest::addColumn<uint>("event");
        QTest::addColumn<int>("value");
        QTest::addColumn<QStringList>("groups"); // the NULL texts' rows; empty: `text`
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("why"); // a write's: the reason it was not set
        const QVector<int> two{10, 10};
        QTest::newRow("read, 2, NULLs") << false << two << "\"error\": 2, \"errorNull\": true"
                                        << 0x209u << 2 << QStringList{"0+1"} << QString()
                                        << QString();
        QTest::newRow("read, 2, rows of 509")
            << false << QVector<int>{300, 300, 100} << "\"error\": 2, \"errorNull\": true" << 0x209u
            << 2 << QStringList{"0", "1+2"} << QString() << QString();
        QTest::newRow("read, 1") << false << two << "\"error\": 1" << 0x209u << 1 << QStringList()
                                 << QString() << QString();
        QTest::newRow("read, 12 at 3")
            << false << two << "\"error\": {\"status\": 12, \"index\": 3}" << 0x207u << 255
            << QStringList() << QStringLiteral("Неопознанная ошибка с индексом: 3") << QString();
        QTest::newRow("write, 17, NULLs") << true << two << "\"error\": 17, \"errorNull\": true"
                                          << 0x209u << 17 << QStringList{"0+1"} << QString()
                                          << QStringLiteral("Параметр только для чтения");
        QTest::newRow("write, 17, echoed") << true << two << "\"error\": 17" << 0x209u << 17
                                           << QStringList{"0+1"} << QString()
                                           << QStringLiteral("Параметр только для чтения");
        QTest::newRow("write, 4 at 2, echoed")
            << true << two << "\"error\": {\"status\": 4, \"index\": 2}" << 0x209u << 4
            << QStringList{"1"} << QString() << QStringLiteral("Параметр только для чтения");
        QTest::newRow("write, 7, NULLs") << true << two << "\"error\": 7, \"errorNull\": true"
                                         << 0x209u << 7 << QStringList{"0+1"} << QString()
                                         << QStringLiteral("Несоответствие  типа данных");
        QTest::newRow("write, 5 at 1")
            << true << two << "\"error\": {\"status\": 5, \"index\": 1}" << 0x209u << 5
            << QStringList() << QStringLiteral("Неопознанная ошибка с индексом: 1")
            << QStringLiteral("Неопознанная ошибка с индексом: 1");
    }
    void errorRows()
    {
        QFETCH(bool, write);
        QFETCH(QVector<int>, nameLengths);
        QFETCH(QString, behaviour);
        QFETCH(uint, event);
        QFETCH(int, value);
        QFETCH(QStringList, groups);
        QFETCH(QString, text);
        QFETCH(QString, why);
        const QString address = station(2);
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, address, QStringLiteral(", \"hold\": true, ") + behaviour),
                 qPrintable(sim.errorText()));
        QVector<OIDPrototipe> params;
        for (int n = 0; n < nameLengths.size(); ++n)
            params << named(n + 1, 6, QString(nameLengths.at(n), QChar(0x0416)));

        // Every window is answered by what it is, so a late box of the window's own declined
        // start-up cannot take another's answer.
        ModalAnswerer answerer;
        for (int i = 0; i < 4; ++i) {
            answerer.answerWith([&sim, address](QWidget *window) {
                if (qobject_cast<QProgressDialog *>(window)) {
                    QVERIFY(sim.send(QStringLiteral("hold %1 off").arg(address)));
                    return;
                }
                if (auto *box = qobject_cast<QMessageBox *>(window)) {
                    for (QAbstractButton *b : box->buttons()) {
                        if (b->text() == QStringLiteral("Пропустить")) {
                            b->click();
                            return;
                        }
                    }
                }
                QTest::keyClick(window, Qt::Key_Escape);
            });
        }
        const auto seen = [&answerer](const QString &title) {
            int n = 0;
            for (const ModalAnswerer::Seen &box : answerer.seen())
                n += box.title == title;
            return n;
        };
        if (write) {
            window(address);
            QVERIFY(sim.send(QStringLiteral("hold %1 off").arg(address)));
            for (const OIDPrototipe &p : qAsConst(params))
                enter(a(), build(p), QStringLiteral("7"));
            markAll();
            useFormType();
            logFromNow();
            w->Event_Conf_Apply();
            QTRY_COMPARE(seen(QStringLiteral("Применение изменений")), 1);
        } else {
            openStation(address, params, 10000);
            logFromNow();
            w->findChild<QPushButton *>(QStringLiteral("btnOpen"))->click();
            // The read has disabled the widgets of the NULL-answered (a refused GetRequest
            // comes back with its NULLs).
            for (quint64 key : qAsConst(a().keys()))
                QVERIFY(!a().widgets().value(key)->isEnabled());
        }
        QCOMPARE(seen(QStringLiteral("Ошибка snmp сообщения")), 1);

        QStringList expected;
        if (write)
            expected << row(address, 0x206, 2, joined({"0+1"}, QString()).first());
        if (groups.isEmpty()) {
            expected << row(address, event, quint64(value), text);
        } else {
            for (const QString &chunk : joined(groups, QStringLiteral("; ")))
                expected << row(address, event, quint64(value), chunk);
        }
        if (write) {
            // Skipped, the request's parameters are logged as not set, and the write does not end
            // as done.
            expected << row(address, 0x206, 3,
                            QStringLiteral("Не установлено (") + why + QStringLiteral("): ") +
                                joined({"0+1"}, QString()).first());
            QString last;
            for (const ModalAnswerer::Seen &box : answerer.seen()) {
                if (box.title == QStringLiteral("Применение изменений"))
                    last = box.text;
            }
            QCOMPARE(last, QStringLiteral("Следующие параметры не установлены:\n") +
                               QString(nameLengths.at(0), QChar(0x0416)) + QStringLiteral(" (") +
                               why + QStringLiteral(")\n") +
                               QString(nameLengths.at(1), QChar(0x0416)) + QStringLiteral(" (") +
                               why + QLatin1Char(')'));
        }
        QCOMPARE(newRows(), expected);
    }

    // Whatever becomes of a write that is not set, the log says so after the row of what was
    // sent, naming the parameter with the value sent: refused, given up for want of an answer,
    // answered without a value or in another syntax, answered with another value than the one
    // written (the station keeps its own), or not answered by name at all. None is left
    // standing as a good write.
    void notSetRows_data()
    {
        QTest::addColumn<QString>("behaviour");
        QTest::addColumn<Texts>("texts"); // more texts of the parameter
        QTest::addColumn<QStringList>("answers"); // buttons pressed in order; "OK": the box's OK
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("box"); // the last box's text
        QTest::addColumn<int>("held");    // what the station holds after it
        const QString name = QStringLiteral("Порог шумоподавителя");
        const QString notSet = QStringLiteral("Следующие параметры не установлены:\n") + name;
        const QString conflict =
            QStringLiteral("Следующие параметры не установлены, т.к. содержат конфликты:\n") +
            name;
        const QString answer = QStringLiteral(", \"setAnswers\": {\"%1\": %2}").arg(oid(1));
        QTest::newRow("refused") << ", \"error\": 17" << Texts() << QStringList{"Пропустить"} << 3
                                 << "Параметр только для чтения"
                                 << notSet + " (Параметр только для чтения)" << 1;
        QTest::newRow("skipped") << ", \"silent\": true" << Texts() << QStringList{"Пропустить"}
                                 << 1 << "нет ответа" << notSet + " (нет ответа)" << 1;
        QTest::newRow("unanswered, all skipped")
            << ", \"silent\": true" << Texts() << QStringList{"Пропустить все"} << 1
            << "нет ответа" << notSet + " (нет ответа)" << 1;
        QTest::newRow("answered without a value")
            << answer.arg("{\"type\": \"NULL\"}") << Texts() << QStringList() << 3
            << "ответ без значения" << notSet + " (ответ без значения)" << 1;
        QTest::newRow("answered in another syntax")
            << answer.arg("\"x\"") << Texts() << QStringList{"OK"} << 3 << "несовпадение типов"
            << notSet + " (несовпадение типов)" << 1;
        QTest::newRow("conflicting echo")
            << answer.arg("{\"type\": \"INTEGER\", \"value\": 99}") << Texts() << QStringList()
            << 3 << "станция вернула 99" << conflict << 1;
        QTest::newRow("conflicting echo, negative")
            << answer.arg("{\"type\": \"INTEGER\", \"value\": -7}") << Texts() << QStringList()
            << 3 << "станция вернула -7" << conflict << 1;
        // A slave is looked for in the answer by its master's OID, which this write does not
        // carry: the window cannot tell it set, though the station took it.
        QTest::newRow("not named in the answer")
            << QString() << Texts{{0xFFFF + 10, QStringLiteral("0:") + oid(9)}} << QStringList() << 3
            << "нет в ответе" << conflict << 130;
    }
    void notSetRows()
    {
        QFETCH(QString, behaviour);
        QFETCH(Texts, texts);
        QFETCH(QStringList, answers);
        QFETCH(int, value);
        QFETCH(QString, why);
        QFETCH(QString, box);
        QFETCH(int, held);
        const QString address = station(5);
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, address, holding(1, 1) + behaviour), qPrintable(sim.errorText()));
        // A silent station's write runs into its time-out at once; a station that answers is
        // given as long as a loaded machine may take to carry its answer, so what is told is
        // what became of the answer, never a time-out.
        const bool silent = behaviour.contains(QStringLiteral("\"silent\": true"));
        window(address, silent ? 100 : kAnswerMs, 1);
        texts.insert(0xFFFF + 1, QStringLiteral("Порог шумоподавителя"));
        OIDPrototipe p = FormFixture::parameter(1, 0xFFFF, texts, oid(1));
        p.Set_Group(1);
        const quint64 key = build(p);
        useFormType();
        enter(a(), key, QStringLiteral("130"));
        markAll();
        const QString sent = QStringLiteral("Основные>Порог шумоподавителя=130; ");
        QCOMPARE(w->Widget_Value_Text(oid(1)), sent);
        logFromNow();
        ModalAnswerer answerer;
        QVERIFY(apply(answerer, answers, answers.size() + 1, kAnswerMs));
        QCOMPARE(answerer.seen().at(answers.size()).text, box);

        // The row of what was sent first, the row of what became of it last, and no other row
        // telling of it as not set.
        const QStringList rows = newRows();
        QVERIFY(rows.size() >= 2);
        QCOMPARE(rows.first(), row(address, 0x206, 2, sent));
        QCOMPARE(rows.last(), row(address, 0x206, quint64(value),
                                  QStringLiteral("Не установлено (") + why +
                                      QStringLiteral("): ") + sent));
        int notSetCount = 0;
        for (const QString &r : rows)
            notSetCount += r.contains(QStringLiteral("|Не установлено ("));
        QCOMPARE(notSetCount, 1);
        QCOMPARE(sim.command(QStringLiteral("get %1 %2").arg(address, oid(1))),
                 QStringLiteral("value %1 %2 INTEGER %3").arg(address, oid(1)).arg(held));
    }

    // The rows of what became of a write name what was sent, not what the editor shows by then:
    // here the operator changes the value while the station is asked about the write.
    void notSetRowNamesWhatWasSent()
    {
        const QString address = station(7);
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, address, QStringLiteral(", \"silent\": true")),
                 qPrintable(sim.errorText()));
        window(address, 100, 1);
        const quint64 key = build(parameter(1, 1, 0xFFFF, {}));
        useFormType();
        enter(a(), key, QStringLiteral("130"));
        markAll();
        logFromNow();
        ModalAnswerer answerer;
        answerer.answerWith([this, key](QWidget *window) {
            enter(a(), key, QStringLiteral("200"));
            for (QAbstractButton *b : qobject_cast<QMessageBox *>(window)->buttons()) {
                if (b->text() == QStringLiteral("Пропустить"))
                    b->click();
            }
        });
        w->Event_Conf_Apply();
        QVERIFY(answerer.waitHandled(2, 10000));
        const QString sent = QStringLiteral("Основные>Параметр 1=130; ");
        QCOMPARE(newRows(),
                 (QStringList{row(address, 0x206, 2, sent),
                              row(address, 0x206, 1, QStringLiteral("Нет ответа на установку ") + sent),
                              row(address, 0x206, 1,
                                  QStringLiteral("Не установлено (нет ответа): ") + sent)}));
    }

    // What a write sends is what its rows name: a bit group by the number it sends (its boxes
    // as its flag turns them, or its forced value), a container by all its octets in hex, zeros
    // included, and number editors that show no text by their number; a row of the write and
    // the row of its time-out alike.
    void valueTexts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("key");
        QTest::addColumn<Texts>("texts");
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        const Texts bits{{1, "A"}, {2, "B"}, {4, "C"}, {9, "mask"}};
        QTest::newRow("bit group, the second box") << 13 << 7ll << bits << 1 << "010" << "2";
        QTest::newRow("bit group, the first and third, flag 0")
            << 13 << 7ll << bits << 0 << "101" << "2";
        QTest::newRow("bit group of 17, all") << 17 << 7ll << bits << 1 << "111" << "7";
        QTest::newRow("bit group of 14") << 14 << 7ll << bits << 1 << "101" << "5";
        QTest::newRow("bit group without mask, forced")
            << 13 << 7ll << Texts{{1, "A"}, {2, "B"}, {4, "C"}, {27, "6"}} << 1 << "000" << "6";
        QTest::newRow("container of 4, a zero inside") << 4 << 0x1000ll << Texts() << 0 << "102"
                                                       << "0x010002";
        QTest::newRow("container of 11") << 11 << 0x1000ll << Texts() << 0 << "300" << "0x030000";
        QTest::newRow("container of 33") << 33 << 0x1000ll << Texts() << 0 << "007" << "0x000007";
        QTest::newRow("real") << 2 << 255ll << Texts() << 0 << "1.5" << "1.5";
        QTest::newRow("scroll") << 64 << 255ll << Texts{{258, "-100"}, {259, "100"}} << 0 << "-3"
                                << "-3";
        QTest::newRow("number with constants") << 66 << 255ll << Texts{{3, "Три"}} << 0 << "3"
                                               << "3";
        QTest::newRow("choice") << 1 << 255ll << Texts{{0, "Выкл"}, {5, "Пять"}} << 0 << "Пять"
                                << "Пять";
        QTest::newRow("check box") << 7 << 255ll << Texts{{1, "Да"}, {279, "5:7"}} << 0 << "1"
                                   << "check";
    }
    void valueTexts()
    {
        QFETCH(int, type);
        QFETCH(qint64, key);
        QFETCH(Texts, texts);
        QFETCH(int, flag);
        QFETCH(QString, input);
        QFETCH(QString, text);
        const QString address = station(6);
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, address, QStringLiteral(", \"silent\": true")),
                 qPrintable(sim.errorText()));
        window(address, 100, 1);
        OIDPrototipe p = parameter(1, type, key, texts);
        p.Set_Flag(quint8(flag));
        if (ParamRows::isContainer(type))
            threeElements(p);
        const quint64 rowKey = build(p);
        useFormType();
        if (ParamRows::isContainer(type)) {
            // One digit per element.
            QVector<quint64> elements;
            for (const QChar digit : input)
                elements << quint64(digit.digitValue());
            showElements(rowKey, elements);
        } else {
            enter(a(), rowKey, input);
        }
        markAll();
        logFromNow();
        ModalAnswerer answerer;
        QVERIFY(apply(answerer, {QStringLiteral("Прервать")}, 1));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Устройство не отвечает на запрос"));
        const QString sent = QStringLiteral("Основные>Параметр 1=") + text + QStringLiteral("; ");
        QCOMPARE(newRows(), (QStringList{row(address, 0x206, 2, sent),
                                         row(address, 0x206, 1,
                                             QStringLiteral("Нет ответа на установку ") + sent)}));
    }

    // A reply that carries the current request-id but does not decode: its row, then the
    // read runs into its time-out as if unanswered.
    void undecodableReply()
    {
        const QString address = station(3);
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, address,
                          QStringLiteral(", \"values\": {\"%1\": {\"type\": \"raw\", \"value\": "
                                         "\"9900\"}}")
                              .arg(oid(1))),
                 qPrintable(sim.errorText()));
        openStation(address, {parameter(1, 6, 255, {})}, 500);
        logFromNow();
        ModalAnswerer answerer;
        answerer.answerWith([](QWidget *) {});
        answerer.answerMessageBoxText(QStringLiteral("Прервать"));
        w->findChild<QPushButton *>(QStringLiteral("btnOpen"))->click();
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(1).text,
                 QStringLiteral("Нет ответа запрос параметра 'Параметр 1'"));
        QCOMPARE(newRows(), QStringList{row(address, 0x209, 0, QStringLiteral("Ошибка в Параметр 1 №16"))});
    }

    // Replies that are not the answer to the read: no row, no box but the time-out question.
    void foreignReplies_data()
    {
        QTest::addColumn<QString>("behaviour");
        QTest::newRow("stale request-id") << "\"wrongRequestId\": true, \"error\": 2";
        QTest::newRow("another port") << "\"wrongSourcePort\": true, \"error\": 2";
        QTest::newRow("another address") << QStringLiteral("\"replyFrom\": \"%1\", \"error\": 2")
                                                .arg(station(100));
        QTest::newRow("another community, good reply") << "\"replyCommunity\": \"public\"";
    }
    void foreignReplies()
    {
        QFETCH(QString, behaviour);
        const QString address = station(4);
        StationSimProcess &sim = simulator();
        QVERIFY2(startSim(sim, address,
                          QStringLiteral(", \"values\": {\"%1\": {\"type\": \"UInteger32\", "
                                         "\"value\": 4}}, ")
                                  .arg(oid(1)) +
                              behaviour),
                 qPrintable(sim.errorText()));
        openStation(address, {parameter(1, 6, 255, {})}, 500);
        logFromNow();
        ModalAnswerer answerer;
        answerer.answerWith([](QWidget *) {});
        answerer.answerMessageBoxText(QStringLiteral("Прервать"));
        w->findChild<QPushButton *>(QStringLiteral("btnOpen"))->click();
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(1).text,
                 QStringLiteral("Нет ответа запрос параметра 'Параметр 1'"));
        QCOMPARE(received(sim, address).size(), 1);
        QCOMPARE(newRows(), QStringList());
    }
};

QTEST_MAIN(TestStationSetupExchangeLog)
#include "tst_stationsetupexchangelog.moc"
