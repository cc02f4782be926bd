#pragma once

#include "MainWindowTestAccess.h"
#include "StartupFixture.h"

#include <QImage>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

#include "proto/StationPrototype.h"

class ModalAnswerer;
class QSqlQuery;
class QStantion;

// Maps in a database of their own for the monitor's map tests, and a monitor window that is
// ready to open them: started as an operator with the right "Мониторинг" starts it, so its
// connection, event-log writer and station types (the fixture's, served from `programms`) are
// the ones its start-up made. The CTest lock "logger" belongs to every test that uses it.
//
//     MapFixture f("mapopen");
//     QVERIFY2(f.setUp(&error), qPrintable(error));    // initTestCase
//     const quint32 map = f.addMap("Участок 1");
//     MainWindow w;
//     QVERIFY(f.prepare(w));
class MapFixture
{
public:
    // Station types of the fixture: 3 (a state-polled station) and 200 (a repeater, a type
    // number above 127). Their pictures differ in size by type and state (see pictureSize).
    static constexpr int TypeStation = 3;
    static constexpr int TypeRepeater = 200;
    static QVector<StationPrototype> stationTypes();
    static QSize pictureSize(int type, int state);
    static QString typeName(int type);

    explicit MapFixture(const QString &tag);
    ~MapFixture();
    MapFixture(const MapFixture &) = delete;
    MapFixture &operator=(const MapFixture &) = delete;

    bool setUp(QString *error);
    TestDatabase &database() { return m_startup.database(); }
    QSqlDatabase root() { return database().root(); }
    // The operator the windows are started as, and the password (a program started as a
    // process gets both on its command line).
    const QString &login() const { return m_login; }
    static QString password();

    struct Station
    {
        QString name;
        int type = TypeStation;
        QPoint pos;
        QPoint namePos;
        QVector<qint32> circles;
        int disMonitor = 0;
        quint32 ip1 = 0;
        QByteArray kruglist; // raw column; when empty, built from `circles`
    };

    // Rows of the four map tables; every value bound. 0 when the insert failed (the reason is in
    // the test log).
    quint32 addMap(const QString &name, const QImage &background = QImage(), int imageVisible = 0,
                   int width = 800, int height = 600, int scale = 100,
                   const QString &version = QStringLiteral("7"));
    quint32 addKrug(quint32 map, const QString &name);
    qint64 addStation(quint32 map, const Station &station);
    bool addLink(quint32 map, qint64 first, qint64 second);
    // A big map (8000 × 8000) of `count` stations of `type`, 70 a row, station i named
    // "Станция <i + 1>" with the address word `ip1(i)`; written in one transaction. 0 when a
    // write failed.
    quint32 addStationGrid(const QString &name, int count, int type,
                           const std::function<quint32(int)> &ip1);
    // Runs one statement as root; false (with the reason in the test log) when it fails.
    bool exec(const QString &sql);

    // The rows of `log_work` in order, each "user|type_obj|id_obj|0x<num_event>|value|deskribe".
    QStringList logRows();
    bool clearLog();

    // Starts `w` as the fixture's operator and waits until its start-up has run to the end;
    // the rows the start-up logged are removed.
    bool prepare(MainWindow &w);

    // Answers the next map choice dialog with the map `name` and "Открыть".
    static void chooseMap(ModalAnswerer &answerer, const QString &name);

    // The QDataStream form of an image, as the map editor stores a background.
    static QByteArray imageBlob(const QImage &image);

private:
    bool run(QSqlQuery &query);

    StartupFixture m_startup;
    QString m_login;
};

// The test object of a test that works on one monitor window at a time (made in init, dropped in
// cleanup): the window, the access to its inside, and lookups of its children and of the stations
// of its open map.
class MapWindowTest : public QObject
{
    Q_OBJECT
protected:
    std::unique_ptr<MainWindow> m_w;
    std::unique_ptr<MainWindowTestAccess> m_a;

    template <typename T> T *child(const char *name)
    {
        return m_w->findChild<T *>(QString::fromLatin1(name));
    }

    QStantion *station(int i);
};
