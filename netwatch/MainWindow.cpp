#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "EchoProbe.h"
#include "StationReplyReader.h"
#include "startup/EndSignals.h"
#include "widgets/AboutBox.h"

#include <QCloseEvent>
#include <QIcon>
#include <QLayout>
#include <QScreen>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QUdpSocket>

namespace {

const QString ClosingTitle = QStringLiteral("Подтверждение");
// How often the boxes of the close look at what still waits for the server.
constexpr int LogLookMs = 250;

// What waits for the server, told in a box of the close: how many events, what became of the
// server in the system's words (its own words in the details), and what the close does with
// them. False when nothing waits.
bool tellWaiting(QMessageBox &box, const EventLogger *logger, const QString &outcome)
{
    const int pending = EventLogger::Get_Pending();
    if (pending == 0) {
        box.setInformativeText(QString());
        return false;
    }
    QString text = QStringLiteral("Ожидают записи в журнал событий: %1.").arg(pending);
    const QString reason = logger ? logger->Get_Failure_Reason() : QString();
    if (!reason.isEmpty())
        text += QStringLiteral("\nПричина: %1.").arg(reason);
    box.setInformativeText(text + QLatin1Char('\n') + outcome);
    const QString words = logger ? logger->Get_Failure_Text() : QString();
    if (!words.isEmpty() && box.detailedText() != words)
        box.setDetailedText(words);
    return true;
}

// A box of the close goes beside the log's boxes that are open, never over them: the operator
// reads what failed while deciding (they lie where the close's box would, over the window).
void placeBesideLogBoxes(QMessageBox &box, const EventLogger *logger)
{
    QRect taken;
    for (QWidget *shown : {logger ? static_cast<QWidget *>(logger->Get_Box()) : nullptr,
                           logger ? static_cast<QWidget *>(logger->Get_File_Box()) : nullptr}) {
        if (shown && shown->isVisible())
            taken |= shown->frameGeometry();
    }
    if (taken.isNull())
        return;
    // Once shown, it moves only when a box grew over the other.
    if (box.isVisible() && !box.frameGeometry().intersects(taken))
        return;
    if (box.layout())
        box.layout()->activate();
    box.adjustSize();
    const QSize size = box.frameGeometry().size().expandedTo(box.sizeHint());
    QScreen *screen = box.screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    constexpr int Gap = 8;
    const int x = taken.center().x() - size.width() / 2;
    const int y = taken.center().y() - size.height() / 2;
    const QList<QPoint> places{{x, taken.bottom() + 1 + Gap},
                               {x, taken.top() - Gap - size.height()},
                               {taken.right() + 1 + Gap, y},
                               {taken.left() - Gap - size.width(), y}};
    for (const QPoint &place : places) {
        if (area.isNull() || area.contains(QRect(place, size))) {
            box.move(place);
            return;
        }
    }
    // No room beside them on the screen: below them, as far as the screen goes.
    box.move(places.first());
}

// Keeps a box of the close beside the log's boxes while either changes its size or place (the
// log's box grows when its text does).
class BesideLogBoxes : public QObject
{
public:
    BesideLogBoxes(QMessageBox &box, const EventLogger *logger) : m_box(box), m_logger(logger)
    {
        box.installEventFilter(this);
        if (logger) {
            for (QWidget *shown : {static_cast<QWidget *>(logger->Get_Box()),
                                   static_cast<QWidget *>(logger->Get_File_Box())}) {
                if (shown)
                    shown->installEventFilter(this);
            }
        }
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (!m_placing && (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show)) {
            m_placing = true;
            placeBesideLogBoxes(m_box, m_logger);
            m_placing = false;
        }
        return false;
    }

private:
    QMessageBox &m_box;
    const EventLogger *m_logger;
    bool m_placing = false;
};

// Waits, with the window answering, until every event of the program is written, or until the
// operator closes without waiting or goes back to work. True when the program may close.
bool waitForTheLog(QWidget *window, const EventLogger *logger)
{
    QMessageBox box(QMessageBox::Information, ClosingTitle,
                    QStringLiteral("Ожидание записи событий журнала"), QMessageBox::NoButton,
                    window);
    QPushButton *now = box.addButton(QStringLiteral("Закрыть без ожидания"),
                                     QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    const QString outcome = QStringLiteral("Программа закроется, когда они будут записаны; "
                                           "закрытая без ожидания, она сохранит их для "
                                           "следующего запуска.");
    bool written = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &box, [&] {
        if (!tellWaiting(box, logger, outcome)) {
            written = true;
            box.done(0);
        }
    });
    if (!tellWaiting(box, logger, outcome))
        return true;
    placeBesideLogBoxes(box, logger);
    BesideLogBoxes beside(box, logger);
    look.start(LogLookMs);
    box.exec();
    return written || box.clickedButton() == now;
}

// The closing question. While events wait for the server it says how many, and the operator may
// close at once (they are kept for the next program of the suite) or wait until they are written.
bool askToClose(QWidget *window, const EventLogger *logger)
{
    QMessageBox box(QMessageBox::Question, ClosingTitle,
                    QStringLiteral("Вы уверены что желаете закрыть приложение?"),
                    QMessageBox::Yes | QMessageBox::No, window);
    QPushButton *wait = box.addButton(QStringLiteral("Дождаться записи"), QMessageBox::AcceptRole);
    const QString outcome = QStringLiteral("При закрытии они будут сохранены и записаны при "
                                           "следующем запуске программы комплекса.");
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &box,
                     [&] { wait->setVisible(tellWaiting(box, logger, outcome)); });
    wait->setVisible(tellWaiting(box, logger, outcome));
    placeBesideLogBoxes(box, logger);
    BesideLogBoxes beside(box, logger);
    look.start(LogLookMs);
    box.exec();
    look.stop();
    if (box.clickedButton() == wait)
        return waitForTheLog(window, logger);
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    setUpEventTable();
    connectForm();

