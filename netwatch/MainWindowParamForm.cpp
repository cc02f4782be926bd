#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "map/QRVSMap.h"
#include "params/ParamRows.h"
#include "snmp/ProSNMP.h"
#include "widgets/ExchangeQuestion.h"
#include "widgets/TypedField.h"

#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTabWidget>
#include <QTimer>
#include <QUdpSocket>
#include <QVBoxLayout>

namespace {

// The widget key holds a parameter's index in 8 bits.
constexpr int kMostParameters = 256;
// The room of a title bar's buttons and edges, in lines of the title's font.
constexpr int TitleBarRoomLines = 8;
// What a window leaves of the screen's width for the window system's frame.
constexpr int ScreenEdge = 16;

} // namespace

int MainWindow::Error_Message_Dialog(QWidget *parent, QString title, QString text,
                                     QString informative)
{
    return ExchangeQuestion::ask(parent, title, text, informative);
}

QStantion *MainWindow::menuFormStation() const
{
    if (!m_mapOpen || !m_map || MenuForm_Address.isEmpty() || m_menuFormStation < 0 ||
        m_menuFormStation >= m_map->Stantion_Count())
        return nullptr;
    QStantion *station = m_map->Get_Stantion(m_menuFormStation);
    if (station->Is_Removed() || station->Get_IP1_Text() != MenuForm_Address)
        return nullptr;
    return station;
}

