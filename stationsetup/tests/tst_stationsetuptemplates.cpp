#include "CommandLine.h"
#include "ExchangeFixture.h"
#include "FormFixture.h"
#include "FormKeys.h"
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "QDigitLineWithConst.h"
#include "QDigitScroll.h"
#include "TemplateFile.h"

#include "db/DbAccounts.h"
#include "params/ParamRows.h"
#include "widgets/QDigitLine.h"

#include "ModalAnswerer.h"
#include "StartupFixture.h"
#include "TestAddresses.h"
#include "WriteFailure.h"
#include "station/driver/StationSimProcess.h"

#include <QtEndian>
#include <QTest>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace {
using FormFixture::Texts;
using Values = QMap<quint64, QVariant>;

const QString password = QStringLiteral("Шаблоны-pass 3");
constexpr uint stationConfiguration = 1u << 4;
constexpr int typeNumber = 7;
const QString typeName = QStringLiteral("РС-47");

QString oid(int n)
{
    return QStringLiteral("1.3.6.1.4.1.99.%1.0").arg(n);
}

QVariant u64(quint64 v)
{
    return QVariant::fromValue<qulonglong>(v);
}

// A value map as a list of "key type value" texts, so that a value of the wrong type shows.
QStringList described(const QMap<qint64, QVariant> &map)
{
    QStringList out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QVariant &v = it.value();
        const QString text = v.userType() == QMetaType::QByteArray
                                 ? QString::fromLatin1(v.toByteArray().toHex())
                                 : v.toString();
        out << QStringLiteral("%1 %2 %3").arg(it.key(), 0, 16).arg(v.typeName(), text);
    }
    return out;
}

// QDataStream's own bytes of the pieces a stream holds, written out by hand.
QByteArray be32(quint32 v)
{
    QByteArray b(4, 0);
    qToBigEndian(v, b.data());
    return b;
}
QByteArray be64(quint64 v)
{
    QByteArray b(8, 0);
    qToBigEndian(v, b.data());
    return b;
}
QByteArray text(const QString &s)
{
    QByteArray b = be32(quint32(s.size() * 2));
    for (const QChar c : s)
        b += char(c.unicode() >> 8) + QByteArray(1, char(c.unicode() & 0xFF));
    return b;
}

StationPrototype loadedType()
{
    StationPrototype type;
    type.Set_Type_Number(typeNumber);
    type.Set_Name(typeName);
    OIDPrototipe p;
    p.Set_OID(oid(1));
    p.Set_Key(255);
    p.Set_Type(2);
    type.Add_Parameter(p);
    return type;
}

QPushButton *button(QWidget *w, const QString &caption)
{
    for (QPushButton *b : w->findChildren<QPushButton *>()) {
        if (b->text() == caption)
            return b;
    }
    return nullptr;
}

// The rows of a load dialog's table: "number|time|note".
QStringList tableRows(QTableWidget *table)
{
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r)
        rows << table->item(r, 0)->text() + QLatin1Char('|') + table->item(r, 1)->text() +
                    QLatin1Char('|') + table->item(r, 2)->text();
    return rows;
}
} // namespace

// Templates of a station type's settings in the database and settings files: what the form's
// values become, the rows the load dialog offers, loading, deleting, the files' bytes and names,
// and every refusal.
class TestStationSetupTemplates : public StartupTestCase
{
    Q_OBJECT
public:
    TestStationSetupTemplates() : StartupTestCase(QStringLiteral("stationsetup-templates")) {}

private:
    std::unique_ptr<MainWindow> w;
    std::unique_ptr<QWidget> page;
    QVBoxLayout *column = nullptr;
    QString login;
    QTemporaryDir files;

    MainWindowTestAccess a() { return MainWindowTestAccess(*w); }

    QString row(const char *rest) const { return login + QLatin1Char('|') + QString::fromUtf8(rest); }

