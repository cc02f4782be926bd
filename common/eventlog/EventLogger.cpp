#include "eventlog/EventLogger.h"

#include "eventlog/LogQueue.h"
#include "eventlog/LogSpool.h"
#include "db/DbConnection.h"
#include "text/NameList.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QWidget>

#include <mutex>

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

// The program's end row while it is armed: what the end's thread needs to hand it over, kept
// up to date by the writer that armed it (its user, its server).
struct EndRow
{
    std::mutex mutex;
    const EventLogger *armedBy = nullptr;
    LogRow row;
    QString host;
};

// Never destroyed: the end's thread may read it while the process ends.
EndRow &endRow()
{
    static EndRow *const row = new EndRow;
    return *row;
}

// Under the end row's lock: the row is in the queue, and told to the spool writer, before the
// lock goes. An end signal's hand-over that finds it taken then finds it queued, and the end it
// makes keeps it on disk: taken in one hold of the lock and queued in another, it was lost
// whenever the end's thread ran in between (a window's thread kept from its processor).
void queueEndRow(EndRow &end)
{
    end.armedBy = nullptr;
    LogRow row = end.row;
    row.time = nowText();
    LogQueue::instance().append(std::move(row), end.host);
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
    {
        EndRow &end = endRow();
        std::lock_guard<std::mutex> lock(end.mutex);
        if (end.armedBy == this)
            end.armedBy = nullptr;
    }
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

void EventLogger::Set_User(const QString &login)
{
    m_user = login;
    EndRow &end = endRow();
    std::lock_guard<std::mutex> lock(end.mutex);
    if (end.armedBy == this)
        end.row.user = login;
}

void EventLogger::armEndEvent(uint type_obj, const QString &id_obj, uint num_event)
{
    EndRow &end = endRow();
    std::lock_guard<std::mutex> lock(end.mutex);
    end.armedBy = this;
    end.row = LogRow();
    end.row.writer = m_id;
    end.row.user = m_user;
    end.row.type = type_obj;
    end.row.id = id_obj;
    end.row.program = m_program;
    end.row.event = num_event;
    end.host = Get_Host();
}

void EventLogger::writeEndEvent()
{
    const QString host = Get_Host();
    {
        EndRow &end = endRow();
        std::lock_guard<std::mutex> lock(end.mutex);
        if (end.armedBy != this)
            return;
        end.host = host;
        queueEndRow(end);
    }
    // The open box counts this row too, as any other.
    if (m_box.isOpen())
        refreshSoon();
}

void EventLogger::handOverEndEvent()
{
    EndRow &end = endRow();
    std::lock_guard<std::mutex> lock(end.mutex);
    if (!end.armedBy || !LogQueue::existing())
        return;
    queueEndRow(end);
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
    const QString host = Get_Host();
    {
        // The end row goes where the rows go.
        EndRow &end = endRow();
        std::lock_guard<std::mutex> lock(end.mutex);
        if (end.armedBy == this)
            end.host = host;
    }
    LogQueue::instance().append(std::move(row), host);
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
        m_spoolProblems << news.spoolProblems;
        showSpoolProblems();
    }
    if (news.diskChanged) {
        if (!news.diskProblem.isEmpty()) {
            m_diskBox.showOver(m_parent, QMessageBox::Critical, Title,
                               QStringLiteral("События журнала не сохраняются на диске: ") +
                                   news.diskProblem,
                               LogSpool::folder());
            if (QMessageBox *box = m_diskBox.box())
                box->setInformativeText(QStringLiteral(
                    "Пока сервер базы данных не примет их, они есть только в памяти программы."));
        } else if (m_diskBox.isOpen()) {
            m_diskBox.showOver(m_parent, QMessageBox::Information, Title,
                               QStringLiteral("Сохранение событий журнала на диск возобновлено"));
        }
    }

    // The box says the latest state of this writer's rows, whatever it said before: the rows
    // wait for a server that failed (its words, and how many wait), a row was refused for good,
    // or the rows that waited are all gone. A box the operator closed opens again only for
    // something that happened since.
    const bool happened = !news.failures.isEmpty() || news.resumed;
    if (!m_box.isOpen() && !happened)
        return;
    const auto failureText = [](const LogNews::Failure &failure) {
        return failure.kind == LogNews::Failure::Connect
                   ? QStringLiteral("Ошибка соединения: ") + failure.reason
                   : QStringLiteral("Ошибка записи данных: ") + failure.reason;
    };
    const LogNews::Failure *refusal = nullptr;
    for (const LogNews::Failure &failure : news.failures) {
        if (failure.refused)
            refusal = &failure;
    }
    const auto say = [this](QMessageBox::Icon icon, const QString &text, const QString &details) {
        QMessageBox *box = m_box.box();
        if (box && box->icon() == icon && box->text() == text) {
            // The same state: only the server's latest words.
            if (box->detailedText() != details)
                box->setDetailedText(details);
            return;
        }
        m_box.showOver(m_parent, icon, Title, text, details);
    };
    auto lost = [](int dropped) {
        return dropped > 0
                   ? QStringLiteral("\nПотеряно событий (очередь переполнена): %1").arg(dropped)
                   : QString();
    };
    if (news.away) {
        say(QMessageBox::Critical, failureText(news.last), news.last.text);
    } else if (refusal) {
        say(QMessageBox::Critical, failureText(*refusal), refusal->text);
    } else if (news.resumed) {
        say(QMessageBox::Information, QStringLiteral("Запись журнала возобновлена"), QString());
        if (QMessageBox *box = m_box.box())
            box->setInformativeText(
                QStringLiteral("Записано ожидавших событий: %1").arg(news.resumedCount) +
                lost(news.droppedCount));
        return;
    }
    // A failure the box tells: how many rows wait now, none included.
    QMessageBox *box = m_box.box();
    if (box && box->icon() == QMessageBox::Critical)
        box->setInformativeText(QStringLiteral("Ожидают записи событий: %1").arg(news.waiting) +
                                lost(news.dropped));
}

