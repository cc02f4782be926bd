#pragma once

#include "MainWindow.h"

#include "widgets/ColumnWidening.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSpinBox>
#include <QTableView>

// What the tests read and set inside the monitor's window.
class MainWindowTestAccess
{
public:
    explicit MainWindowTestAccess(MainWindow &w) : m_w(w) {}

    QVector<StationPrototype> &prototypes() { return m_w.m_prototypes; }
    MainWindow::Settings &settings() { return m_w.m_settings; }

    QRVSMap *map() const { return m_w.m_map; }
    bool mapOpen() const { return m_w.m_mapOpen; }
    bool backgroundShown() const { return m_w.m_backgroundShown; }
    bool displayMode() const { return m_w.m_displayMode; }
    bool monitoring() const { return m_w.m_monitoring; }
    QGraphicsScene *scene() const { return m_w.m_scene; }

    QLabel *mapNameLabel() const { return m_w.m_mapNameLabel; }
    QLabel *mapVersionLabel() const { return m_w.m_mapVersionLabel; }
    QCheckBox *chkBackground() const { return m_w.chkBackground; }
    QSpinBox *spnScaleMAP() const { return m_w.spnScaleMAP; }
    QCheckBox *chkMonitoring() const { return m_w.chkMonitoring; }
    QComboBox *comboKRUG() const { return m_w.comboKRUG; }
    QComboBox *comboRVS() const { return m_w.comboRVS; }
    QComboBox *comboVisMode() const { return m_w.comboVisMode; }

    const QVector<quint16> &history() const { return m_w.m_history; }
    const QVector<quint8> &answered() const { return m_w.m_answered; }
    const QVector<quint64> &paramPosition() const { return m_w.m_paramPosition; }
    const QVector<quint64> &paramCount() const { return m_w.m_paramCount; }
    // The latest request id of each station's question under way (0: none), and each station's
    // first request id of the latest round it was asked in.
    QVector<quint64> lastRequestId() const
    {
        return m_w.m_poller ? m_w.m_poller->lastRequestIds(m_w.m_history.size())
                            : QVector<quint64>(m_w.m_history.size(), 0);
    }
    // The round each station was last asked in (numbered by the poller from 1), and the current
    // round's number.
    QVector<quint32> askedRounds(quint32 *current) const
    {
        *current = 0;
        return m_w.m_poller ? m_w.m_poller->askedRounds(m_w.m_history.size(), current)
                            : QVector<quint32>(m_w.m_history.size(), 0);
    }
    QVector<quint64> roundRequestIds() const
    {
        return m_w.m_poller ? m_w.m_poller->roundRequestIds(m_w.m_history.size())
                            : QVector<quint64>(m_w.m_history.size(), 0);
    }

    // Polling.
    const QMap<quint64, qint64> &currentValues() const { return m_w.m_currentValues; }
    quint8 extendedRound() const { return m_w.m_extendedRound; }
    QTimer *pollTimer() const { return m_w.m_pollTimer; }
    // When the latest round started (RoundPacing::clockMs()).
    qint64 roundStartMs() const { return m_w.m_roundStartMs; }
    // Whether the operator was told that the rounds outlast the period, since the last round
    // that fitted it.
    bool overrunTold() const { return m_w.m_overrunTold; }
    // A whole polling period has passed for the requests under way, as it has when the poll
    // timer starts the next round but one: what is still unanswered is silent.
    void periodPassed()
    {
        if (m_w.m_poller)
            m_w.m_poller->expire(RoundPacing::clockMs() + m_w.m_settings.pollPeriod);
    }
    QUdpSocket *stationSocket() const { return m_w.SNMP_Socket; }
    QTimer *socketTimer() const { return m_w.m_snmpTimer; }
    int &receiveBuffer() { return m_w.m_receiveBuffer; }
    // What the pacing saw.
    StationPoller::Figures pacing() const
    {
        return m_w.m_poller ? m_w.m_poller->figures() : StationPoller::Figures();
    }
    // Walks ended that the window has not shown yet, the poller's and its own.
    int endsWaiting() const
    {
        return int(m_w.m_ends.size() + (m_w.m_poller ? m_w.m_poller->endsWaiting() : 0));
    }
    // Whether the round still sends its first requests.
    bool roundSending() const { return m_w.m_poller && m_w.m_poller->roundSending(); }
    qint32 requestCounter() const { return m_w.poller()->requestCounter(); }
    void setRequestCounter(qint32 counter) { m_w.poller()->setRequestCounter(counter); }
    EchoProbe *echo() const { return m_w.m_echo; }

