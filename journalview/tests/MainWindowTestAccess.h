#pragma once

#include "MainWindow.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QFont>
#include <QTableView>
#include <QTextDocument>

// What the tests read inside the log viewer's window.
class MainWindowTestAccess
{
public:
    explicit MainWindowTestAccess(MainWindow &w) : m_w(w) {}

    QString hostName() const { return m_w.hostName; }
    QString versionText() const { return m_w.versionText; }
    QString buildText() const { return m_w.buildText; }
    quint16 passwordLifetime() const { return m_w.passwordLifetime; }
    QString location() const { return m_w.location; }
    bool startupFinished() const { return m_w.startupFinished; }
    bool noEndEvent() const { return m_w.noEndEvent; }
    QDateTime logStart() const { return m_w.logStart; }
    const QMap<QString, QString> &loginToName() const { return m_w.loginToName; }
    const QMap<QString, QString> &nameToLogin() const { return m_w.nameToLogin; }
    QVector<StationPrototype> &prototypes() { return m_w.prototypes; }
    const UserAccount &userAccount() const { return m_w.userAccount; }
    QSqlQuery *query() const { return m_w.query; }
    EventLogger *eventLogger() const { return m_w.eventLogger.get(); }
    int lastStationStatements() const { return m_w.lastStationStatements; }
    void setPreparePrinter(std::function<void(QPrinter &)> f) { m_w.preparePrinter = std::move(f); }
    QString lastReport() const { return m_w.lastReport; }
    std::unique_ptr<QTextDocument> reportDocument(const QString &html, const QPrinter &printer)
    {
        return m_w.reportDocument(html, printer);
    }
    void setBetweenArchiveStatements(std::function<void()> f) { m_w.betweenArchiveStatements = std::move(f); }
    void setBeforeArchiveCommit(std::function<void()> f) { m_w.beforeArchiveCommit = std::move(f); }
    bool archiveRunning() const { return m_w.archiveRun != nullptr; }

    // Fills the loaded rows as an archive would (one row per call).
    void addRow(const QString &user, uint numPO, uint typeObj, const QString &idObj, uint numEvent,
                quint64 value, const QString &deskribe, const QString &date)
    {
        m_w.rowUser << user;
        m_w.rowNumPO << numPO;
        m_w.rowTypeObj << typeObj;
        m_w.rowIdObj << idObj;
        m_w.rowNumEvent << numEvent;
        m_w.rowValueEvent << value;
        m_w.rowDeskribe << deskribe;
        m_w.rowDate << date;
    }
    int loadedRows() const { return m_w.rowUser.size(); }
    QString elementFilter() const { return m_w.elementFilter; }

private:
    MainWindow &m_w;
};

// The cells of `tableEvent` as the tests read them.
class EventCells
{
public:
    explicit EventCells(QWidget &w) : m_view(w.findChild<QTableView *>(QStringLiteral("tableEvent")))
    {
    }
    QTableView *view() const { return m_view; }
    int rowCount() const { return m_view->model()->rowCount(); }
    QModelIndex index(int row, int column) const { return m_view->model()->index(row, column); }
    QString text(int row, int column) const { return index(row, column).data().toString(); }
    // The text colour a cell has of its own (invalid: the table's).
    QColor foreground(int row, int column) const
    {
        return index(row, column).data(Qt::ForegroundRole).value<QColor>();
    }
    QFont font(int row, int column) const
    {
        return index(row, column).data(Qt::FontRole).value<QFont>();
    }

private:
    QTableView *m_view;
};
