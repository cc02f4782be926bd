#pragma once

#include "MainWindow.h"
#include "db/WorkConnection.h"

#include <QListWidget>
#include <QStackedWidget>
#include <QTableWidget>
#include <QUdpSocket>

#include <memory>

// What the tests read and set inside the configurator's window.
class MainWindowTestAccess
{
public:
    explicit MainWindowTestAccess(MainWindow &w) : m_w(w) {}

    QString login() const { return m_w.m_login; }
    QString account() const { return m_w.m_account; }
    const UserAccount &user() const { return m_w.m_user; }
    QSqlQuery *query() const { return m_w.m_connection ? m_w.m_connection->query() : nullptr; }
    UpdateCheck *updates() const { return m_w.m_updates; }
    bool socketBound() const { return m_w.m_socketBound; }
    QTimer *exchangeTimer() const { return m_w.ConfTimer; }
    const QStringList &listAddresses() const { return m_w.m_listAddresses; }
    const QByteArray &listTypes() const { return m_w.m_listTypes; }
    // Where the station socket binds, and how long it waits after a failure.
    void setBindAddress(const QHostAddress &address, int retryMs)
    {
        m_w.m_bindAddress = address;
        m_w.m_bindRetryMs = retryMs;
    }
    QString password() const { return m_w.m_password; }
    QString stationAddress() const { return m_w.m_stationAddress; }
    quint32 stationType() const { return m_w.m_stationType; }
    QString stationName() const { return m_w.m_stationName; }

    // InitMyData has run (it ends at once or leaves a timer of its own behind).
    bool startupRan() const { return m_w.m_noEndEvent || m_w.m_logger; }

    QVector<StationPrototype> &prototypes() { return m_w.m_prototypes; }
    void setStationList(const QStringList &names, const QByteArray &types,
                        const QStringList &addresses)
    {
        m_w.m_listNames = names;
        m_w.m_listTypes = types;
        m_w.m_listAddresses = addresses;
    }

    // The event-log writer that the start-up makes, made here for the tests of what is logged.
    void makeLogger()
    {
        m_w.m_logger = std::make_unique<EventLogger>(
            &m_w, EventLogger::DeviceTools, m_w.m_settings.serverAddress,
            m_w.m_settings.databaseName, m_w.m_settings.group);
        // As the start-up does once the start is logged.
        m_w.m_logger->armEndEvent(0, QStringLiteral(" "), 0x002);
    }
    EventLogger *logger() const { return m_w.m_logger.get(); }
    // The server and database the event-log writer of makeLogger() writes to.
    void setLogDatabase(const QString &host, const QString &name)
    {
        m_w.m_settings.serverAddress = host;
        m_w.m_settings.databaseName = name;
    }
    void setNoEndEvent(bool set) { m_w.m_noEndEvent = set; }
    QDialog *configForm() const { return m_w.ConfDialog; }
    // What the start-up makes for the exchange (socket, timer), without a server.
    void prepareExchange()
    {
        m_w.ConfSocket = new QUdpSocket(&m_w);
        m_w.Bind_Station_Socket();
        m_w.finishStartup();
    }

    // The station the exchange talks to, its answer time-out and the sends of a write before
    // the operator is asked.
    void setStation(const QString &address, int timeoutMs, int attempts)
    {
        m_w.ConfAddress = address;
        m_w.m_settings.answerTimeoutMs = timeoutMs;
        m_w.m_settings.attempts = quint8(attempts);
    }
    QUdpSocket *stationSocket() const { return m_w.ConfSocket; }
    int requestId() const { return m_w.ConfRequestId; }
    void setRequestId(quint16 id) { m_w.ConfRequestId = id; }
    bool answered() const { return m_w.ConfAnswered; }
    bool writeMode() const { return m_w.ConfWriteMode; }
    bool pushWrite() const { return m_w.ConfButtonWrite; }
    bool skipAll() const { return m_w.ConfSkipAll; }
    int attempt() const { return m_w.ConfAttemptCount; }
    void setExchange(bool answered, bool skipAll, int attempt)
    {
        m_w.ConfAnswered = answered;
        m_w.ConfSkipAll = skipAll;
        m_w.ConfAttemptCount = attempt;
    }
    const StationPrototype *openType() const { return m_w.ConfPrototype; }
    const StationPrototype *emptyType() const { return &m_w.m_emptyType; }

    // The form's records.
    QVector<OIDPrototipe> &params() { return m_w.ConfParams; }
    QVector<quint64> &keys() { return m_w.ConfKeys; }
    QMap<quint64, QWidget *> &widgets() { return m_w.ConfWidgets; }
    QMap<quint64, QLabel *> &names() { return m_w.ConfNameLabels; }
    QList<QScrollArea *> &pageAreas() { return m_w.ConfPageAreas; }
    QMap<quint64, QLabel *> &marks() { return m_w.ConfMarkLabels; }
    QMap<QPushButton *, QString> &buttons() { return m_w.ConfButtons; }
    QMap<int, QTabWidget *> &tabWidgets() { return m_w.ConfTabWidgets; }
    QMap<quint64, QBoxLayout *> &tabLayouts() { return m_w.ConfTabLayouts; }
    QMap<int, QGroupBox *> &boxes() { return m_w.ConfBoxes; }
    QMap<int, QBoxLayout *> &boxLayouts() { return m_w.ConfBoxLayouts; }
    QMap<QString, QListWidgetItem *> &groupItems() { return m_w.ConfGroupItems; }
    QMap<quint64, QVariant> &values() { return m_w.ConfValues; }
    // A group list and its pages as the opening of a station connects them.
    void setGroupList(QListWidget *list, QStackedWidget *pages, const QStringList &names,
                      const QStringList &notes)
    {
        m_w.pConfList = list;
        m_w.pConfPages = pages;
        m_w.ConfGroupNames = names;
        m_w.ConfGroupNotes = notes;
        QObject::connect(list, &QListWidget::itemChanged, &m_w, &MainWindow::pConfList_Change_Check);
    }
    void setExchangeAt(int index, quint64 key)
    {
        m_w.ConfIndex = index;
        m_w.ConfKey = key;
    }
    // A reply handed to the application as the reception hands it on, and the read's state.
    void applyReply(ProSNMP &reply) { m_w.Apply_Response_Values(&reply); }
    QStringList &unread() { return m_w.ConfUnread; }
    void setWriteMode(bool write) { m_w.ConfWriteMode = write; }
    // The station type of the open form.
    void setOpenType(const StationPrototype &type)
    {
        m_w.m_emptyType = type;
        m_w.ConfPrototype = &m_w.m_emptyType;
    }

    // Templates, settings files and a type's own program.
    void setOpenTypeNumber(int number) { m_w.ConfTypeNumber = number; }
    QDialog *templateDialog() const { return m_w.pShablonDialog; }
    QTableWidget *templateTable() const { return m_w.pShablonTable; }
    void setTypeProgramTimeout(int milliseconds) { m_w.m_typeProgramTimeoutMs = milliseconds; }
    QMap<quint64, QVariant> collectForTemplate()
    {
        return m_w.collectFormValues(MainWindow::Collection::Template);
    }

private:
    MainWindow &m_w;
};
