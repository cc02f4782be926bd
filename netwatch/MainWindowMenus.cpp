#include "MainWindow.h"
#include "StationLabel.h"
#include "ui_MainWindow.h"

#include "map/MyPixmapItem.h"
#include "map/QRVSMap.h"
#include "platform/InstallPaths.h"
#include "platform/ProcessRunner.h"
#include "services/ServiceProgram.h"
#include "services/StationSetupStart.h"
#include "widgets/SceneGrab.h"

#include <QCheckBox>
#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>

namespace {

const QString kMonitoringChanged = QStringLiteral("Изменение состояния мониторинга станции");
const QString kMenuFormCalled = QStringLiteral("Вызов формы меню элемента");

// The kind of menu item a station type offers in the monitor's station menu.
constexpr qint32 kStationMenuProgram = 9;

// The 0x404 value of a service program chosen from the station list. Page choices log the page's
// group id, and readers of the log turn the value into the name of that group; group ids lie in
// 0..255, so a program is logged above them, as 256 + its place in the menu, and names no page.
constexpr quint64 kProgramValueBase = 256;

} // namespace

// Selects the station on the map and in the station list, as a click on its picture does.
void MainWindow::selectStation(QStantion *station)
{
    for (int s = 0; s < m_map->Stantion_Count(); ++s) {
        MyPixmapItem *picture = m_map->Get_Stantion(s)->Get_Pixmap_Item();
        if (picture)
            picture->setSelected(false);
    }
    if (station->Get_Pixmap_Item())
        station->Get_Pixmap_Item()->setSelected(true);
    QListWidgetItem *entry = station->Get_List_Item();
    if (entry && entry->listWidget())
        entry->setSelected(true);
}

void MainWindow::Pixmap_Clicked(QGraphicsSceneMouseEvent *event)
{
    if (!m_mapOpen || !event)
        return;
    const Qt::MouseButton button = event->button();
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    const auto *picture = qobject_cast<MyPixmapItem *>(sender());
    const int index = picture ? m_map->Stantion_Index_By_Item(picture) : -1;
    if (index < 0)
        return;
    // While a button pressed on a station is held, the scene hands every further press to that
    // station's picture wherever the pointer is: only a press on the picture itself is the
    // station's.
    if ((event->buttons() & ~event->button()) &&
        !picture->contains(picture->mapFromScene(event->scenePos())))
        return;
    QStantion *station = m_map->Get_Stantion(index);
    selectStation(station);
    if (button == Qt::RightButton) {
        // The press is the station's: the scene must not take it for a click on the empty map,
        // which would empty the selection.
        event->accept();
        showStationMenu(index, true, QCursor::pos());
    }
}

void MainWindow::on_lstRVS_customContextMenuRequested(const QPoint &pos)
{
    if (!m_mapOpen)
        return;
    auto *list = qobject_cast<QListWidget *>(sender());
    if (!list)
        return;
    const QPoint at = list->viewport()->mapToGlobal(pos);
    const QList<QListWidgetItem *> selected = list->selectedItems();
    if (selected.isEmpty())
        return;
    const int index = m_map->Stantion_Index_By_Name(selected.first()->text());
    if (index < 0)
        return;
    // The right press selected the entry; the map marks the same station, as after a click.
    showListChoiceOnMap();
    showStationMenu(index, false, at);
}

