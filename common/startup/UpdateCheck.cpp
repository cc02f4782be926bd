#include "startup/UpdateCheck.h"

#include "db/ProgramRows.h"
#include "platform/InstallPaths.h"
#include "platform/ProcessRunner.h"
#include "platform/Registry.h"
#include "startup/WorkConnection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <QVariant>

UpdateOfferDialog::UpdateOfferDialog() : QDialog(nullptr)
{
    setWindowTitle(QStringLiteral("Проверка обновлений"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("Обнаружены обновления программы. Произвести обновление?\n"
                                  "(Для обновления потребуется закрытие программ Zelkon)"),
                   this));
    auto *row = new QHBoxLayout;
    auto *yes = new QPushButton(QStringLiteral("Да"), this);
    auto *no = new QPushButton(QStringLiteral("Нет"), this);
    row->addStretch();
    row->addWidget(yes);
    row->addWidget(no);
    row->addStretch();
    layout->addLayout(row);
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
}

UpdateCheck::UpdateCheck(QWidget *window, WorkConnection *connection, QObject *parent)
    : QObject(parent), m_window(window), m_connection(connection)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &UpdateCheck::NeedUpdatePO);
}

UpdateCheck::~UpdateCheck()
{
    if (m_offer)
        delete m_offer.data();
}

int UpdateCheck::intervalMs(const QString &group)
{
    const QString aupd = Registry::value(group, QStringLiteral("aupd"));
    if (aupd.isNull())
        return DefaultIntervalMs;
    const quint32 minutes = aupd.trimmed().toUInt();
    const qint32 ms = qint32(minutes * 60000u);
    return ms > 0 ? ms : DefaultIntervalMs;
}

void UpdateCheck::Start_Timer_Autoudate()
{
    m_timer.start(intervalMs(m_group));
}

bool UpdateCheck::updateFound()
{
    if (!m_connection->reconnect())
        return false;
    QSqlQuery q(m_connection->database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select name_prog,vers from programms")))
        return false;
    const auto installed = Registry::openGroup(m_group);
    QStringList differing;
    while (q.next()) {
        if (installed->value(q.value(0).toString()).toString() != q.value(1).toString())
            differing << q.value(0).toString();
    }
    q.finish();
    // A row that the updater could never install is no update to offer.
    for (const QString &name : differing) {
        if (ProgramRows::whyNotInstallable(m_connection->database(), name).isEmpty())
            return true;
    }
    return false;
}

void UpdateCheck::NeedUpdatePO()
{
    // An offer already open waits for its answer; the check resumes after it.
    if (m_offer)
        return;
    if (!m_window->isActiveWindow() || !updateFound()) {
        Start_Timer_Autoudate();
        return;
    }
    m_offer = new UpdateOfferDialog;
    connect(m_offer, &QDialog::accepted, this, &UpdateCheck::ExecAutoUpdater);
    connect(m_offer, &QDialog::finished, this, &UpdateCheck::Start_Timer_Autoudate);
    m_offer->show();
}

void UpdateCheck::ExecAutoUpdater()
{
    // A missing freshen is no error here: the program goes on as it was.
    ProcessRunner::startDetached(InstallPaths::program(m_location, QStringLiteral("freshen")),
                                 m_arguments, m_location);
}