    Read_Monitor_Settings();
    if (!m_settingsFound)
        return;

    m_user = UserAccount(m_settings.group);
    setWindowIcon(QIcon(QStringLiteral("logo.ico")));

    // The circle and station lists stay filled and keep the selection the other slots use; only
    // their docks are never offered.
    ui->dockKrugList->hide();
    ui->dockRVSList->hide();
    ui->SHKrugList->setVisible(false);
    ui->SHRVSList->setVisible(false);

    m_commentTimer = new QTimer(this);
    connect(m_commentTimer, &QTimer::timeout, this, &MainWindow::Update_Comment_Event);
    m_commentTimer->start(300000);

    QTimer::singleShot(1, this, &MainWindow::InitMyData);
}

// The form's objects reach the slots named after them. The connections are made here rather than
// by name at run time, so that the compiler checks every one of them.
void MainWindow::connectForm()
{
    connect(ui->MAP_Open, &QAction::triggered, this, &MainWindow::on_MAP_Open_triggered);
    connect(ui->MAP_Close, &QAction::triggered, this, &MainWindow::on_MAP_Close_triggered);
    connect(ui->act_Exit, &QAction::triggered, this, &MainWindow::on_act_Exit_triggered);
    connect(ui->action_2, &QAction::triggered, this, &MainWindow::on_action_2_triggered);
    connect(ui->action_3, &QAction::triggered, this, &MainWindow::on_action_3_triggered);
    connect(ui->SHKrugList, &QAction::toggled, this, &MainWindow::on_SHKrugList_toggled);
    connect(ui->SHRVSList, &QAction::toggled, this, &MainWindow::on_SHRVSList_toggled);
    connect(ui->SHRVSProp, &QAction::toggled, this, &MainWindow::on_SHRVSProp_toggled);
    connect(ui->action, &QAction::toggled, this, &MainWindow::on_action_toggled);
    connect(ui->dockRVSProp, &QDockWidget::visibilityChanged, this,
            &MainWindow::on_dockRVSProp_visibilityChanged);
    connect(ui->lstKrugs, &QListWidget::clicked, this, &MainWindow::on_lstKrugs_clicked);
    connect(ui->lstRVS, &QListWidget::clicked, this, &MainWindow::on_lstRVS_clicked);
    connect(ui->lstRVS, &QListWidget::itemSelectionChanged, this,
            &MainWindow::on_lstRVS_itemSelectionChanged);
    connect(ui->lstRVS, &QListWidget::customContextMenuRequested, this,
            &MainWindow::on_lstRVS_customContextMenuRequested);
    connect(ui->gvMAPViewer, &QGraphicsView::customContextMenuRequested, this,
            &MainWindow::on_gvMAPViewer_customContextMenuRequested);
}

MainWindow::~MainWindow()
{
    // The program end is logged unless the operator refused to reach a server at start-up.
    if (m_logger && !m_noEndEvent)
        m_logger->writeEndEvent();

    // The widgets die after this object has stopped being a MainWindow; whatever they signal on
    // the way (a dock hidden, a selection emptied) must not reach its slots.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
    // The parameter window is a window of its own, without parent.
    delete MenuForm_Dialog;
    delete ui;
}

void MainWindow::Set_Login(const QString &login)
{
    m_login = login;
}

void MainWindow::Set_Password(const QString &password)
{
    m_password = password;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Before a login exists (and after a start-up failure that cleared it) there is nothing to
    // lose by closing.
    if (m_login.isEmpty()) {
        event->accept();
        return;
    }
    // A logout, a shutdown or a kill: the close without its question.
    if (EndSignals::ending()) {
        endMonitor();
        event->accept();
        return;
    }
    // No box of the work that goes on beside the question (polling, the log, reloads) covers it.
    OneBox::Hold hold;
    if (askToClose(this, m_logger.get())) {
        // The program ends with its window: what was held back is never shown.
        hold.drop();
        endMonitor();
        event->accept();
    } else {
        event->ignore();
    }
}

void MainWindow::endMonitor()
{
    Close_MenuForm_Form();
    m_monitoring = false;
    for (QTimer *timer : findChildren<QTimer *>())
        timer->stop();
    if (m_poller)
        m_poller->stop();
    if (m_echo)
        m_echo->endAll();
    if (SNMP_Socket)
        SNMP_Socket->close();
    m_socketBound = false;
}

void MainWindow::on_act_Exit_triggered()
{
    close();
}

void MainWindow::p_ControlSizeTimer_Event()
{
    if (!m_sizeTimer)
        return;
    m_sizeTimer->stop();
    m_sizeTimer->start(500);
}

void MainWindow::on_action_2_triggered()
{
    AboutBox::show(
        this,
        AboutBox::titledLines(QStringLiteral("Zelkon-Мониторинг"),
                              QStringLiteral("Программа мониторинга объектов радиосети")),
        m_settings.buildText, m_settings.versionText);
}
