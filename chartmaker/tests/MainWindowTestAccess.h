#pragma once

#include "MainWindow.h"

#include "map/QRVSMap.h"

#include <QTimer>

// What the tests read inside the map editor's window.
class MainWindowTestAccess
{
public:
    explicit MainWindowTestAccess(MainWindow &w) : m_w(w) {}

    QString hostName() const { return m_w.hostName; }
    QString versionText() const { return m_w.versionText; }
    QString buildText() const { return m_w.buildText; }
    quint16 passwordLifetime() const { return m_w.passwordLifetime; }
    QString login() const { return m_w.login; }
    QString password() const { return m_w.password; }
    QString location() const { return m_w.location; }
    bool startCancelled() const { return m_w.startCancelled; }
    const QVector<StationPrototype> &prototypes() const { return m_w.prototypes; }
    QGraphicsScene *scene() const { return m_w.scene; }
    bool mapOpen() const { return m_w.mapOpen; }
    QTimer *sizeTimer() const { return m_w.sizeTimer; }
    QSqlQuery *query() const { return m_w.currentQuery(); }
    const UserAccount &userAccount() const { return m_w.userAccount; }
    UserAccount &user() { return m_w.userAccount; }
    QVector<StationPrototype> &stationTypes() { return m_w.prototypes; }

    Ui::MainWindow *ui() const { return m_w.ui; }
    QRVSMap &map() const { return *m_w.rvsMap; }
    bool backgroundShown() const { return m_w.backgroundShown; }
    bool onlySelectedKrug() const { return m_w.onlySelectedKrug; }
    double miniScaleX() const { return m_w.miniScaleX; }
    double miniScaleY() const { return m_w.miniScaleY; }

    // A window that is never started: its start-up timer is stopped, and the scene the start-up
    // would make is made at once with these station types.
    void withoutStartUp(const QVector<StationPrototype> &types)
    {
        m_w.startTimer->stop();
        m_w.prototypes = types;
        m_w.makeScene();
    }
    // Shows `map` as a map read from the database is shown.
    void showMap(std::unique_ptr<QRVSMap> map)
    {
        m_w.closeMap();
        m_w.rvsMap = std::move(map);
        m_w.showLoadedMap();
    }
    // Closes the open map without asking about its edits.
    void closeMap() { m_w.closeMap(); }
    void fitMiniMap() { m_w.p_ControlSizeTimer_Event(); }
    // Runs inside the next saves' transactions once the stored rows are locked.
    void setDuringSave(std::function<void()> f) { m_w.duringSave = std::move(f); }
    QString lastTypeName() const { return m_w.lastTypeName; }
    bool linkFromScene() const { return m_w.linkFromScene; }
    // The next links dialog takes its element from the scene, as after the map view's menu.
    void setLinkFromScene() { m_w.linkFromScene = true; }
    bool clickPosValid() const { return m_w.clickPosValid; }
    // A position for the next new element, as the map view's menu leaves it.
    void setClickPos(int x, int y)
    {
        m_w.clickPosValid = true;
        m_w.clickPosX = x;
        m_w.clickPosY = y;
    }

private:
    MainWindow &m_w;
};