    // Station menus, properties and comments.
    UserAccount &user() { return m_w.m_user; }
    QString login() const { return m_w.m_login; }
    bool &monitoringFlag() { return m_w.m_monitoring; }
    bool &socketBound() { return m_w.m_socketBound; }
    QMap<quint64, qint64> &currentValues() { return m_w.m_currentValues; }
    QTimer *commentTimer() const { return m_w.m_commentTimer; }
    QString menuAddress() const { return m_w.MenuForm_Address; }
    const StationPrototype *menuType() const { return m_w.MenuForm_Prototype; }
    int menuPage() const { return m_w.MenuForm_Group; }
    int menuStation() const { return m_w.m_menuFormStation; }
    StartupSequence *startup() const { return m_w.m_startup; }
    EventLogger *logger() const { return m_w.m_logger.get(); }

    // Events table.
    void layOutEventTable() { m_w.layOutEventTable(); }
    // Measures the rows in view now, as the window does once the events at hand are handled.
    void fitEventColumns() { m_w.m_eventFitter->fit(); }

    // Station parameter window.
    void setMenu(StationPrototype *type, int group, const QString &address)
    {
        m_w.MenuForm_Prototype = type;
        m_w.MenuForm_Group = group;
        m_w.MenuForm_Address = address;
    }
    QDialog *paramDialog() const { return m_w.MenuForm_Dialog; }
    QWidget *paramContent() const { return m_w.MenuForm_Content; }
    const QVector<quint64> &paramKeys() const { return m_w.MenuForm_Keys; }
    const QMap<quint64, QWidget *> &paramWidgets() const { return m_w.MenuForm_Widgets; }
    const QMap<quint64, QLabel *> &paramMarks() const { return m_w.MenuForm_Marks; }
    QMap<quint64, QVariant> &paramValues() { return m_w.MenuForm_Values; }
    const QMap<int, QTabWidget *> &paramTabs() const { return m_w.MenuForm_Tabs; }
    const QMap<int, QWidget *> &paramTabPages() const { return m_w.MenuForm_Tab_Pages; }
    const QMap<int, QGroupBox *> &paramFrames() const { return m_w.MenuForm_Frames; }
    int paramRequestId() const { return m_w.MenuForm_Request_Id; }
    QTimer *paramTimer() const { return m_w.MenuForm_Timer; }
    int &paramInterval() { return m_w.MenuForm_Interval; }
    int paramIndex() const { return m_w.MenuForm_Index; }
    bool paramSetMode() const { return m_w.MenuForm_Set_Mode; }

private:
    MainWindow &m_w;
};

// The cells of the events table `tableEvent` as the tests read them.
class EventCells
{
public:
    explicit EventCells(QWidget &w)
        : m_view(w.findChild<QTableView *>(QStringLiteral("tableEvent")))
    {
    }
    QTableView *view() const { return m_view; }
    int rowCount() const { return m_view->model()->rowCount(); }
    int columnCount() const { return m_view->model()->columnCount(); }
    QModelIndex index(int row, int column) const { return m_view->model()->index(row, column); }
    QString text(int row, int column) const { return index(row, column).data().toString(); }
    QColor foreground(int row, int column) const
    {
        return index(row, column).data(Qt::ForegroundRole).value<QColor>();
    }
    QString header(int column) const
    {
        return m_view->model()->headerData(column, Qt::Horizontal).toString();
    }
    int currentRow() const { return m_view->currentIndex().row(); }
    int currentColumn() const { return m_view->currentIndex().column(); }
    QModelIndexList selected() const { return m_view->selectionModel()->selectedIndexes(); }

private:
    QTableView *m_view;
};