void EventLogger::showSpoolProblems()
{
    // Every file named so far, in the order they were found: the box never forgets one that is
    // still there because another came.
    QStringList left, taken, details;
    QString leftFolder, takenFolder;
    for (const LogSpool::Problem &p : qAsConst(m_spoolProblems)) {
        const QString whose = LogSpool::sourceText(p.source);
        QString line = NameList::shown(QFileInfo(p.path).fileName()) + QStringLiteral(" — ");
        if (!whose.isEmpty())
            line += whose + QStringLiteral("; ");
        line += p.what + QStringLiteral(": ") + p.details;
        (p.taken ? taken : left) << line;
        (p.taken ? takenFolder : leftFolder) = QFileInfo(p.path).absolutePath();
        details << QStringLiteral("%1: %2; %3 (%4)")
                       .arg(p.path, whose.isEmpty() ? QStringLiteral("чей файл, неизвестно") : whose,
                            p.what, p.details);
    }
    // A long list stays short: the first files, then how many more.
    const auto lines = [](const QStringList &all) {
        constexpr int Shown = 5;
        QStringList out = all.mid(0, Shown);
        if (all.size() > Shown)
            out << QStringLiteral("и ещё файлов: %1").arg(all.size() - Shown);
        return out.join(QLatin1Char('\n'));
    };
    QStringList parts;
    if (!left.isEmpty())
        parts << QStringLiteral("События журнала из файлов очереди не записаны: в папке «%1» "
                                "оставлены без изменений файлы:\n")
                         .arg(leftFolder) +
                     lines(left);
    if (!taken.isEmpty())
        parts << QStringLiteral("Из файлов очереди в папке «%1» записаны события до места, где "
                                "запись в файл оборвалась:\n")
                         .arg(takenFolder) +
                     lines(taken);
    m_fileBox.showOver(m_parent, left.isEmpty() ? QMessageBox::Information : QMessageBox::Warning,
                       Title, parts.join(QStringLiteral("\n\n")), details.join(QLatin1Char('\n')));
}
