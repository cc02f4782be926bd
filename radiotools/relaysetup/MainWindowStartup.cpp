#include "MainWindow.h"

#include "eventlog/EventLogger.h"
#include "account/SettingsWords.h"
#include "db/WorkConnection.h"
#include "platform/Registry.h"
#include "startup/InstallGroup.h"
#include "ui_MainWindow.h"

#include <QDir>
#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdlib>

QString MainWindow::chooseGroup(QWidget *parent, const QString &workingDirectory)
{
    InstallGroupRule rule = InstallGroup::monitorRule();
    // The choice is read as a number (1 or 2) as the program always did; the buttons carry the
    // groups' own names, which count as well. A dialog closed without a click keeps its preset
    // "Zelkon". Anything else is no group.
    rule.answer = [](const QString &text) {
        if (text == QLatin1String("Zelkon") || text == QLatin1String("Zelkon-2"))
            return text;
        bool ok = false;
        const uint number = text.trimmed().toUInt(&ok, 10) & 0xFF;
        if (ok && number == 1)
            return QStringLiteral("Zelkon");
        if (ok && number == 2)
            return QStringLiteral("Zelkon-2");
        return QString();
    };
    return InstallGroup::find(rule, parent, workingDirectory);
}

void MainWindow::Read_Group_Settings()
{
    m_group = chooseGroup(this, QDir(QDir::currentPath()).absolutePath());
    if (m_group.isEmpty()) {
        InstallGroup::reportMissing(this);
        // The window is never shown: the program ends here, as its operators know it.
        std::exit(0);
    }

    m_dbName = QStringLiteral("zelkondb");
    m_dbHost = QStringLiteral("localhost");
    m_replyTimeout = 5000;
    m_attempts = 3;
    const QString name = Registry::value(m_group, QStringLiteral("namebd"));
    if (!name.isNull())
        m_dbName = name;
    const QString host = Registry::value(m_group, QStringLiteral("iphost"));
    if (!host.isNull())
        m_dbHost = host;
    // Only the time-out (bits 0-11, seconds) and the attempts (bits 12-15) count here; neither
    // is clamped beyond its field.
    if (const std::optional<ConfPWord> confP = SettingsWords::read<ConfPWord>(m_group)) {
        m_replyTimeout = confP->timeoutMs();
        m_attempts = confP->attempts;
    }
}

void MainWindow::InitMyData()
{
    m_log = std::make_unique<EventLogger>(this, EventLogger::DeviceTools, m_dbHost, m_dbName,
                                          m_group);
    if (m_login.isEmpty()) {
        close();
        return;
    }

    // The account from the command line is trusted as it stands: no login dialog, no rights;
    // the server's grants still apply.
    m_work = new WorkConnection(this, this);
    m_work->configure(m_dbHost, m_dbName, m_login, m_password);
    if (!m_work->open()) {
        QMessageBox::warning(this, QStringLiteral(" "),
                             QStringLiteral("Ошибка установки соединения с БД") +
                                 m_work->lastErrorText(),
                             QMessageBox::Ok);
        close();
        return;
    }
    m_log->Set_User(m_login);

    // The prototype lives in the suite's own database whatever `namebd` says, as the grants
    // of the suite name it.
    const bool ran = m_work->exec(
        QStringLiteral("SELECT idRVSPrototipe FROM zelkondb.rvsprototipe where RVSPrName='CT840D72';"),
        WorkConnection::Repeatable);
    QSqlQuery *const query = m_work->query();
    if (!ran) {
        const QString error = m_work->statementError();
        m_log->Write_Event(0, QString(), 0x004, 1, error);
        QMessageBox::warning(this, QStringLiteral("Настройка соединения"),
                             QStringLiteral("Ошибка соединения с сервером. ") + error);
        ui->b_Load_Shablon->setEnabled(false);
        ui->b_Save_Shablon->setEnabled(false);
    } else {
        const bool found = query->next();
        if (found)
            m_prototypeId = query->value(0).toUInt();
        query->finish();
        if (!found) {
            // Without the prototype a template would be stored under a type no one can find.
            QMessageBox::warning(this, QStringLiteral("Настройка соединения"),
                                 QStringLiteral("Прототип CT840D72 не найден в базе данных. "
                                                "Шаблоны недоступны."));
            ui->b_Load_Shablon->setEnabled(false);
            ui->b_Save_Shablon->setEnabled(false);
        }
    }

    if (m_repeaterIp.isEmpty()) {
        close();
        return;
    }
    setWindowTitle(windowTitle() + QStringLiteral(" (") + m_repeaterIp + QStringLiteral(")"));
    on_b_Read_clicked();
}