// The station menu of a picture on the map (`fromMap`) or of an entry of the station list. Its
// comment entry edits the comment of the station whose menu it is, whatever is selected when the
// choice is made.
// The menu keeps its station to itself: the parameter window's station, type and page are set
// only when a page is chosen, so that a menu opened and dismissed while a window is open leaves
// that window talking to its own station.
void MainWindow::showStationMenu(int index, bool fromMap, const QPoint &at)
{
    QStantion *station = m_map->Get_Stantion(index);
    StationPrototype *type = prototypeOf(*station);
    if (!type)
        return;

    QMenu menu;
    QMap<QAction *, qint32> pages;
    for (qint32 group : type->Group_Keys_Of_Purpose(StationPrototype::PurposeWindow))
        pages.insert(menu.addAction(type->Get_Group_Name(group)), group);

    QMap<QAction *, int> programs;
    QVector<PrototipeMenuItem> items;
    for (const PrototipeMenuItem *item : type->Menu_Items_Of_Kind(kStationMenuProgram)) {
        if (!item->Is_Shown())
            continue;
        programs.insert(menu.addAction(item->Get_Caption()), items.size());
        items.append(*item);
    }

    QAction *exclude = nullptr;
    QAction *include = nullptr;
    if (station->Get_State() > 0)
        exclude = menu.addAction(QStringLiteral("Исключить из мониторинга"));
    else
        include = menu.addAction(QStringLiteral("Включить в мониторинг"));
    QAction *comment = menu.addAction(QStringLiteral("Изменить комментарий"));
    QAction *configurator = nullptr;
    const bool mayConfigure =
        m_user.Has_Right(UserAccount::StationConfiguration) || m_login == QLatin1String("root");
    if (mayConfigure && (!fromMap || type->Parameter_Count() > 0))
        configurator = menu.addAction(QStringLiteral("Конфигуратор"));

    // The menu takes the release of the press that opened it: the picture must not keep the
    // scene's grab, or the next press anywhere on the map would be this station's again.
    if (fromMap)
        SceneGrab::end(m_scene);
    QAction *chosen = menu.exec(at);
    // The menu's loop may have seen the map closed or replaced.
    if (!chosen || !m_mapOpen || index >= m_map->Stantion_Count() ||
        m_map->Get_Stantion(index) != station)
        return;

    const QString identity = station->Get_IP1_Text() + QStringLiteral("?pro=") + type->Get_Name();
    if (pages.contains(chosen)) {
        const qint32 group = pages.value(chosen);
        if (!fromMap) {
            logEvent(2, identity, 0x404, quint64(group), QString());
            Add_Event(2, station->Get_Name() + QStringLiteral(" - ") + identity, 0x404,
                      quint64(group), kMenuFormCalled);
        }
        MenuForm_Address = station->Get_IP1_Text();
        MenuForm_Prototype = type;
        MenuForm_Group = group;
        m_menuFormStation = index;
        Show_Menu_Form();
    } else if (programs.contains(chosen)) {
        const int place = programs.value(chosen);
        if (fromMap) {
            QMessageBox::information(
                this, QStringLiteral("Предупреждение"),
                QStringLiteral("На время выполнения выбранной задачи мониторинг будет отключен."),
                QMessageBox::Ok);
            // The reply handler reads nothing until the next round replaces the socket.
            m_socketBound = false;
        } else {
            const quint64 value = kProgramValueBase + quint64(place);
            logEvent(2, identity, 0x404, value, QString());
            Add_Event(2, station->Get_Name() + QStringLiteral(" - ") + identity, 0x404, value,
                      kMenuFormCalled);
        }
        ServiceProgram program(items.at(place), m_settings.location);
        program.substitute(ServiceProgram::ipPlaceholder(), station->Get_IP1_Text());
        if (fromMap)
            program.substitute(ServiceProgram::loginPlaceholder(), m_login);
        program.run();
    } else if (chosen == exclude) {
        En_Din_Monitoring_Stantion(station, false);
    } else if (chosen == include) {
        En_Din_Monitoring_Stantion(station, true);
    } else if (chosen == comment) {
        editComment(station);
    } else if (chosen == configurator) {
        // The station's entry is the selected one: clicked in the list, or selected with the
        // picture.
        Exec_Configurator();
    }
}

// Only the open map changes; its stored `dismonitor` is read again when the map is opened. A
// selected station's properties are rebuilt once state and flag have both changed, so they never
// show the one without the other. The properties describe the station of the selected list entry,
// which a right click in the list selects without its picture, so either selection counts.
void MainWindow::En_Din_Monitoring_Stantion(QStantion *station, bool include)
{
    if (!m_mapOpen || !station)
        return;
    const QString address = station->Get_IP1_Text();
    const QString row = station->Get_Name() + QStringLiteral(" - ") + address;
    const bool selected =
        (station->Get_Pixmap_Item() && station->Get_Pixmap_Item()->isSelected()) ||
        (station->Get_List_Item() && station->Get_List_Item()->isSelected());
    if (include) {
        if (station->Get_State() != 1) {
            logEvent(1, address, 0x401, 1, QString());
            station->Set_State(1);
        }
        station->Set_Dis_Monitor(0);
        logEvent(1, address, 0x402, 0, QString());
        Add_Event(1, row, 0x402, 0, kMonitoringChanged);
    } else {
        station->Set_State(0);
        if (station->Get_Info_Item())
            StationLabel::setText(station->Get_Info_Item(), QString());
        station->Set_Dis_Monitor(1);
        logEvent(1, address, 0x402, 1, QString());
        Add_Event(1, row, 0x402, 1, kMonitoringChanged);
    }
    // The picture of the new state: 1 waiting, 0 not monitored.
    if (StationPrototype *type = prototypeOf(*station))
        setStationPicture(*station, *type);
    if (selected)
        on_lstRVS_itemSelectionChanged();
}

// stationsetup takes login, password, the dotted address, the type number (unsigned) and the
// name as separate arguments; nobody waits for it.
void MainWindow::Exec_Configurator()
{
    if (!m_mapOpen)
        return;
    const QList<QListWidgetItem *> selected = ui->lstRVS->selectedItems();
    if (selected.isEmpty())
        return;
    const int index = m_map->Stantion_Index_By_List_Item(selected.first());
    if (index < 0)
        return;
    StationSetupStart::start(m_settings.location, m_login, m_password, *m_map->Get_Stantion(index));
}

// The map's menu belongs to the empty map only: a right click on a station picture has opened
// that station's menu already.
void MainWindow::on_gvMAPViewer_customContextMenuRequested(const QPoint &pos)
{
    if (!m_mapOpen || !ui->lstRVS->selectedItems().isEmpty())
        return;
    auto *view = qobject_cast<QGraphicsView *>(sender());
    if (!view)
        return;
    for (const QGraphicsItem *item : view->items(pos)) {
        if (m_map->Stantion_Index_By_Item(item) >= 0)
            return;
    }
    SceneGrab::end(m_scene);
    QMenu menu;
    QAction *toggle =
        menu.addAction(chkMonitoring->isChecked() ? QStringLiteral("Остановить мониторинг")
                                                  : QStringLiteral("Запустить мониторинг"));
    if (menu.exec(view->viewport()->mapToGlobal(pos)) != toggle)
        return;
    chkMonitoring->setChecked(!chkMonitoring->isChecked());
    Change_State_Monitoring(chkMonitoring->isChecked());
}
