#include "MapFixture.h"

#include "eventlog/EventLogger.h"

#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "ModalAnswerer.h"

#include "map/QRVSMap.h"
#include "proto/PrototipeFile.h"

#include <QBuffer>
#include <QComboBox>
#include <QDataStream>
#include <QPainter>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kPassword = QStringLiteral("Карты-42 map");

QImage filled(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}
} // namespace

QSize MapFixture::pictureSize(int type, int state)
{
    // Stored larger than shown, so the drawing must scale.
    const int base = type == TypeRepeater ? 40 : 30;
    return QSize(base + 2 * state, base / 2 + state);
}

QString MapFixture::typeName(int type)
{
    return type == TypeRepeater ? QStringLiteral("Ретранслятор РТ 200") : QStringLiteral("РС-46 М");
}

QVector<StationPrototype> MapFixture::stationTypes()
{
    QVector<StationPrototype> types;
    for (int number : {TypeStation, TypeRepeater}) {
        StationPrototype type;
        type.Set_Type_Number(number);
        type.Set_Name(typeName(number));
        for (int state = 0; state < 5; ++state) {
            PrototipePicture picture;
            const QSize size = pictureSize(number, state);
            picture.Set_Image(filled(size * 2, QColor::fromHsv(60 * state, 200, 200)));
            picture.Set_Width(size.width());
            picture.Set_Height(size.height());
            type.Set_Picture(state, picture);
        }
        // Two state parameters and one display parameter for the station, none for the
        // repeater (judged by echo).
        if (number == TypeStation) {
            type.Set_Group_Name(1, QStringLiteral("Состояние"));
            type.Set_Group_Purpose(1, StationPrototype::PurposeState);
            type.Set_Group_Name(2, QStringLiteral("Отображение"));
            type.Set_Group_Purpose(2, StationPrototype::PurposeDisplay);
            const char *oids[] = {"1.3.6.1.4.1.9.1", "1.3.6.1.4.1.9.2", "1.3.6.1.4.1.9.3"};
            const int groups[] = {1, 1, 2};
            for (int i = 0; i < 3; ++i) {
                OIDPrototipe p;
                p.Set_OID(QString::fromLatin1(oids[i]));
                p.Set_Group(groups[i]);
                p.Set_Type(1);
                type.Add_Parameter(p);
            }
        }
        types << type;
    }
    return types;
}

MapFixture::MapFixture(const QString &tag) : m_startup(tag) {}

QString MapFixture::password()
{
    return kPassword;
}

MapFixture::~MapFixture() = default;

bool MapFixture::setUp(QString *error)
{
    if (!m_startup.setUp(error))
        return false;
    m_login = m_startup.addUser(kPassword, 1u << 0, 0);
    if (m_login.isEmpty()) {
        *error = QStringLiteral("the operator's account could not be made");
        return false;
    }
    const QVector<StationPrototype> types = stationTypes();
    for (int i = 0; i < types.size(); ++i) {
        const QByteArray file = StartupFixture::protoFile({types.at(i)});
        if (file.isEmpty() ||
            !m_startup.addProgram(QStringLiteral("B_P_%1").arg(i), QStringLiteral("1"), file)) {
            *error = QStringLiteral("the station types could not be stored");
            return false;
        }
    }
    return true;
}

bool MapFixture::run(QSqlQuery &query)
{
    if (query.exec())
        return true;
    qWarning("fixture: %s: %s", qPrintable(query.lastQuery()),
             qPrintable(query.lastError().text()));
    return false;
}

bool MapFixture::exec(const QString &sql)
{
    QSqlQuery query(root());
    query.prepare(sql);
    return run(query);
}

QByteArray MapFixture::imageBlob(const QImage &image)
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    out << image;
    return blob;
}

quint32 MapFixture::addMap(const QString &name, const QImage &background, int imageVisible,
                           int width, int height, int scale, const QString &version)
{
    QSqlQuery query(root());
    query.prepare(QStringLiteral("insert into rvsmap(namemap,version,image,imagevisible,widthmap,"
                                 "heightmap,scale) values (?,?,?,?,?,?,?)"));
    query.addBindValue(name);
    query.addBindValue(version);
    query.addBindValue(imageBlob(background));
    query.addBindValue(imageVisible);
    query.addBindValue(width);
    query.addBindValue(height);
    query.addBindValue(scale);
    return run(query) ? query.lastInsertId().toUInt() : 0;
}