    // The user's account may change only what the tests revoke on the templates' table: its
    // rights on the database become rights on each table.
    void narrowAccount()
    {
        QSqlQuery q(f->root());
        const QString account = DbAccounts::quotedName(login);
        const QString db = DbAccounts::quotedName(f->databaseName());
        QVERIFY2(q.exec(QStringLiteral("REVOKE SELECT, INSERT, UPDATE, DELETE ON %1.* FROM %2")
                            .arg(db, account)),
                 qPrintable(q.lastError().text()));
        QStringList tables;
        QVERIFY(q.exec(QStringLiteral("show tables")));
        while (q.next())
            tables << q.value(0).toString();
        for (const QString &t : qAsConst(tables))
            QVERIFY2(q.exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1.%2 TO %3")
                                .arg(db, DbAccounts::quotedName(t), account)),
                     qPrintable(q.lastError().text()));
    }
    void revoke(const QString &privilege)
    {
        QSqlQuery q(f->root());
        QVERIFY2(q.exec(QStringLiteral("REVOKE %1 ON %2.rvsprototipeshablon FROM %3")
                            .arg(privilege, DbAccounts::quotedName(f->databaseName()),
                                 DbAccounts::quotedName(login))),
                 qPrintable(q.lastError().text()));
    }

    // The window after a whole start with a command-line login, holding an empty form of the
    // type `typeNumber` in the station type's codec.
    void startWindow(bool narrow = false, const QString &codec = QString())
    {
        login = f->addUser(password, stationConfiguration, 3);
        QVERIFY(!login.isEmpty());
        if (narrow)
            narrowAccount();
        QFile out(QDir(f->location()).filePath(QStringLiteral("B_P_0.proto")));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(StartupFixture::protoFile({loadedType()}));
        out.close();
        w = std::make_unique<MainWindow>();
        CommandLine::apply(*w, {login.toUtf8(), password.toUtf8()});
        w->show();
        QTRY_VERIFY(a().exchangeTimer());
        StationPrototype type = loadedType();
        type.Set_Codec(codec);
        a().setOpenType(type);
        a().setOpenTypeNumber(typeNumber);
        page = std::make_unique<QWidget>();
        column = new QVBoxLayout(page.get());
    }

    quint64 build(int position, int type, const Texts &texts, int oidNumber)
    {
        const quint64 key = FormKeys::rowKey(position, 0);
        a().params().append(FormFixture::parameter(type, 255, texts, oid(oidNumber)));
        a().keys().append(key);
        w->Create_Param_Widget(a().params().last(), column, qint64(key), 0, page.get());
        return key;
    }
    template <typename T> T *editor(quint64 key) { return qobject_cast<T *>(a().widgets().value(key)); }
    QString mark(quint64 key) { return a().marks().value(key)->text(); }
    void setMark(quint64 key, const char *text) { a().marks().value(key)->setText(QString::fromLatin1(text)); }

    // Saves the form as a template with this note, answering the dialog and the box.
    void save(const QString &note, ModalAnswerer &answerer)
    {
        answerer.answerWith([note](QWidget *dialog) {
            dialog->findChild<QLineEdit *>()->setText(note);
            button(dialog, QStringLiteral("Сохранить"))->click();
        });
        answerer.answerMessageBox(QMessageBox::Ok);
        w->Event_Conf_Save_Shablon();
    }

    struct Stored
    {
        qint64 type = -1;
        QString time;
        QString note;
        QByteArray data;
    };
    QList<Stored> stored()
    {
        QList<Stored> rows;
        QSqlQuery q(f->root());
        if (!q.exec(QStringLiteral("select num_rvsprototipe, date_time, description, shablon_data "
                                   "from rvsprototipeshablon order by id_shablon")))
            return rows;
        while (q.next())
            rows << Stored{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                           q.value(3).toByteArray()};
        return rows;
    }
    quint32 insertRow(qint64 type, const QString &note, const QByteArray &data)
    {
        QSqlQuery q(f->root());
        q.prepare(QStringLiteral("insert into rvsprototipeshablon (num_rvsprototipe, date_time, "
                                 "description, shablon_data) values (?, ?, ?, ?)"));
        q.addBindValue(type);
        q.addBindValue(QStringLiteral("2026-01-02 03:04:05"));
        q.addBindValue(note);
        q.addBindValue(data);
        if (!q.exec())
            qWarning("%s", qPrintable(q.lastError().text()));
        return q.lastInsertId().toUInt();
    }
    static QByteArray mapBlob(const QMap<qint64, QVariant> &map)
    {
        QByteArray b;
        QDataStream out(&b, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_15);
        out << map;
        return b;
    }

    // A settings file through the file dialogs.
    void exportTo(const QString &path, ModalAnswerer &answerer)
    {
        answerer.chooseFile(path);
        answerer.answerMessageBox(QMessageBox::Ok);
        w->Event_Exp_Shablon();
    }
    void importFrom(const QString &path, ModalAnswerer &answerer)
    {
        answerer.chooseFile(path);
        answerer.answerMessageBox(QMessageBox::Ok);
        w->Event_Imp_Shablon();
    }
    void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(bytes), qint64(bytes.size()));
    }
    QByteArray readFile(const QString &path)
    {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        StartupTestCase::init();
        QSqlQuery q(f->root());
        QVERIFY(q.exec(QStringLiteral("delete from rvsprototipeshablon")));
    }
    void cleanup()
    {
        if (w)
            a().setNoEndEvent(true);
        page.reset();
        w.reset();
    }

    // One parameter: the row holds the type number, the time as text, the note and exactly the
    // bytes of a one-entry map; the note offered is the station's name.
    void saveOneParameter()
    {
        startWindow();
        w->Set_Station_Name("Южная");
        const quint64 key = build(1, 1, {}, 1);
        editor<QDigitLine>(key)->Set_Value(42);
        QCOMPARE(mark(key), QStringLiteral("*"));

        ModalAnswerer answerer;
        QString offered;
        answerer.answerWith([&offered](QWidget *dialog) {
            offered = dialog->findChild<QLineEdit *>()->text();
            button(dialog, QStringLiteral("Сохранить"))->click();
        });
        answerer.answerMessageBox(QMessageBox::Ok);
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        w->Event_Conf_Save_Shablon();
        QCOMPARE(offered, QStringLiteral("Южная"));
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Сохранение установок"));
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Сохранение установок"));
        QCOMPARE(answerer.seen().at(1).text, QStringLiteral("Данные успешно сохранены"));

        const QList<Stored> rows = stored();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).type, qint64(typeNumber));
        QCOMPARE(rows.at(0).note, QStringLiteral("Южная"));
        const QDateTime when =
            QDateTime::fromString(rows.at(0).time, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY2(when >= before && when <= QDateTime::currentDateTime(), qPrintable(rows.at(0).time));
        const QByteArray expected = QByteArray::fromHex("00000001"           // one entry
                                                        "0000000000000100"   // its key
                                                        "00000004" "00"      // qlonglong
                                                        "000000000000002a"); // 42
        QCOMPARE(rows.at(0).data.toHex(), expected.toHex());
        QCOMPARE(f->logRows().last(), row("1|Южная|0x203|0|"));

        // Cancelled: nothing more.
        answerer.rejectDialog();
        w->Event_Conf_Save_Shablon();
        QCOMPARE(stored().size(), 1);
        QCOMPARE(f->logRows().last(), row("1|Южная|0x203|0|"));
    }

    // Every widget class gives the value the template table names; unmarked parameters keep
    // what the form holds, a switched-off group's parameter holds 0; loading gives it all back
    // and marks what changed.
    void collectAndLoad()
    {
        startWindow(false, QStringLiteral("KOI8-R"));
        auto *groups = new QListWidget(page.get());
        auto *switchItem = new QListWidgetItem(QStringLiteral("Группа"), groups);
        switchItem->setCheckState(Qt::Unchecked);
        a().groupItems().insert(oid(11), switchItem);

        const quint64 checkOn = build(0, 6, {{1, "Да"}, {0, "Нет"}, {279, "1:0"}}, 1);
        const quint64 checkOff = build(1, 6, {{5, "Да"}, {9, "Нет"}, {279, "5:9"}}, 2);
        const quint64 bits = build(2, 13, {{1, "A"}, {2, "B"}, {4, "C"}}, 3);
        const quint64 combo = build(3, 1, {{0, "Выкл"}, {1, "Вкл"}, {2, "Авто"}}, 4);
        const quint64 address = build(4, 5, {}, 5);
        const quint64 mac = build(5, 12, {}, 6);
        const quint64 textKey = build(6, 3, {}, 7);
        const quint64 real = build(7, 2, {}, 8);
        const quint64 scroll = build(8, 64, {{258, "-100000"}, {259, "100000"}}, 9);
        const quint64 withConst = build(9, 66, {{3, "Три"}}, 10);
        const quint64 switched = build(10, 1, {{0, "Выкл"}, {1, "Вкл"}}, 11);
        const quint64 unmarked = build(11, 1, {{0, "Выкл"}, {1, "Вкл"}}, 12);
        const quint64 plain = build(12, 1, {}, 13);
        const quint64 bit1 = ParamRows::bitKey(bits, 1);
        const quint64 bit2 = ParamRows::bitKey(bits, 2);
        a().values().insert(unmarked, u64(1));
        a().values().insert(0x0F00, QStringLiteral("kept"));

        editor<QCheckBox>(checkOn)->setChecked(true);
        editor<QCheckBox>(checkOff)->setChecked(false);
        editor<QCheckBox>(bit1)->setChecked(true);
        editor<QComboBox>(combo)->setCurrentText(QStringLiteral("Авто"));
        editor<QLineEdit>(address)->setText(QStringLiteral("192.168.1.1"));
        editor<QLineEdit>(mac)->setText(QStringLiteral("00:1A:2B:3C:4D:5E"));
        editor<QLineEdit>(textKey)->setText(QStringLiteral("Пр"));
        editor<QDoubleSpinBox>(real)->setValue(2.5);
        editor<QDigitScroll>(scroll)->Set_Value(7);
        editor<QDigitLineWithConst>(withConst)->Set_Value(-5);
        editor<QDigitLine>(plain)->Set_Value(11);
        for (quint64 key : {checkOn, checkOff, bits, combo, address, mac, textKey, real, scroll,
                            withConst, switched})
            setMark(key, "*");
        setMark(unmarked, " ");
        setMark(plain, " ");

        ModalAnswerer answerer;
        save(QStringLiteral("Все виды"), answerer);
        const QList<Stored> rows = stored();
        QCOMPARE(rows.size(), 1);
        // Read back with Qt's own reader.
        QMap<qint64, QVariant> got;
        {
            QDataStream in(rows.at(0).data);
            in.setVersion(QDataStream::Qt_5_15);
            in >> got;
            QCOMPARE(in.status(), QDataStream::Ok);
            QVERIFY(in.atEnd());
        }
        QMap<qint64, QVariant> expected{
            {qint64(checkOn), 1},
            {qint64(checkOff), 9},
            {qint64(bits), false},
            {qint64(bit1), true},
            {qint64(bit2), false},
            {qint64(combo), u64(2)},
            {qint64(address), 0xC0A80101u},
            {qint64(mac), QByteArray::fromHex("001a2b3c4d5e")},
            {qint64(textKey), QString::fromLatin1("\xf0\xd2")}, // KOI8-R octets of "Пр"
            {qint64(real), 2.5},
            {qint64(scroll), 7},
            {qint64(withConst), qlonglong(-5)},
            {qint64(switched), 0},
            {qint64(unmarked), u64(1)},
            {0x0F00, QStringLiteral("kept")},
        };
        QCOMPARE(described(got), described(expected));

        // Everything changed and unmarked, then the template loaded.
        editor<QCheckBox>(checkOn)->setChecked(false);
        editor<QCheckBox>(checkOff)->setChecked(true);
        editor<QCheckBox>(bit1)->setChecked(false);
        editor<QComboBox>(combo)->setCurrentText(QStringLiteral("Выкл"));
        editor<QLineEdit>(address)->setText(QStringLiteral("10.0.0.1"));
        editor<QLineEdit>(mac)->setText(QStringLiteral("11:11:11:11:11:11"));
        editor<QLineEdit>(textKey)->setText(QStringLiteral("xyz"));
        editor<QDoubleSpinBox>(real)->setValue(1.0);
        editor<QDigitScroll>(scroll)->Set_Value(1);
        editor<QDigitLineWithConst>(withConst)->Set_Value(2);
        for (quint64 key : {checkOn, checkOff, bits, combo, address, mac, textKey, real, scroll,
                            withConst, switched, unmarked, plain})
            setMark(key, " ");
        answerer.clear();
        answerer.answerWith([](QWidget *dialog) {
            auto *table = dialog->findChild<QTableWidget *>();
            QCOMPARE(table->rowCount(), 1);
            table->selectRow(0);
            button(dialog, QStringLiteral("Загрузить"))->click();
        });
        answerer.answerMessageBox(QMessageBox::Ok);
        w->Event_Conf_Load_Shablon();
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Загрузка/удаление установок"));
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Загрузка установок"));
        QCOMPARE(answerer.seen().at(1).text, QStringLiteral("Установки успешно загружены"));
        QVERIFY(!a().templateDialog());

        QVERIFY(editor<QCheckBox>(checkOn)->isChecked());
        QVERIFY(!editor<QCheckBox>(checkOff)->isChecked());
        QVERIFY(editor<QCheckBox>(bit1)->isChecked());
        QCOMPARE(editor<QComboBox>(combo)->currentText(), QStringLiteral("Авто"));
        QCOMPARE(editor<QLineEdit>(address)->text(), QStringLiteral("192.168.1.1"));
        QCOMPARE(editor<QLineEdit>(mac)->text(), QStringLiteral("0:1A:2B:3C:4D:5E"));
        QCOMPARE(editor<QLineEdit>(textKey)->text(), QStringLiteral("Пр"));
        QCOMPARE(editor<QDoubleSpinBox>(real)->value(), 2.5);
        QCOMPARE(editor<QDigitScroll>(scroll)->Get_Value(), 7);
        QCOMPARE(editor<QDigitLineWithConst>(withConst)->Get_Value(), qint64(-5));
        QCOMPARE(editor<QComboBox>(unmarked)->currentText(), QStringLiteral("Вкл"));
        // What changed is marked for the next write, a bit field by its changed bit too;
        // nothing went to a station.
        for (quint64 key : {checkOn, checkOff, bits, combo, address, mac, textKey, real, scroll,
                            withConst, unmarked})
            QVERIFY2(mark(key) == QStringLiteral("*"), qPrintable(QString::number(key, 16)));
        QCOMPARE(mark(plain), QStringLiteral(" "));
        QCOMPARE(f->logRows().last(), row("1|Все виды|0x204|0|"));
    }

    // The dialog lists the type's templates only (two of the same note apart by their numbers),
    // never a repeater packet under the same number, which can be neither loaded nor deleted;
    // a damaged map is listed but refused at load, the form unchanged.
    void listingAndRefusals()
    {
        startWindow();
        const quint64 key = build(0, 1, {}, 1);
        editor<QDigitLine>(key)->Set_Value(5);
        setMark(key, " ");
        const QByteArray good = mapBlob({{qint64(key), qlonglong(99)}});
        QByteArray repeater(52, '\x11');
        repeater[0] = char(0x80);
        repeater[1] = char(0x88);
        const quint32 first = insertRow(typeNumber, QStringLiteral("Одно"), good);
        const quint32 second = insertRow(typeNumber, QStringLiteral("Одно"), good);
        const quint32 packet = insertRow(typeNumber, QStringLiteral("Ретранслятор"), repeater);
        insertRow(typeNumber + 1, QStringLiteral("Чужой тип"), good);
        const quint32 damaged = insertRow(typeNumber, QStringLiteral("Битый"), good.left(good.size() - 3));

        ModalAnswerer answerer;
        QStringList listed;
        // The repeater's row, named by a table whose first cell someone altered: the
        // statements themselves leave it alone.
        answerer.answerWith([&](QWidget *dialog) {
            auto *table = dialog->findChild<QTableWidget *>();
            listed = tableRows(table);
            QVERIFY(!(table->item(0, 2)->flags() & Qt::ItemIsEditable));
            table->item(0, 0)->setData(Qt::UserRole, packet);
            table->selectRow(0);
            button(dialog, QStringLiteral("Удалить"))->click();
            table->item(0, 0)->setData(Qt::UserRole, packet);
            table->selectRow(0);
            button(dialog, QStringLiteral("Загрузить"))->click();
        });
        answerer.answerMessageBoxText(QStringLiteral("Да")); // the deletion, asked first
        answerer.answerMessageBox(QMessageBox::Ok);
        w->Event_Conf_Load_Shablon();
        const QString time = QStringLiteral("|2026-01-02 03:04:05|");
        QCOMPARE(listed, (QStringList{QString::number(first) + time + "Одно",
                                      QString::number(second) + time + "Одно",
                                      QString::number(damaged) + time + "Битый"}));
        QCOMPARE(answerer.seen().size(), 3);
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Удаление шаблона"));
        QCOMPARE(answerer.seen().at(2).title, QStringLiteral("Загрузка установок"));
        QCOMPARE(answerer.seen().at(2).text,
                 QStringLiteral("Ошибка загрузки установок. Данные не загружены"));
        QSqlQuery q(f->root());
        QVERIFY(q.exec(QStringLiteral("select count(*) from rvsprototipeshablon where id_shablon=") +
                       QString::number(packet)));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);

        // The damaged map: refused, the form and its marks unchanged, no load row.
        answerer.clear();
        answerer.answerWith([](QWidget *dialog) {
            dialog->findChild<QTableWidget *>()->selectRow(2);
            button(dialog, QStringLiteral("Загрузить"))->click();
        });
        answerer.answerMessageBox(QMessageBox::Ok);
        const QStringList logBefore = f->logRows();
        w->Event_Conf_Load_Shablon();
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(1).text,
                 QStringLiteral("Ошибка загрузки установок. Данные не загружены"));
        QCOMPARE(editor<QDigitLine>(key)->Get_Value(), qint64(5));
        QCOMPARE(mark(key), QStringLiteral(" "));
        QCOMPARE(f->logRows(), logBefore);

        // Accepted without a choice, and cancelled.
        answerer.clear();
        answerer.answerWith([](QWidget *dialog) {
            dialog->findChild<QTableWidget *>()->clearSelection();
            button(dialog, QStringLiteral("Загрузить"))->click();
        });
        answerer.answerMessageBox(QMessageBox::Ok);
        w->Event_Conf_Load_Shablon();
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(1).text,
                 QStringLiteral("Ошибка загрузки не выбран ни один шаблон"));
        answerer.clear();
        answerer.answerWith([](QWidget *dialog) {
            dialog->findChild<QTableWidget *>()->selectRow(0);
            button(dialog, QStringLiteral("Отмена"))->click();
        });
        w->Event_Conf_Load_Shablon();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(editor<QDigitLine>(key)->Get_Value(), qint64(5));
        QCOMPARE(f->logRows(), logBefore);
        QVERIFY(!a().templateDialog());
    }

    // Deleting asks first: "Нет" keeps the row; deleting one of several keeps the dialog and the
    // others; deleting the last closes it.
    void deleting()
    {
        startWindow();
        const QByteArray blob = mapBlob({});
        const quint32 one = insertRow(typeNumber, QStringLiteral("Первый"), blob);
        const quint32 two = insertRow(typeNumber, QStringLiteral("Второй"), blob);
        ModalAnswerer answerer;
        QStringList afterFirst;
        bool openAfterFirst = false;
        int keptRows = 0;
        answerer.answerWith([&](QWidget *dialog) {
            auto *table = dialog->findChild<QTableWidget *>();
            table->clearSelection();
            button(dialog, QStringLiteral("Удалить"))->click(); // nothing selected: nothing
            table->selectRow(0);
            button(dialog, QStringLiteral("Удалить"))->click(); // "Нет"
            keptRows = table->rowCount();
            button(dialog, QStringLiteral("Удалить"))->click();
            afterFirst = tableRows(table);
            openAfterFirst = dialog->isVisible();
            table->selectRow(0);
            button(dialog, QStringLiteral("Удалить"))->click();
        });
        answerer.answerMessageBoxText(QStringLiteral("Нет"));
        answerer.answerMessageBoxText(QStringLiteral("Да"));
        answerer.answerMessageBoxText(QStringLiteral("Да"));
        w->Event_Conf_Load_Shablon();
        QCOMPARE(keptRows, 2);
        QVERIFY(openAfterFirst);
        QCOMPARE(afterFirst, QStringList{QString::number(two) + "|2026-01-02 03:04:05|Второй"});
        // The dialog and the three questions; the last deletion closed the dialog.
        QCOMPARE(answerer.seen().size(), 4);
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Удаление шаблона"));
        QCOMPARE(answerer.seen().at(1).text,
                 QStringLiteral("Удалить шаблон № %1 «Первый»?").arg(one));
        QVERIFY(!a().templateDialog());
        QVERIFY(stored().isEmpty());
        QCOMPARE(f->logRows().mid(f->logRows().size() - 2),
                 (QStringList{row("1|Первый|0x205|0|"), row("1|Второй|0x205|0|")}));
    }

    // Return on a chosen row loads it: the button that deletes is not the dialog's default, and
    // the row stays in the database.
    void returnLoads()
    {
        startWindow();
        const quint64 key = build(1, 1, {}, 1);
        insertRow(typeNumber, QStringLiteral("Первый"), mapBlob({{qint64(key), qlonglong(17)}}));
        ModalAnswerer answerer;
        answerer.answerWith([](QWidget *dialog) {
            auto *table = dialog->findChild<QTableWidget *>();
            table->selectRow(0);
            table->setFocus();
            QTest::keyClick(table, Qt::Key_Return);
            // Return that did not load leaves the dialog open.
            if (dialog->isVisible())
                button(dialog, QStringLiteral("Отмена"))->click();
        });
        answerer.answerMessageBox(QMessageBox::Ok);
        w->Event_Conf_Load_Shablon();
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(1).text, QStringLiteral("Установки успешно загружены"));
        QCOMPARE(editor<QDigitLine>(key)->Get_Value(), qint64(17));
        QCOMPARE(stored().size(), 1);
    }

    // Each statement refused by the server: its 0x004 row with the server's words, its box,
    // nothing lost and the form unchanged.
    void failingStatements_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("revoked");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("save") << "save" << "INSERT" << "Сохранение установок"
                              << "Ошибка сохранения установок. Данные не сохранены";
        QTest::newRow("list") << "list" << "SELECT" << "Загрузка установок"
                              << "Ошибка получения данных с сервера";
        QTest::newRow("load") << "load" << "SELECT" << "Загрузка установок"
                              << "Ошибка в получении данных с сервера";
        QTest::newRow("delete") << "delete" << "DELETE" << "Удаление шаблона"
                                << "Ошибка удаления шаблона";
    }
    void failingStatements()
    {
        QFETCH(QString, statement);
        QFETCH(QString, revoked);
        QFETCH(QString, title);
        QFETCH(QString, text);
        startWindow(true);
        const quint64 key = build(0, 1, {}, 1);
        editor<QDigitLine>(key)->Set_Value(5);
        const QByteArray blob = mapBlob({{qint64(key), qlonglong(99)}});
        insertRow(typeNumber, QStringLiteral("Есть"), blob);
        const int logBefore = f->logRows().size();

        ModalAnswerer answerer;
        QStringList listed;
        bool stillOpen = false;
        if (statement == QLatin1String("save")) {
            revoke(revoked);
            answerer.acceptDialog();
            answerer.answerMessageBox(QMessageBox::Ok);
            w->Event_Conf_Save_Shablon();
        } else {
            // The list's failure box comes before its dialog, the others inside it.
            if (statement == QLatin1String("list")) {
                revoke(revoked);
                answerer.answerMessageBox(QMessageBox::Ok);
            }
            answerer.answerWith([&](QWidget *dialog) {
                auto *table = dialog->findChild<QTableWidget *>();
                listed = tableRows(table);
                if (statement == QLatin1String("list")) {
                    button(dialog, QStringLiteral("Отмена"))->click();
                    return;
                }
                revoke(revoked);
                table->selectRow(0);
                if (statement == QLatin1String("load")) {
                    button(dialog, QStringLiteral("Загрузить"))->click();
                } else {
                    button(dialog, QStringLiteral("Удалить"))->click();
                    stillOpen = dialog->isVisible() && table->rowCount() == 1;
                    button(dialog, QStringLiteral("Отмена"))->click();
                }
            });
            if (statement == QLatin1String("delete"))
                answerer.answerMessageBoxText(QStringLiteral("Да"));
            if (statement != QLatin1String("list"))
                answerer.answerMessageBox(QMessageBox::Ok);
            w->Event_Conf_Load_Shablon();
            QCOMPARE(listed.size(), statement == QLatin1String("list") ? 0 : 1);
            if (statement == QLatin1String("delete"))
                QVERIFY(stillOpen);
        }
        QList<ModalAnswerer::Seen> boxes;
        for (const ModalAnswerer::Seen &s : answerer.seen())
            if (s.className == QLatin1String("QMessageBox") && !s.text.endsWith(QLatin1Char('?')))
                boxes << s;
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.at(0).title, title);
        QCOMPARE(boxes.at(0).text, text);

        const QStringList log = f->logRows().mid(logBefore);
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.at(0).startsWith(row("0||0x4|1|")) &&
                     log.at(0).contains(revoked + QStringLiteral(" command denied")),
                 qPrintable(log.at(0)));
        const QList<Stored> rows = stored();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).data, blob);
        QCOMPARE(editor<QDigitLine>(key)->Get_Value(), qint64(5));
    }

    // What the blob reader takes for a value map, and what it refuses whole.
    void mapReader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("read");
        const QByteArray entry = be64(0x100) + QByteArray::fromHex("00000002" "00" "00000005");
        const QByteArray textEntry = be64(0x200) + be32(10) + QByteArray(1, 0) + text("ab");
        QTest::newRow("two entries") << be32(2) + textEntry + entry << true;
        QTest::newRow("entries in ascending order") << be32(2) + entry + textEntry << true;
        QTest::newRow("no entries") << be32(0) << true;
        QTest::newRow("empty blob") << QByteArray() << false;
        QTest::newRow("count beyond the bytes") << be32(0x7FFFFFFF) + entry << false;
        QTest::newRow("count one more") << be32(2) + entry << false;
        QTest::newRow("byte left over") << be32(1) + entry + QByteArray(1, 0) << false;
        QTest::newRow("value cut") << be32(1) + entry.left(entry.size() - 1) << false;
        QTest::newRow("string longer than the rest")
            << be32(1) + be64(1) + be32(10) + QByteArray(1, 0) + be32(0x7FFFFFF0) + "ab" << false;
        QTest::newRow("odd string length")
            << be32(1) + be64(1) + be32(10) + QByteArray(1, 0) + be32(3) + "abc" << false;
        QTest::newRow("a list is no form value")
            << be32(1) + be64(1) + be32(9) + QByteArray(1, 0) + be32(0xFFFFFFFF) << false;
    }
    void mapReader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, read);
        TemplateFile::ValueMap map{{5, 5}};
        QCOMPARE(TemplateFile::decodeMap(bytes, &map), read);
        if (!read) {
            QCOMPARE(map, (TemplateFile::ValueMap{{5, 5}}));
            return;
        }
        // The same map as Qt's own reader gives.
        QMap<qint64, QVariant> qt;
        QDataStream in(bytes);
        in.setVersion(QDataStream::Qt_5_15);
        in >> qt;
        QCOMPARE(described(map), described(qt));
        QCOMPARE(TemplateFile::encodeMap(map), mapBlob(qt));
    }

    // An export: the type name, the count and the pairs by OID, bytes as written by hand; a
    // check box with its two values holds the one it shows, so that it imports again.
    void exportBytes()
    {
        startWindow();
        const quint64 number = build(0, 1, {}, 1);
        const quint64 check = build(1, 6, {{5, "Да"}, {9, "Нет"}, {279, "5:9"}}, 2);
        const quint64 textKey = build(2, 3, {}, 3);
        editor<QDigitLine>(number)->Set_Value(42);
        editor<QCheckBox>(check)->setChecked(true);
        editor<QLineEdit>(textKey)->setText(QStringLiteral("ab"));
        for (quint64 key : {number, check, textKey})
            setMark(key, "*");
        // A container element's value is no pair of the file.
        a().values().insert(ParamRows::elementKey(number, 1), 3);

        const QString path = files.filePath(QStringLiteral("export.tpset"));
        ModalAnswerer answerer;
        exportTo(path, answerer);
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Выбрать файл конфигурации"));
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Сохранение установок"));
        QCOMPARE(answerer.seen().at(1).text,
                 QStringLiteral("Данные успешно сохранены в файл ") + path);
        const QByteArray expected = text(typeName) + be32(3) +
                                    text(oid(1)) + QByteArray::fromHex("00000004" "00" "000000000000002a") +
                                    text(oid(2)) + QByteArray::fromHex("00000002" "00" "00000005") +
                                    text(oid(3)) + QByteArray::fromHex("0000000a" "00") + text("ab");
        QCOMPARE(readFile(path).toHex(), expected.toHex());
        QCOMPARE(f->logRows().last(), row("1|") + path + QStringLiteral("|0x203|0|"));

        // Back in: the values and their marks, without a word about the check box.
        editor<QDigitLine>(number)->Set_Value(1);
        editor<QCheckBox>(check)->setChecked(false);
        editor<QLineEdit>(textKey)->setText(QStringLiteral("zz"));
        for (quint64 key : {number, check, textKey})
            setMark(key, " ");
        answerer.clear();
        importFrom(path, answerer);
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Выбрать файл установок"));
        QCOMPARE(answerer.seen().at(1).text, QStringLiteral("Установки успешно загружены"));
        QCOMPARE(editor<QDigitLine>(number)->Get_Value(), qint64(42));
        QVERIFY(editor<QCheckBox>(check)->isChecked());
        QCOMPARE(editor<QLineEdit>(textKey)->text(), QStringLiteral("ab"));
        for (quint64 key : {number, check, textKey})
            QCOMPARE(mark(key), QStringLiteral("*"));
        QCOMPARE(f->logRows().last(), row("1|") + path + QStringLiteral("|0x204|0|"));
    }

    // ".tpset" is appended only to a name without it anywhere.
    void exportNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain name") << "a" << "a.tpset";
        QTest::newRow("with the extension") << "b.tpset" << "b.tpset";
        QTest::newRow("extension inside") << "c.tpset.old" << "c.tpset.old";
        QTest::newRow("capitals are another extension") << "d.TPSET" << "d.TPSET.tpset";
    }
    void exportNames()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        startWindow();
        build(0, 1, {}, 1);
        QTemporaryDir dir;
        ModalAnswerer answerer;
        exportTo(dir.filePath(chosen), answerer);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
        QCOMPARE(answerer.seen().at(1).text,
                 QStringLiteral("Данные успешно сохранены в файл ") + dir.filePath(written));
    }

    // Files refused whole: another type (letter case counts), a damaged or short file; an
    // unknown OID is only skipped.
    void importRefusals_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("box"); // empty: imported
        const QString other = QStringLiteral("Данные файла для другого типа объекта");
        const QString damaged = QStringLiteral("Ошибка чтения конфигурации");
        QTest::newRow("unknown OID skipped") << "unknown" << "";
        QTest::newRow("type in other letters") << "case" << other;
        QTest::newRow("cut inside the name") << "cut:3" << damaged;
        QTest::newRow("cut inside the count") << "cut:14" << damaged;
        QTest::newRow("cut inside a pair") << "cut:40" << damaged;
        QTest::newRow("last byte missing") << "cut:-1" << damaged;
        QTest::newRow("a byte left over") << "extra" << damaged;
        QTest::newRow("count above the pairs") << "count:3" << damaged;
        QTest::newRow("negative count") << "count:-1" << damaged;
        QTest::newRow("empty file") << "cut:0" << damaged;
    }
    void importRefusals()
    {
        QFETCH(QString, damage);
        QFETCH(QString, box);
        startWindow();
        const quint64 first = build(0, 1, {}, 1);
        const quint64 second = build(1, 1, {}, 2);
        editor<QDigitLine>(first)->Set_Value(5);
        editor<QDigitLine>(second)->Set_Value(6);
        setMark(first, " ");
        setMark(second, " ");

        const QByteArray pairs = text(oid(1)) + QByteArray::fromHex("00000004" "00" "0000000000000011") +
                                 text(oid(2)) + QByteArray::fromHex("00000004" "00" "0000000000000012");
        QByteArray bytes = text(typeName) + be32(2) + pairs;
        if (damage == QLatin1String("unknown"))
            bytes = text(typeName) + be32(2) + text(oid(77)) +
                    QByteArray::fromHex("00000002" "00" "00000003") + pairs.left(pairs.size() / 2);
        else if (damage == QLatin1String("case"))
            bytes = text(typeName.toLower()) + be32(2) + pairs;
        else if (damage.startsWith(QLatin1String("cut:"))) {
            const int at = damage.mid(4).toInt();
            bytes = at < 0 ? bytes.left(bytes.size() + at) : bytes.left(at);
        } else if (damage == QLatin1String("extra"))
            bytes += '\0';
        else if (damage.startsWith(QLatin1String("count:")))
            bytes = text(typeName) + be32(quint32(damage.mid(6).toInt())) + pairs;
        const QString path = files.filePath(QStringLiteral("in.tpset"));
        writeFile(path, bytes);

        const QStringList logBefore = f->logRows();
        ModalAnswerer answerer;
        importFrom(path, answerer);
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Загрузка установок"));
        if (box.isEmpty()) {
            QCOMPARE(answerer.seen().at(1).text, QStringLiteral("Установки успешно загружены"));
            QCOMPARE(editor<QDigitLine>(first)->Get_Value(), qint64(0x11));
            QCOMPARE(mark(first), QStringLiteral("*"));
            QCOMPARE(editor<QDigitLine>(second)->Get_Value(), qint64(6));
            QCOMPARE(mark(second), QStringLiteral(" "));
            QCOMPARE(f->logRows().last(), row("1|") + path + QStringLiteral("|0x204|0|"));
            return;
        }
        QCOMPARE(answerer.seen().at(1).text, box);
        QCOMPARE(editor<QDigitLine>(first)->Get_Value(), qint64(5));
        QCOMPARE(editor<QDigitLine>(second)->Get_Value(), qint64(6));
        QCOMPARE(mark(first), QStringLiteral(" "));
        QCOMPARE(mark(second), QStringLiteral(" "));
        QCOMPARE(f->logRows(), logBefore);
    }

    // A settings file carries what the form shows as the database template does: exported,
    // imported and applied, a bit group, a container with a zero inside and a text reach the
    // station exactly as they do through a template (and a station then holds them).
    // An address, a MAC or a number the form cannot hold is refused by name on every path that
    // stores or sends what the form shows: no SetRequest, no template row, no file. Put right,
    // the value goes out as the field shows it, and it is the first SetRequest the station saw.
    void typedValuesRefusedOnEveryPath_data()
    {
        QTest::addColumn<int>("path"); // 0 write, 1 template, 2 file
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("fixed");
        QTest::addColumn<QByteArray>("sent");
        const char *paths[] = {"write", "template", "file"};
        for (int path = 0; path < 3; ++path) {
            const QString p = QString::fromLatin1(paths[path]);
            QTest::newRow(qPrintable(p + ", address above 255"))
                << path << 5 << "10.1.2.300" << "Поле: 300 — больше 255" << "10.1.2.3"
                << QByteArray("40040a010203");
            QTest::newRow(qPrintable(p + ", mac with an empty group"))
                << path << 12 << "00::11:22:33:44" << "Поле: группа 2 не заполнена"
                << "00:1b:C3:04:e5:06" << QByteArray("0406001bc304e506");
            QTest::newRow(qPrintable(p + ", number above its range"))
                << path << 6 << "999" << "Поле: 999 — больше 255" << "200"
                << QByteArray("470200c8");
        }
    }

    void typedValuesRefusedOnEveryPath()
    {
        QFETCH(int, path);
        QFETCH(int, type);
        QFETCH(QString, typed);
        QFETCH(QString, fault);
        QFETCH(QString, fixed);
        QFETCH(QByteArray, sent);
        startWindow();
        const QString address = TestAddresses::address(0, 2);
        stationsim::StationSimProcess sim;
        const QString held = type == 5    ? QStringLiteral(R"({"type":"IpAddress","value":"0.0.0.0"})")
                             : type == 12 ? QStringLiteral(R"({"type":"OCTET STRING","value":"hex:000000000000"})")
                                          : QStringLiteral(R"({"type":"UInteger32","value":0})");
        QVERIFY2(sim.start(QStringLiteral(R"({"stations": [{"address": "%1", "capture": true,
                                               "values": {"%2": %3}}]})")
                               .arg(address, oid(31), held)
                               .toUtf8()),
                 qPrintable(sim.errorText()));
        a().setStation(address, 5000, 3);
        const quint64 key = build(0, type, {{256, "Поле"}}, 31);
        // Replies are read against the form's type.
        StationPrototype formType;
        formType.Set_Type_Number(typeNumber);
        formType.Set_Name(typeName);
        formType.Add_Parameter(a().params().last());
        a().setOpenType(formType);
        auto *field = editor<QLineEdit>(key);
        QVERIFY(field);
        field->setText(typed);
        QCOMPARE(mark(key), QStringLiteral("*"));

        const QString file = files.filePath(QStringLiteral("refused-%1.tpset").arg(path));
        {
            ModalAnswerer answerer;
            switch (path) {
            case 0:
                w->Event_Conf_Apply();
                break;
            case 1:
                w->Event_Conf_Save_Shablon();
                break;
            default:
                answerer.chooseFile(file);
                w->Event_Exp_Shablon();
                break;
            }
            const QString title = path == 0 ? QStringLiteral("Установка параметров")
                                            : QStringLiteral("Сохранение установок");
            QCOMPARE(answerer.boxes(),
                     QStringList(title + QStringLiteral("|Ничего не сохранено и не отправлено:\n") +
                                 fault));
        }
        QVERIFY(!a().writeMode());
        QVERIFY(stored().isEmpty());
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(mark(key), QStringLiteral("*"));

        field->setText(fixed);
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        w->Event_Conf_Apply();
        QVERIFY(answerer.waitHandled(1, 10000));
        QVector<stationsim::StationSimProcess::Datagram> got;
        QVERIFY(sim.capture(address, got));
        QVERIFY(!got.isEmpty() && !got.first().sent);
        const QByteArray first = got.first().octets.toHex();
        QVERIFY2(first.contains(sent), first.constData());
    }

    void fileAndTemplateSendTheSame()
    {
        startWindow();
        const QString address = TestAddresses::address(0, 1);
        stationsim::StationSimProcess sim;
        QVERIFY2(sim.start(QStringLiteral(
                               R"({"stations": [{"address": "%1", "capture": true, "values": {
                                    "%2": {"type": "INTEGER", "value": 0},
                                    "%3": {"type": "OCTET STRING", "value": "hex:000000"},
                                    "%4": {"type": "OCTET STRING", "value": ""}}}]})")
                               .arg(address, oid(21), oid(22), oid(23))
                               .toUtf8()),
                 qPrintable(sim.errorText()));
        a().setStation(address, 5000, 3);

        const quint64 bits = build(0, 13, {{1, "A"}, {2, "B"}, {4, "C"}, {257, "mask"}}, 21);
        a().params()[0].Set_Flag(1);
        OIDPrototipe box = FormFixture::parameter(4, 0x1000, {}, oid(22));
        for (quint32 k = 1; k <= 3; ++k) {
            box.Add_Text(k, QStringLiteral("255"));
            box.Add_Sub_Text(255 + 5, QStringLiteral("6"), k);
        }
        const quint64 container = FormKeys::rowKey(1, 0);
        a().params().append(box);
        a().keys().append(container);
        w->Create_Param_Widget(a().params().last(), column, qint64(container), 0, page.get());
        const quint64 textKey = build(2, 3, {}, 23);
        // Replies are read against the form's type.
        StationPrototype type;
        type.Set_Type_Number(typeNumber);
        type.Set_Name(typeName);
        for (const OIDPrototipe &p : qAsConst(a().params()))
            type.Add_Parameter(p);
        a().setOpenType(type);

        // What the station holds, then what the operator sets: B and C, 1, 0, 2, "Юг".
        Values held{{bits, false}, {ParamRows::bitKey(bits, 1), false},
                    {ParamRows::bitKey(bits, 2), false}, {textKey, QByteArray()}};
        for (quint32 k = 1; k <= 3; ++k)
            held.insert(ParamRows::elementKey(container, k), u64(0));
        const auto reset = [&] {
            a().values() = held;
            w->Apply_Values_To_Form(held, true);
        };
        reset();
        editor<QCheckBox>(ParamRows::bitKey(bits, 1))->click();
        editor<QCheckBox>(ParamRows::bitKey(bits, 2))->click();
        const quint64 elements[] = {1, 0, 2};
        for (quint32 k = 1; k <= 3; ++k)
            editor<QDigitLine>(ParamRows::elementKey(container, k))->Set_Value(qint64(elements[k - 1]));
        editor<QLineEdit>(textKey)->setText(QStringLiteral("Юг"));
        for (quint64 key : {bits, container, textKey})
            QCOMPARE(mark(key), QStringLiteral("*"));

        ModalAnswerer answerer;
        save(QStringLiteral("Юг"), answerer);
        const QString path = files.filePath(QStringLiteral("south.tpset"));
        exportTo(path, answerer);

        // Applies what the form holds: the SetRequest the station received, in hex, against the
        // one these values make.
        const QVector<QPair<QString, QByteArray>> expected{
            {oid(21), QByteArray::fromHex("020106")},
            {oid(22), QByteArray::fromHex("0403010002")},
            {oid(23), QByteArray::fromHex("0402dee3")}}; // "Юг" in Windows-1251
        const auto apply = [&](QString *wanted) -> QString {
            QVector<stationsim::StationSimProcess::Datagram> got;
            sim.capture(address, got, true);
            const int id = a().requestId() + 1;
            *wanted = QString::fromLatin1(ExchangeFixture::setRequest(expected, id).toHex());
            answerer.clear();
            answerer.answerMessageBox(QMessageBox::Ok);
            w->Event_Conf_Apply();
            if (!answerer.waitHandled(1, 10000))
                return QStringLiteral("no box");
            if (answerer.seen().at(0).text != QStringLiteral("Все параметры установлены"))
                return answerer.seen().at(0).text;
            sim.capture(address, got);
            for (const auto &d : got) {
                if (!d.sent)
                    return QString::fromLatin1(d.octets.toHex());
            }
            return QStringLiteral("nothing sent");
        };
        const auto held3 = [&] {
            QStringList values;
            for (int n = 21; n <= 23; ++n)
                values << sim.command(QStringLiteral("get %1 %2").arg(address, oid(n)));
            return values;
        };

        reset();
        answerer.clear();
        importFrom(path, answerer);
        QCOMPARE(answerer.seen().at(1).text, QStringLiteral("Установки успешно загружены"));
        for (quint64 key : {bits, container, textKey})
            QCOMPARE(mark(key), QStringLiteral("*"));
        QString wanted;
        QCOMPARE(apply(&wanted), wanted);
        const QStringList heldFromFile = held3();

        QVERIFY(sim.send(QStringLiteral("set %1 %2 INTEGER 0").arg(address, oid(21))));
        QVERIFY(sim.send(QStringLiteral("set %1 %2 OCTET_STRING hex:000000").arg(address, oid(22))));
        QVERIFY(sim.send(QStringLiteral("set %1 %2 OCTET_STRING hex:").arg(address, oid(23))));
        reset();
        answerer.clear();
        answerer.answerWith([](QWidget *dialog) {
            dialog->findChild<QTableWidget *>()->selectRow(0);
            button(dialog, QStringLiteral("Загрузить"))->click();
        });
        answerer.answerMessageBox(QMessageBox::Ok);
        w->Event_Conf_Load_Shablon();
        QCOMPARE(apply(&wanted), wanted);
        QCOMPARE(heldFromFile, held3());
        QCOMPARE(heldFromFile,
                 (QStringList{QStringLiteral("value %1 %2 INTEGER 6").arg(address, oid(21)),
                              QStringLiteral("value %1 %2 OctetString hex:010002").arg(address, oid(22)),
                              QStringLiteral("value %1 %2 OctetString Юг").arg(address, oid(23))}));
    }

    // The file dialogs cancelled, a file that cannot be opened or written: their boxes, no row,
    // an earlier file kept.
    void fileFailures()
    {
        startWindow();
        const quint64 key = build(0, 1, {}, 1);
        editor<QDigitLine>(key)->Set_Value(9);
        setMark(key, " ");
        const QStringList logBefore = f->logRows();
        ModalAnswerer answerer;

        answerer.chooseFile(QString());
        answerer.answerMessageBox(QMessageBox::Ok);
        w->Event_Exp_Shablon();
        answerer.chooseFile(QString());
        answerer.answerMessageBox(QMessageBox::Ok);
        w->Event_Imp_Shablon();
        QCOMPARE(answerer.seen().size(), 4);
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Сохранение установок"));
        QCOMPARE(answerer.seen().at(1).text, QStringLiteral("Не выбран ни один файл"));
        QCOMPARE(answerer.seen().at(3).title, QStringLiteral("Загрузка установок"));
        QCOMPARE(answerer.seen().at(3).text, QStringLiteral("Не выбран ни один файл"));

        // The name chosen gets the extension and then names a folder.
        answerer.clear();
        QVERIFY(QDir(files.path()).mkdir(QStringLiteral("folder.tpset")));
        exportTo(files.filePath(QStringLiteral("folder")), answerer);
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(1).text, QStringLiteral("Ошибка открытия конфигурации"));

        // A disk that fills up: the earlier file stays as it was.
        const QString kept = files.filePath(QStringLiteral("kept.tpset"));
        writeFile(kept, "earlier");
        answerer.clear();
        answerer.chooseFile(kept);
        answerer.answerMessageBox(QMessageBox::Yes); // replace it
        answerer.answerMessageBox(QMessageBox::Ok);
        {
            WriteFailure::FileSizeLimit full(8);
            QVERIFY(full.isActive());
            w->Event_Exp_Shablon();
        }
        QCOMPARE(answerer.seen().last().title, QStringLiteral("Сохранение установок"));
        QCOMPARE(answerer.seen().last().text, QStringLiteral("Ошибка записи данных в файл"));
        QCOMPARE(readFile(kept), QByteArray("earlier"));

        // A file gone between its choice and its reading.
        const QString gone = files.filePath(QStringLiteral("gone.tpset"));
        writeFile(gone, text(typeName) + be32(0));
        answerer.clear();
        answerer.answerWith([gone](QWidget *window) {
            auto *dialog = qobject_cast<QFileDialog *>(window);
            dialog->setDirectory(QFileInfo(gone).absolutePath());
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QFileInfo(gone).fileName());
            QMetaObject::invokeMethod(dialog, "accept");
            QFile::remove(gone);
        });
        answerer.answerMessageBox(QMessageBox::Ok);
        w->Event_Imp_Shablon();
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Загрузка установок"));
        QCOMPARE(answerer.seen().at(1).text, QStringLiteral("Ошибка открытия конфигурации"));

        QCOMPARE(editor<QDigitLine>(key)->Get_Value(), qint64(9));
        QCOMPARE(mark(key), QStringLiteral(" "));
        QCOMPARE(f->logRows(), logBefore);
    }
};

QTEST_MAIN(TestStationSetupTemplates)
#include "tst_stationsetuptemplates.moc"
