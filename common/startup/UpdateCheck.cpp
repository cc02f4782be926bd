#include "startup/UpdateCheck.h"

#include "db/BackgroundRead.h"
#include "db/ProgramRows.h"
#include "db/WorkConnection.h"
#include "platform/InstallPaths.h"
#include "platform/ProcessRunner.h"
#include "platform/Registry.h"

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
    connect(&m_timer, &QTimer::timeout, this, &UpdateCheck::checkInBackground);
    m_read = new BackgroundRead(connection, this);
    connect(m_read, &BackgroundRead::finished, this,
            [this](bool ok, const QVector<QVariantList> &rows, const QString &) {
                backgroundChecked(ok, rows);
            });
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

bool UpdateCheck::differs(const QVector<QVariantList> &rows) const
{
    const auto installed = Registry::openGroup(m_group);
    for (const QVariantList &row : rows) {
        const QString name = row.value(0).toString();
        // A row that the updater could never install is no update to offer.
        if (installed->value(name).toString() != row.value(1).toString() &&
            ProgramRows::whyNotInstallable(name, row.value(2).toLongLong()).isEmpty())
            return true;
    }
    return false;
}

bool UpdateCheck::updateFound()
{
    if (!m_connection->reconnect())
        return false;
    QSqlQuery q(m_connection->database());
    q.setForwardOnly(true);
    if (!q.exec(ProgramRows::checkColumns()))
        return false;
    QVector<QVariantList> rows;
    while (q.next())
        rows << QVariantList{q.value(0), q.value(1), q.value(2)};
    return differs(rows);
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
    offerUpdate();
}

void UpdateCheck::checkInBackground()
{
    if (m_offer || m_read->isRunning())
        return;
    if (!m_window->isActiveWindow() ||
        !m_read->start(ProgramRows::checkColumns()))
        Start_Timer_Autoudate();
}

void UpdateCheck::backgroundChecked(bool ok, const QVector<QVariantList> &rows)
{
    // The window may have lost the operator meanwhile: the offer still waits for an answer.
    if (m_offer)
        return;
    if (!ok || !differs(rows)) {
        Start_Timer_Autoudate();
        return;
    }
    offerUpdate();
}

void UpdateCheck::offerUpdate()
{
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
