#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVector>

class BackgroundRead;
class QWidget;
class WorkConnection;

// The offer to update: "Проверка обновлений" with "Да" (accepts) and "Нет" (rejects). It is
// shown without a modal loop and without a parent window, and it does not keep the program
// alive once its main window has closed.
class UpdateOfferDialog : public QDialog
{
    Q_OBJECT
public:
    UpdateOfferDialog();
};

// The periodic check for newer program versions: table `programms` holds the newest version of
// every program and station-type file, the group's registry value of the same name the one
// installed here. The first check runs at the end of the start-up; every check arms the next
// after `aupd` minutes (60 when absent or not above 0), except that while an offer is open the
// next one is armed only once it is answered. A failed query counts as "no update".
//
// The checks that the timer brings read `programms` on a connection and thread of their own
// (BackgroundRead), so a server that hangs never holds up the program's window; a check called
// directly (the start-up's) reads on the working connection.
class UpdateCheck : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultIntervalMs = 3600000;

    // `window` must be the active window for a check to run; `connection` is reopened before
    // each check.
    UpdateCheck(QWidget *window, WorkConnection *connection, QObject *parent = nullptr);
    ~UpdateCheck() override;

    void setGroup(const QString &group) { m_group = group; }
    void setLocation(const QString &location) { m_location = location; }
    // What freshen is started with: the login, the password and any further arguments a
    // program gives. They go to freshen as separate arguments and are never logged or shown.
    void setFreshenArguments(const QStringList &arguments) { m_arguments = arguments; }

    // `aupd` minutes of the group in milliseconds, computed in 32 bits; the default when the
    // value is absent, is no number, or the product is not above 0 as a signed number.
    static int intervalMs(const QString &group);

    // The timer of the next check (single shot), for the program's tests.
    QTimer *timer() { return &m_timer; }
    // The open offer, if any.
    UpdateOfferDialog *offer() const { return m_offer; }

public slots:
    void Start_Timer_Autoudate();
    void NeedUpdatePO();
    void ExecAutoUpdater();

private:
    bool updateFound();
    bool differs(const QVector<QVariantList> &rows) const;
    void offerUpdate();
    // The timer's check.
    void checkInBackground();
    void backgroundChecked(bool ok, const QVector<QVariantList> &rows);

    QWidget *m_window;
    WorkConnection *m_connection;
    QString m_group = QStringLiteral("Zelkon");
    QString m_location;
    QStringList m_arguments;
    QTimer m_timer;
    QPointer<UpdateOfferDialog> m_offer;
    BackgroundRead *m_read = nullptr;
};
