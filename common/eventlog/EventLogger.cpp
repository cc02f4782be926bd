#include "eventlog/EventLogger.h"

#include "eventlog/LogQueue.h"
#include "eventlog/LogSpool.h"
#include "db/DbConnection.h"
#include "text/NameList.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QWidget>

namespace {

// The connection whose server the program works with.
const char *const WorkingConnection = "MyConn";

const QString Title = QStringLiteral("лог");

// The local time now as the log writes it. A burst of rows falls in few seconds: the text of a
// second is made once.
QString nowText()
{
    thread_local qint64 second = -1;
    thread_local QString text;
    const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000;
    if (now != second) {
        second = now;
        text = QDateTime::fromMSecsSinceEpoch(now * 1000).toString(
            QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    return text;
}

} // namespace

EventLogger::EventLogger(QWidget *parent, uint programNumber, const QString &host,
                         const QString &database, const QString &group)
    : m_parent(parent), m_program(programNumber), m_host(host), m_database(database), m_group(group)
{
    m_refreshLater.setSingleShot(true);
    QObject::connect(&m_refreshLater, &QTimer::timeout, &m_news, [this] { refreshBox(); });
    // The writer thread only tells that there is news; what it is, is read here.
    const LogTarget target{Get_Host(), m_database, m_group};
    m_id = LogQueue::instance().addWriter(&m_news, [this] { refreshSoon(); }, target);
}

EventLogger::EventLogger(QWidget *parent, uint programNumber, const QString &host)
    : EventLogger(parent, programNumber, host, QStringLiteral("zelkondb"))
{
}

EventLogger::~EventLogger()
{
    if (LogQueue *queue = LogQueue::existing())
        queue->removeWriter(m_id);
}

QString EventLogger::Get_Host() const
{
    const QString working = QString::fromLatin1(WorkingConnection);
    if (QSqlDatabase::contains(working)) {
        const QString host = QSqlDatabase::database(working, false).hostName();
        if (!host.isEmpty())
            return host;
    }
    return m_host;
}

void EventLogger::Write_Event(uint type_obj, const QString &id_obj, uint num_event,
                              quint64 value_event, const QString &deskribe)
{
    LogRow row;
    row.writer = m_id;
    row.time = nowText();
    row.user = m_user;
    row.type = type_obj;
    row.id = id_obj;
    row.program = m_program;
    row.event = num_event;
    row.value = value_event;
    row.deskribe = deskribe;
    LogQueue::instance().append(std::move(row), Get_Host());
    // The open box counts this row too, also while the writer is held up by the server.
    if (m_box.isOpen())
        refreshSoon();
}

void EventLogger::Post_Event(uint type_obj, const QString &id_obj, uint num_event,
                             quint64 value_event, const QString &deskribe)
{
    Write_Event(type_obj, id_obj, num_event, value_event, deskribe);
}

int EventLogger::Get_Waiting() const
{
    return LogQueue::instance().waiting(m_id);
}

int EventLogger::Get_Dropped() const
{
    return LogQueue::instance().dropped(m_id);
}

int EventLogger::Get_Unshown_Failures() const
{
    return m_box.unshown();
}

QString EventLogger::Get_Failure_Reason() const
{
    return LogQueue::instance().failure(m_id).reason;
}

QString EventLogger::Get_Failure_Text() const
{
    return LogQueue::instance().failure(m_id).text;
}

int EventLogger::Get_Pending()
{
    return LogQueue::instance().pending();
}

bool EventLogger::Wait_Written(int ms)
{
    return LogQueue::instance().waitWritten(ms);
}

bool EventLogger::Wait_Kept(int ms)
{
    return LogQueue::instance().waitKept(ms);
}

void EventLogger::refreshSoon()
{
    if (m_refreshLater.isActive())
        return;
    const qint64 since = m_refreshed.isValid() ? m_refreshed.elapsed() : qint64(BoxRefreshMs);
    if (since >= BoxRefreshMs)
        refreshBox();
    else
        m_refreshLater.start(int(BoxRefreshMs - since));
}

void EventLogger::refreshBox()
{
    m_refreshLater.stop();
    m_refreshed.start();
    const LogNews news = LogQueue::instance().news(m_id);
    if (!news.spoolProblems.isEmpty()) {
        // The folder once, then the files: a long folder never hides the files' own names.
        QStringList names, details;
        for (const LogSpool::Problem &p : news.spoolProblems) {
            names << QFileInfo(p.path).fileName();
            details << QStringLiteral("%1: %2 (%3)").arg(p.path, p.what, p.details);
        }
        const QString text =
            QStringLiteral("События журнала, сохранённые при закрытии программы, не записаны: "
                           "в папке «%1» оставлены без изменений файлы: ")
                .arg(QFileInfo(news.spoolProblems.first().path).absolutePath()) +
            NameList::brief(names) + QLatin1Char('.');
        m_fileBox.showOver(m_parent, QMessageBox::Warning, Title, text, details.join('\n'));
    }
    if (news.diskChanged) {
        if (!news.diskProblem.isEmpty()) {
            m_diskBox.showOver(m_parent, QMessageBox::Critical, Title,
                               QStringLiteral("События журнала не сохраняются на диске: ") +
                                   news.diskProblem,
                               LogSpool::folder());
            if (QMessageBox *box = m_diskBox.box()) {
                box->setIcon(QMessageBox::Critical);
                box->setText(QStringLiteral("События журнала не сохраняются на диске: ") +
                             news.diskProblem);
                box->setInformativeText(QStringLiteral(
                    "Пока сервер базы данных не примет их, они есть только в памяти программы."));
            }
        } else if (QMessageBox *box = m_diskBox.box()) {
            box->setIcon(QMessageBox::Information);
            box->setText(QStringLiteral("Сохранение событий журнала на диск возобновлено"));
            box->setInformativeText(QString());
        }
    }
    for (const LogNews::Failure &failure : news.failures) {
        const QString text = failure.kind == LogNews::Failure::Connect
                                 ? QStringLiteral("Ошибка соединения: ") + failure.reason
                                 : QStringLiteral("Ошибка записи данных: ") + failure.reason;
        m_box.showOver(m_parent, QMessageBox::Critical, Title, text, failure.text);
    }
    auto lost = [](int dropped) {
        return dropped > 0
                   ? QStringLiteral("\nПотеряно событий (очередь переполнена): %1").arg(dropped)
                   : QString();
    };
    if (news.resumed) {
        const QString text = QStringLiteral("Запись журнала возобновлена");
        const QString detail =
            QStringLiteral("Записано ожидавших событий: %1").arg(news.resumedCount) +
            lost(news.droppedCount);
        if (!m_box.isOpen())
            m_box.showOver(m_parent, QMessageBox::Information, Title, text);
        if (QMessageBox *box = m_box.box()) {
            box->setIcon(QMessageBox::Information);
            box->setText(text);
            box->setInformativeText(detail);
        }
        return;
    }
    QMessageBox *box = m_box.box();
    if (!box)
        return;
    if (news.waiting > 0 || news.dropped > 0)
        box->setInformativeText(QStringLiteral("Ожидают записи событий: %1").arg(news.waiting) +
                                lost(news.dropped));
    // The server's latest words while it stays away.
    if (!news.last.text.isEmpty() && box->icon() == QMessageBox::Critical)
        box->setDetailedText(news.last.text);
}