void MainWindow::Show_Menu_Form()
{
    if (!MenuForm_Prototype)
        return;
    // The window talks to one station of the open map. The menus name it; a caller that set
    // only the address gets the first live station with that address. Without one the window
    // is built but exchanges nothing: no reply could be taken from an address off the map.
    if (!menuFormStation()) {
        m_menuFormStation = -1;
        for (int i = 0; m_mapOpen && m_map && i < m_map->Stantion_Count(); ++i) {
            const QStantion *station = m_map->Get_Stantion(i);
            if (!station->Is_Removed() && station->Get_IP1_Text() == MenuForm_Address) {
                m_menuFormStation = i;
                break;
            }
        }
    }
    const QStantion *station = menuFormStation();

    // The buttons of an earlier window would act on this one's state, and its editors would no
    // longer mark anything: it goes.
    if (MenuForm_Dialog) {
        MenuForm_Dialog->close();
        MenuForm_Dialog->deleteLater();
        MenuForm_Dialog = nullptr;
    }
    if (MenuForm_Timer)
        MenuForm_Timer->stop();
    MenuForm_Request_Id = 0;
    m_menuFormWriting = false;
    m_menuFormNotSet.clear();
    dropMenuFormQuestion();
    releaseKeptMenuFormSocket();
    watchMenuForm();

    // A dialog of the monitor's window: it stays above that window while it is open, also when
    // the operator works on the map meanwhile (the window system keeps a dialog over the window
    // it belongs to), and goes with it.
    MenuForm_Dialog = new QDialog(this);
    MenuForm_Dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                    Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // The operator sees which station the window reads and writes.
    MenuForm_Dialog->setWindowTitle(
        MenuForm_Prototype->Get_Group_Name(MenuForm_Group) + QStringLiteral(": ") +
        (station ? station->Get_Name() + QStringLiteral(" - ") : QString()) + MenuForm_Address);
    // Left open, it must not keep the program alive once the monitor's window has closed.
    MenuForm_Dialog->setAttribute(Qt::WA_QuitOnClose, false);

    MenuForm_Content = new QWidget;
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(MenuForm_Content);
    auto *dialogLayout = new QVBoxLayout(MenuForm_Dialog);
    dialogLayout->addWidget(scroll);
    auto *content = new QVBoxLayout(MenuForm_Content);

    MenuForm_Keys.clear();
    MenuForm_Widgets.clear();
    MenuForm_Marks.clear();
    MenuForm_Values.clear();
    MenuForm_Params.clear();
    // The tab sets and frames of the window that went with it.
    MenuForm_Tabs.clear();
    MenuForm_Tab_Pages.clear();
    MenuForm_Tab_Layouts.clear();
    MenuForm_Frames.clear();
    MenuForm_Frame_Layouts.clear();

    QVector<OIDPrototipe> params;
    MenuForm_Prototype->Parameters_Of_Group(quint8(MenuForm_Group), params);
    if (params.size() > kMostParameters)
        params.resize(kMostParameters);

    // First pass: the tab sets and frames that the rows declare.
    for (const OIDPrototipe &p : params) {
        const ParamRows::Row row = ParamRows::Row::parameter(p);
        if (row.has(ParamRows::TabSet)) {
            const ParamRows::TabDeclaration tab =
                ParamRows::tabDeclaration(row.attribute(ParamRows::TabSet));
            if (tab.valid) {
                auto *tabs = new QTabWidget(MenuForm_Content);
                MenuForm_Tabs.insert(tab.number, tabs);
                for (int page = 0; page < tab.count; ++page) {
                    const int pageKey = (page << 8) | tab.number;
                    auto *pageWidget = new QWidget;
                    tabs->addTab(pageWidget, tab.titles.at(page));
                    MenuForm_Tab_Pages.insert(pageKey, pageWidget);
                    MenuForm_Tab_Layouts.insert(pageKey, new QVBoxLayout(pageWidget));
                }
            }
        }
        if (row.has(ParamRows::Frame)) {
            const ParamRows::FrameDeclaration frame =
                ParamRows::frameDeclaration(row.attribute(ParamRows::Frame));
            if (frame.valid) {
                auto *box = new QGroupBox(frame.title, MenuForm_Content);
                QBoxLayout *boxLayout =
                    frame.horizontal ? static_cast<QBoxLayout *>(new QHBoxLayout) : new QVBoxLayout;
                box->setLayout(boxLayout);
                MenuForm_Frames.insert(frame.number, box);
                MenuForm_Frame_Layouts.insert(frame.number, boxLayout);
            }
        }
    }

    // Second pass: the rows.
    MenuForm_Params = params;
    for (int i = 0; i < MenuForm_Params.size(); ++i) {
        const quint64 key = quint64(i) << 8;
        MenuForm_Keys.append(key);
        Build_MenuForm_Item(&MenuForm_Params[i], content, key, 0, MenuForm_Content);
    }

    auto *update = new QPushButton(QStringLiteral("Обновить"));
    auto *apply = new QPushButton(QStringLiteral("Применить"));
    auto *exit = new QPushButton(QStringLiteral("Выход"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(0);
    buttons->addWidget(update, 1);
    buttons->addWidget(apply, 2);
    buttons->addWidget(exit, 3);
    dialogLayout->addLayout(buttons);
    connect(update, &QPushButton::clicked, this, &MainWindow::Event_MenuForm_Update);
    connect(apply, &QPushButton::clicked, this, &MainWindow::Event_MenuForm_Apply);
    connect(exit, &QPushButton::clicked, this, &MainWindow::Close_MenuForm_Form);

    fitMenuFormWidth(true);
    MenuForm_Dialog->show();

    MenuForm_Set_Mode = false;
    MenuForm_Answered = false;
    MenuForm_Index = 0;
    MenuForm_Skip_All = false;
    if (MenuForm_Params.isEmpty() || !station)
        return;
    askMenuFormParameter();
    if (SNMP_Socket)
        connect(SNMP_Socket, &QUdpSocket::readyRead, this, &MainWindow::SNMPSocketReadyRead,
                Qt::UniqueConnection);
}

// The rows keep the width they need beside the scroll bar a long page brings: the scroll area
// measures its contents without the bar, and would put the editors under it. The window opens
// as wide as its rows ask, its lists' columns and its title need (the title names the station),
// and grows when the values shown need more (a list's caption, a list's records); never wider
// than the screen, where a list then scrolls sideways.
void MainWindow::fitMenuFormWidth(bool opening)
{
    if (!MenuForm_Dialog || !MenuForm_Content)
        return;
    auto *scroll = MenuForm_Dialog->findChild<QScrollArea *>();
    if (!scroll)
        return;
    if (QLayout *rows = MenuForm_Content->layout())
        rows->activate();
    int rows = opening ? MenuForm_Content->sizeHint().width()
                       : MenuForm_Content->minimumSizeHint().width();
    if (!opening) {
        // A list whose records widened its columns.
        for (const QTableWidget *list : MenuForm_Content->findChildren<QTableWidget *>()) {
            if (list->isVisibleTo(MenuForm_Content))
                rows = qMax(rows, MenuForm_Content->width() + list->sizeHint().width() -
                                      list->width());
        }
    }
    const int beside = 2 * scroll->frameWidth() + scroll->verticalScrollBar()->sizeHint().width();
    int needed = rows + beside;
    const QMargins margins = MenuForm_Dialog->layout()->contentsMargins();
    if (opening) {
        // The window system draws the title beside the title bar's buttons, in about the
        // window's own font.
        const QFontMetrics metrics(MenuForm_Dialog->font());
        needed = qMax(needed, metrics.horizontalAdvance(MenuForm_Dialog->windowTitle()) +
                                  TitleBarRoomLines * metrics.height() - margins.left() -
                                  margins.right());
    }
    // What the rows cannot do without stays, whatever the screen.
    const int least = MenuForm_Content->minimumSizeHint().width() + beside;
    if (const QScreen *screen = MenuForm_Dialog->screen())
        needed = qMin(needed, screen->availableGeometry().width() - margins.left() -
                                  margins.right() - ScreenEdge);
    needed = qMax(needed, least);
    if (scroll->minimumWidth() < needed)
        scroll->setMinimumWidth(needed);
    keepMenuFormOnScreen();
}

// A window that grew where it stands would reach past the screen's edge (its close button with
// it): it moves back by as much, never past the screen's other edge.
void MainWindow::keepMenuFormOnScreen()
{
    if (!MenuForm_Dialog || !MenuForm_Dialog->isVisible())
        return;
    // The grown minimum resizes the window now, not at the next layout pass.
    if (QLayout *layout = MenuForm_Dialog->layout())
        layout->activate();
    const QScreen *screen = MenuForm_Dialog->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = MenuForm_Dialog->frameGeometry();
    QPoint to = frame.topLeft();
    if (frame.right() > area.right())
        to.setX(qMax(area.left(), area.right() + 1 - frame.width()));
    if (frame.bottom() > area.bottom())
        to.setY(qMax(area.top(), area.bottom() + 1 - frame.height()));
    if (to != frame.topLeft())
        MenuForm_Dialog->move(MenuForm_Dialog->pos() + (to - frame.topLeft()));
}

// The read step of the exchange: a GetRequest for the parameter at MenuForm_Index, under the
// next id of the counter that polling also takes its ids from, through the station socket of
// this moment (every polling round makes a new one).
void MainWindow::askMenuFormParameter()
{
    MenuForm_Answered = false;
    MenuForm_Request_Id = takeRequestId();
    if (MenuForm_Index >= 0 && MenuForm_Index < MenuForm_Params.size() && SNMP_Socket) {
        const OIDPrototipe &p = MenuForm_Params.at(MenuForm_Index);
        const QByteArray request =
            ProSNMP::Build_Get_Request(p.Get_OID(), p.Get_Community(), MenuForm_Request_Id, 1);
        SNMP_Socket->writeDatagram(request, QHostAddress(MenuForm_Address), SNMP_Port);
        menuFormRequestSent();
    }
    if (MenuForm_Timer)
        MenuForm_Timer->start(MenuForm_Interval);
}

void MainWindow::Event_MenuForm_Update()
{
    Update_MenuForm_Data(&MenuForm_Values, true);
}

void MainWindow::Event_MenuForm_Apply()
{
    // The operator answers the open question first; its answer steps the exchange.
    if (menuFormBoxOpen())
        return;
    // Every changed value is judged before the first is sent: a series that stopped at a value
    // the station cannot take would leave the station half set.
    QStringList faults;
    for (auto it = MenuForm_Marks.constBegin(); it != MenuForm_Marks.constEnd(); ++it) {
        if (it.value() && it.value()->text() == ParamRows::ChangeMark)
            faults << TypedField::faults(MenuForm_Widgets.value(it.key()));
    }
    if (!faults.isEmpty()) {
        // Without a modal loop, as every box of the window that polling runs under.
        m_menuFormDone.showOver(MenuForm_Dialog, QMessageBox::Warning,
                                QStringLiteral("Применение изменений"),
                                QStringLiteral("Ничего не отправлено:\n") +
                                    faults.join(QLatin1Char('\n')));
        return;
    }
    MenuForm_Skip_All = false;
    MenuForm_Set_Mode = true;
    m_menuFormNotSet.clear();
    MenuFormTimer_Event();
}

void MainWindow::Close_MenuForm_Form()
{
    if (MenuForm_Timer)
        MenuForm_Timer->stop();
    MenuForm_Address.clear();
    m_menuFormStation = -1;
    MenuForm_Request_Id = 0;
    MenuForm_Answered = false;
    MenuForm_Index = 0;
    MenuForm_Skip_All = false;
    m_menuFormWriting = false;
    dropMenuFormQuestion();
    releaseKeptMenuFormSocket();
    if (MenuForm_Dialog)
        MenuForm_Dialog->close();
}

void MainWindow::ChangeMenuFormData()
{
    QObject *source = sender();
    if (!source)
        return;
    bool found = false;
    quint64 key = 0;
    for (auto it = MenuForm_Widgets.constBegin(); it != MenuForm_Widgets.constEnd(); ++it) {
        if (it.value() == source) {
            key = it.key();
            found = true;
            break;
        }
    }
    if (!found)
        return;

    const int index = MenuForm_Keys.indexOf(key & 0xFFFFFF);
    auto *edit = qobject_cast<QLineEdit *>(source);
    if (index >= 0 && edit) {
        const OIDPrototipe &p = MenuForm_Params.at(index);
        int kind = p.Get_Type();
        if (ParamRows::isContainer(kind))
            kind = ParamRows::Row::element(p, quint32((key >> 24) & 0xFF)).type();
        if (kind == 10) {
            // An OID holds digits and dots only.
            const QString text = edit->text();
            const int cursor = edit->cursorPosition();
            QString kept;
            int removedBeforeCursor = 0;
            for (int i = 0; i < text.size(); ++i) {
                const QChar c = text.at(i);
                if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'))
                    kept.append(c);
                else if (i < cursor)
                    ++removedBeforeCursor;
            }
            if (kept != text) {
                edit->setText(kept);
                edit->setCursorPosition(cursor - removedBeforeCursor);
            }
        }
    }

    if (QLabel *mark = MenuForm_Marks.value(key & 0xFFFF))
        mark->setText(ParamRows::ChangeMark);
}
