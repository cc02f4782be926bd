#include "MainWindow.h"
#include "StationLabel.h"
#include "StationPictures.h"
#include "ui_MainWindow.h"

#include "eventlog/EventLogger.h"
#include "db/WorkConnection.h"
#include "map/MyPixmapItem.h"
#include "map/QRVSMap.h"
#include "platform/Registry.h"
#include "startup/StartupSequence.h"
#include "text/NameList.h"
#include "widgets/MapViewLimit.h"

#include "map/MapReader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>

namespace {

const QString kOpenTitle = QStringLiteral("Открытие карты");

QString errorText(const QSqlError &error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

// The scene's background: the map's picture stretched over the map, or plain gray.
void showBackground(QGraphicsScene *scene, const QRVSMap &map, bool shown)
{
    const QImage image = map.Get_Background();
    if (shown && !image.isNull()) {
        scene->setBackgroundBrush(QBrush(MapReader::stretchedBackground(
            image, QSize(map.Get_Width(), map.Get_Height()))));
    } else {
        scene->setBackgroundBrush(QBrush(Qt::gray));
    }
}

// The picture, name label and info label of a station whose type is known, recorded in the
// station. Returns the picture.
MyPixmapItem *drawStation(QGraphicsScene *scene, QStantion &station, StationPrototype &type,
                          StationPictures &pictures, const QFont &infoFont)
{
    auto *item = new MyPixmapItem;
    item->setPixmap(pictures.get(type, station.Get_State()));
    item->setFlag(QGraphicsItem::ItemIsSelectable, true);
    item->setFlag(QGraphicsItem::ItemIsMovable, false);
    item->setToolTip(type.Get_Name());
    item->setPos(station.Get_Pos());
    scene->addItem(item);
    const QRectF box = item->boundingRect();

    auto *name = new StationLabel(station.Get_Name());
    const QRectF nameBox = name->boundingRect();
    name->setPos(item->x() + box.width() / 2 - nameBox.width() / 2 + station.Get_Name_Pos().x(),
                 item->y() + box.height() + station.Get_Name_Pos().y());
    scene->addItem(name);

    auto *info = new StationLabel(QString(), infoFont);
    const QRectF infoBox = info->boundingRect();
    info->setPos(item->x() + box.width() / 2 - infoBox.width() / 2,
                 item->y() + box.height() - infoBox.height());
    scene->addItem(info);

    station.Set_Pixmap_Item(item);
    station.Set_Name_Item(name);
    station.Set_Info_Item(info);
    return item;
}

// A line under every link whose two end stations are drawn; the other links are hidden.
void drawLinks(QGraphicsScene *scene, QRVSMap &map)
{
    const QPen pen(QBrush(Qt::black), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // Live stations by uid; where two share a uid, the later one in map order counts.
    QHash<qint64, const QStantion *> byUid;
    byUid.reserve(map.Stantion_Count());
    for (int s = 0; s < map.Stantion_Count(); ++s) {
        const QStantion *station = map.Get_Stantion(s);
        if (!station->Is_Removed())
            byUid.insert(station->Get_Uid(), station);
    }
    for (int i = 0; i < map.Soed_Count(); ++i) {
        QSoedStantion *soed = map.Get_Soed(i);
        const QStantion *first = byUid.value(qint64(soed->Get_Stantion1()));
        const QStantion *second = byUid.value(qint64(soed->Get_Stantion2()));
        if (!first || !second || !first->Get_Pixmap_Item() || !second->Get_Pixmap_Item()) {
            soed->Set_Visible(0);
            continue;
        }
        soed->Set_Visible(1);
        soed->Set_Item1(first->Get_Pixmap_Item());
        soed->Set_Item2(second->Get_Pixmap_Item());
        const QPointF from = first->Get_Pixmap_Item()->sceneBoundingRect().center();
        const QPointF to = second->Get_Pixmap_Item()->sceneBoundingRect().center();
        QGraphicsLineItem *line = scene->addLine(QLineF(from, to), pen);
        line->setZValue(-1.0);
        soed->Set_Line_Item(line);
    }
}

} // namespace

void MainWindow::logEvent(quint32 type_obj, const QString &id_obj, quint32 num_event,
                          quint64 value_event, const QString &deskribe)
{
    if (m_logger)
        m_logger->Write_Event(type_obj, id_obj, num_event, value_event, deskribe);
}

// The station type of a station, or null. Type numbers are 0..255 on both sides.
StationPrototype *MainWindow::prototypeOf(const QStantion &station)
{
    for (StationPrototype &type : m_prototypes) {
        if (type.Get_Type_Number() == qint32(station.Get_Type()))
            return &type;
    }
    return nullptr;
}

// The choice of a map: false when nothing is to be opened. On true `id` and `name` are the
// chosen map's.
bool MainWindow::chooseMap(quint32 &id, QString &name)
{
    std::unique_ptr<QDialog> dialog(new QDialog(this));
    dialog->setWindowTitle(kOpenTitle);
    auto *grid = new QGridLayout(dialog.get());
    grid->addWidget(new QLabel(QStringLiteral("Выберите карту:"), dialog.get()), 0, 0);
    auto *combo = new QComboBox(dialog.get());
    grid->addWidget(combo, 0, 1);

    if (!m_startup)
        return false;
    Check_DB_Connection();
    WorkConnection *connection = m_startup->connection();
    const bool listed = connection->exec(QStringLiteral("select idrvsmap,namemap from rvsmap"), {},
                                         WorkConnection::Repeatable);
    m_query = connection->query();
    if (!listed) {
        const QString error = errorText(connection->statementFailure());
        logEvent(0, QString(), 0x004, 1, error);
        Add_Event(0, QString(), 0x004, 1, error);
        QMessageBox::warning(this, kOpenTitle,
                             QStringLiteral("Ошибка соединенеия с сервером. Карта не открыта"),
                             QMessageBox::Ok);
        return false;
    }
    QSqlQuery &query = *m_query;
    QVector<quint32> ids;
    while (query.next()) {
        ids.append(quint32(query.value(0).toULongLong()));
        combo->addItem(query.value(1).toString());
    }
    query.finish();

    auto *open = new QPushButton(QStringLiteral("Открыть"), dialog.get());
    open->setEnabled(combo->count() > 0);
    connect(open, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    grid->addWidget(open, 1, 0);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), dialog.get());
    connect(cancel, &QPushButton::clicked, dialog.get(), &QDialog::reject);
    grid->addWidget(cancel, 1, 1);

    if (m_settings.openLastMapOnce) {
        m_settings.openLastMapOnce = false;
        const int last =
            combo->findText(m_settings.lastMap, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (last < 0)
            return false;
        combo->setCurrentIndex(last);
    } else if (dialog->exec() != QDialog::Accepted) {
        return false;
    }
    if (combo->currentIndex() < 0)
        return false;
    id = ids.at(combo->currentIndex());
    name = combo->currentText();
    return true;
}

void MainWindow::on_MAP_Open_triggered()
{
    if (m_mapOpen)
        on_MAP_Close_triggered();

    quint32 id = 0;
    QString name;
    if (!chooseMap(id, name))
        return;

    m_map = new QRVSMap;
    m_map->Set_Id(qint32(id));
    m_map->Set_Name(name);
    MapReader reader([this] {
        Check_DB_Connection();
        return m_query;
    });
    if (!reader.read(*m_map)) {
        delete m_map;
        m_map = nullptr;
        logEvent(0, QString(), 0x004, 1, reader.errorText());
        Add_Event(0, QString(), 0x004, 1, reader.errorText());
        QMessageBox::critical(this, kOpenTitle,
                              QStringLiteral("Ошибка соединения с сервером. Карта не открыта."),
                              QMessageBox::Ok);
        return;
    }

    m_mapNameLabel->setText(m_map->Get_Name());
    m_mapVersionLabel->setText(m_map->Get_Version());
    chkBackground->setChecked(m_map->Get_Image_Visible() == 1);
    spnScaleMAP->setValue(m_map->Get_Scale());

    m_mapOpen = true;
    // The view shows the map at its saved scale from the start; the scale box's handler divides
    // by this zoom before it applies a new one.
    m_map->Set_Zoom(m_map->Get_Scale() / 100.0);
    ui->gvMAPViewer->resetTransform();
    ui->gvMAPViewer->scale(m_map->Get_Zoom(), m_map->Get_Zoom());
    if (reader.hadMapRow()) {
        m_scene->setSceneRect(0, 0, m_map->Get_Width(), m_map->Get_Height());
        ui->gvMAPViewer->setMaximumSize(
            MapViewLimit::forMap(m_map->Get_Width(), m_map->Get_Height()));
    } else {
        // The map's row went away after the choice: the scene follows its items.
        m_scene->setSceneRect(QRectF());
        ui->gvMAPViewer->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    m_backgroundShown = m_map->Get_Image_Visible() == 1;
    showBackground(m_scene, *m_map, m_backgroundShown);

    ui->gvMAPViewer->show();
    ui->lstKrugs->clear();
    ui->lstRVS->clear();

    int longest = 0;
    for (int k = 0; k < m_map->Krug_Count(); ++k) {
        const QString krug = m_map->Get_Krug(k)->Get_Name();
        ui->lstKrugs->addItem(krug);
        comboKRUG->addItem(krug);
        longest = qMax(longest, krug.size());
    }
    comboKRUG->setMinimumWidth(4 * longest);

    longest = 0;
    StationPictures pictures;
    const QFont infoFont(QStringLiteral("Arial"), 6, 75, false);
    QStringList stationNames;
    for (int s = 0; s < m_map->Stantion_Count(); ++s) {
        QStantion *station = m_map->Get_Stantion(s);
        auto *entry = new QListWidgetItem(station->Get_Name(), ui->lstRVS);
        stationNames << station->Get_Name();
        longest = qMax(longest, station->Get_Name().size());
        StationPrototype *type = prototypeOf(*station);
        if (!type) {
            QMessageBox::warning(this, kOpenTitle,
                                 QStringLiteral("Неизвестный тип данных у станции '") +
                                     NameList::shown(station->Get_Name()) +
                                     QStringLiteral("'. Станция не отображена"),
                                 QMessageBox::Ok);
            continue;
        }
        station->Set_List_Item(entry);
        MyPixmapItem *picture = drawStation(m_scene, *station, *type, pictures, infoFont);
        connect(picture, &MyPixmapItem::myPressEvent, this, &MainWindow::Pixmap_Clicked);
    }
    // One insertion: a box that fits its contents measures them anew on every insertion.
    comboRVS->addItems(stationNames);
    comboRVS->setMinimumWidth(4 * longest);

    drawLinks(m_scene, *m_map);

    logEvent(1, m_map->Get_Name(), 0x101, 0, QString());

    chkBackground->setEnabled(true);
    spnScaleMAP->setEnabled(true);
    comboKRUG->setEnabled(true);
    comboRVS->setEnabled(true);
    comboVisMode->setEnabled(true);
    chkMonitoring->setEnabled(true);

    const int count = m_map->Stantion_Count();
    m_history.fill(m_settings.silentMask, count);
    m_answered.fill(0, count);
    m_paramPosition.fill(0, count);
    m_askSerial.fill(0, count);
    m_walking.fill(0, count);
    m_owed.fill(0, count);
    m_asked.fill(0, count);
    m_paramCount.resize(count);
    for (int s = 0; s < count; ++s) {
        const StationPrototype *type = prototypeOf(*m_map->Get_Stantion(s));
        quint64 params = 0;
        if (type) {
            QVector<OIDPrototipe> list;
            type->Parameters_Of_Purpose(StationPrototype::PurposeState, list);
            params = quint64(list.size());
            type->Parameters_Of_Purpose(StationPrototype::PurposeDisplay, list);
            params += quint64(list.size());
        }
        m_paramCount[s] = params;
    }

    logEvent(1, m_map->Get_Name(), 0x101, 0, QString());
    Add_Event(1, m_map->Get_Name(), 0x101, 0, QStringLiteral("Карта открыта"));

    if (m_settings.monitorOnOpen) {
        chkMonitoring->setChecked(true);
        Change_State_Monitoring(true);
    }

    if (m_settings.openLastMap) {
        m_settings.lastMap = m_map->Get_Name();
        Registry::setValue(m_settings.group, QStringLiteral("LastMap"), m_settings.lastMap);
    }
}

void MainWindow::on_MAP_Close_triggered()
{
    if (!m_mapOpen)
        return;
    const QString name = m_map->Get_Name();
    // The parameter window's station goes with the map.
    Close_MenuForm_Form();

    logEvent(1, name, 0x102, 0, QString());
    Add_Event(1, name, 0x102, 0, QString());

    chkBackground->setEnabled(false);
    chkBackground->setChecked(false);
    spnScaleMAP->setEnabled(false);
    spnScaleMAP->setValue(100);

    comboKRUG->setEnabled(false);
    comboKRUG->clear();
    comboKRUG->addItem(QString());
    comboRVS->setEnabled(false);
    comboRVS->clear();
    comboRVS->addItem(QString());
    comboVisMode->setEnabled(false);
    comboVisMode->setCurrentIndex(0);
    chkMonitoring->setEnabled(false);
    chkMonitoring->setChecked(false);

    m_scene->setBackgroundBrush(QBrush(Qt::gray));
    m_mapNameLabel->clear();
    m_mapVersionLabel->clear();
    chkBackground->setChecked(false);
    spnScaleMAP->setValue(100);

    ui->gvMAPViewer->hide();
    ui->lstKrugs->clear();
    ui->lstRVS->clear();

    m_mapOpen = false;
    m_scene->clear();
    delete m_map;
    m_map = nullptr;

    m_history.clear();
    m_answered.clear();
    m_paramPosition.clear();
    m_paramCount.clear();
    m_askSerial.clear();
    m_walking.clear();
    m_owed.clear();
    m_asked.clear();
    m_ends.clear();
    if (m_poller)
        m_poller->forgetAll(); // no station of the closed map is asked any more
    m_currentValues.clear();
    m_previousValues.clear();
    chkMonitoring->setChecked(false);
    m_monitoring = false;

    logEvent(1, name, 0x102, 0, QString());
}

void MainWindow::on_chkBackground_clicked(bool checked)
{
    m_backgroundShown = checked;
    if (!m_mapOpen || !m_map->Has_Background())
        return;
    showBackground(m_scene, *m_map, checked);
}