quint32 MapFixture::addStationGrid(const QString &name, int count, int type,
                                   const std::function<quint32(int)> &ip1)
{
    const quint32 map = addMap(name, QImage(), 0, 8000, 8000);
    QSqlDatabase db = root();
    if (!map || !db.transaction())
        return 0;
    for (int i = 0; i < count; ++i) {
        Station s;
        s.name = QStringLiteral("Станция %1").arg(i + 1);
        s.type = type;
        s.pos = QPoint(20 + 100 * (i % 70), 20 + 80 * (i / 70));
        s.ip1 = ip1(i);
        if (!addStation(map, s))
            return 0;
    }
    return db.commit() ? map : 0;
}

quint32 MapFixture::addKrug(quint32 map, const QString &name)
{
    QSqlQuery query(root());
    query.prepare(QStringLiteral("insert into krugrvs(namekrug,idrvsmap,anglename,xcoordname,"
                                 "ycoordname) values (?,?,0,5,5)"));
    query.addBindValue(name);
    query.addBindValue(map);
    return run(query) ? query.lastInsertId().toUInt() : 0;
}

qint64 MapFixture::addStation(quint32 map, const Station &s)
{
    QByteArray kruglist = s.kruglist;
    if (kruglist.isEmpty()) {
        QDataStream out(&kruglist, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_15);
        out << s.circles;
    }
    QSqlQuery query(root());
    query.prepare(QStringLiteral(
        "insert into station(namest,idrvsmap,comments,kruglist,idtypest,ip1,ip2,maskavst,"
        "dismonitor,countdiap,xcoordst,ycoordst,anglenamest,xcoordnamest,ycoordnamest,codest,"
        "refgeoel) values (?,?,?,?,?,?,0,0,?,3,?,?,0,?,?,0,0)"));
    query.addBindValue(s.name);
    query.addBindValue(map);
    query.addBindValue(QStringLiteral("Примечание: ") + s.name);
    query.addBindValue(kruglist);
    query.addBindValue(s.type);
    query.addBindValue(s.ip1);
    query.addBindValue(s.disMonitor);
    query.addBindValue(s.pos.x());
    query.addBindValue(s.pos.y());
    query.addBindValue(s.namePos.x());
    query.addBindValue(s.namePos.y());
    return run(query) ? query.lastInsertId().toLongLong() : 0;
}

bool MapFixture::addLink(quint32 map, qint64 first, qint64 second)
{
    QSqlQuery query(root());
    query.prepare(QStringLiteral("insert into soedst(idrvsmap,idstation1,idstation2) "
                                 "values (?,?,?)"));
    query.addBindValue(map);
    query.addBindValue(first);
    query.addBindValue(second);
    return run(query);
}

QStringList MapFixture::logRows()
{
    // Rows of periodic work go to the log without waiting: they are in the table first.
    EventLogger::Wait_Written(30000);
    QStringList rows;
    QSqlQuery query(root());
    query.prepare(QStringLiteral("select user,type_obj,id_obj,num_event,value_event,deskribe "
                                 "from log_work order by idlog_work"));
    if (!run(query))
        return rows;
    while (query.next()) {
        rows << QStringLiteral("%1|%2|%3|0x%4|%5|%6")
                    .arg(StartupFixture::logText(query.value(0)))
                    .arg(query.value(1).toUInt())
                    .arg(StartupFixture::logText(query.value(2)))
                    .arg(query.value(3).toUInt(), 3, 16, QLatin1Char('0'))
                    .arg(query.value(4).toULongLong())
                    .arg(StartupFixture::logText(query.value(5)));
    }
    return rows;
}

bool MapFixture::clearLog()
{
    EventLogger::Wait_Written(30000);
    return exec(QStringLiteral("delete from log_work"));
}

bool MapFixture::prepare(MainWindow &w)
{
    MainWindowTestAccess access(w);
    w.Set_Login(m_login);
    w.Set_Password(kPassword);
    w.show();
    // The start-up builds the map controls of the tool bar only when it runs to its end.
    if (!QTest::qWaitFor([&] { return access.chkBackground() != nullptr; }, 30000)) {
        qWarning("fixture: the window's start-up did not run to its end");
        return false;
    }
    return clearLog();
}

void MapFixture::chooseMap(ModalAnswerer &answerer, const QString &name)
{
    answerer.answerWith([name](QWidget *dialog) {
        auto *combo = dialog->findChild<QComboBox *>();
        combo->setCurrentIndex(combo->findText(name));
        for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
            if (b->text() == QStringLiteral("Открыть"))
                b->click();
        }
    });
}

QStantion *MapWindowTest::station(int i)
{
    return m_a->map()->Get_Stantion(i);
}
