#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "GridDialog.h"
#include "MapFile.h"
#include "MapSave.h"

#include "db/WorkConnection.h"
#include "map/MapReader.h"
#include "map/QRVSMap.h"
#include "startup/StartupSequence.h"
#include "text/NameList.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QSaveFile>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// Maps in the database and in files.

namespace {

const QString kOpenTitle = QStringLiteral("Открытие карты");

const QString kFileCaption = QStringLiteral("Выбрать файл карты радиосети");
const QString kFileStart = QStringLiteral("*.netplan");

// A fresh form's map size and background flag, for a map whose row is gone.
constexpr int kFreshSize = 2000;

} // namespace


bool MainWindow::chooseMap(const QString &title, const QString &acceptText, quint32 &id,
                           QString &name, QString *listFailed)
{
    QDialog dialog(this);
    auto *combo = new QComboBox(&dialog);
    combo->setObjectName(QStringLiteral("cmbMaps"));
    QPushButton *open =
        makeGridDialog(dialog, title, QStringLiteral("Выберите карту:"), combo, acceptText);

    QVector<quint32> ids;
    // A connection lost since the last statement (the server restarted) is opened again here.
    WorkConnection *connection = startup ? startup->connection() : nullptr;
    if (!connection || !connection->exec(QStringLiteral("select idrvsmap,namemap from rvsmap"),
                                         WorkConnection::Repeatable)) {
        if (listFailed)
            *listFailed =
                connection ? connection->statementError() : QStringLiteral("no connection");
        QMessageBox::warning(this, kOpenTitle,
                             QStringLiteral("Ошибка соединенеия с сервером. Карта не открыта"));
        return false;
    }
    QSqlQuery *const query = connection->query();
    while (query->next()) {
        ids << quint32(query->value(0).toULongLong());
        combo->addItem(query->value(1).toString());
    }
    query->finish();
    open->setEnabled(combo->count() > 0);

    if (dialog.exec() != QDialog::Accepted || combo->currentIndex() < 0)
        return false;
    id = ids.at(combo->currentIndex());
    name = combo->currentText();
    return true;
}

bool MainWindow::readTrackTables(MapReader &reader, QRVSMap &map)
{
    QRVSMap *const rvsMap = &map;
    const QVariantList mapId{quint32(rvsMap->Get_Id())};

    QSqlQuery *q = reader.exec(QStringLiteral("select id_stantion,GPS_coord,Piket_km "
                                              "from rvs_st_coord where id_map=?"),
                               mapId);
    if (!q)
        return false;
    while (q->next()) {
        const qint64 uid = qint32(q->value(0).toLongLong());
        for (int i = 0; i < rvsMap->Stantion_Count(); ++i) {
            QStantion *stantion = rvsMap->Get_Stantion(i);
            if (stantion->Get_Uid() != uid)
                continue;
            stantion->Clear_Pikets();
            for (qint32 piket : MapReader::pickets(q->value(2).toByteArray()))
                stantion->Add_Piket(piket);
            stantion->Set_GPS(q->value(1).toString());
            break;
        }
    }
    q->finish();

    q = reader.exec(QStringLiteral("select id_sector,id_stantion1,id_stantion2 "
                                   "from rvs_way_sectors where id_rvsmap=? order by id_sector"),
                    mapId);
    if (!q)
        return false;
    QVector<qint32> sectorIds;
    while (q->next()) {
        QWaySector sector;
        sector.Set_Id(q->value(0).toInt());
        sector.Set_Map_Id(rvsMap->Get_Id());
        sector.Set_Stantion1(qint32(q->value(1).toLongLong()));
        sector.Set_Stantion2(qint32(q->value(2).toLongLong()));
        rvsMap->Add_Way_Sector(sector);
        sectorIds << sector.Get_Id();
    }
    q->finish();

    for (int i = 0; i < sectorIds.size(); ++i) {
        q = reader.exec(QStringLiteral("select Picket_KM,Latitude,Longitude,Polus "
                                       "from rvs_coord_points where id_sector=? order by id_point"),
                        {sectorIds.at(i)});
        if (!q)
            return false;
        QWaySector *sector = rvsMap->Get_Way_Sector(i);
        while (q->next()) {
            QWayPoint point;
            point.picket = q->value(0).toInt();
            point.latitude = qint64(quint32(q->value(1).toULongLong()));
            point.longitude = qint64(quint32(q->value(2).toULongLong()));
            const quint32 polus = quint32(q->value(3).toULongLong());
            point.flag1 = quint8((polus >> 1) & 1);
            point.flag2 = quint8(polus & 1);
            sector->Add_Point(point);
        }
        q->finish();
    }
    return true;
}

void MainWindow::on_MAP_Open_triggered()
{
    if (!dropUnsavedEdits(kOpenTitle))
        return;

    quint32 id = 0;
    QString name;
    if (!chooseMap(kOpenTitle, QStringLiteral("Открыть"), id, name))
        return;

    // Read whole before the open map is touched: a server that fails now leaves it as it was.
    auto fresh = [&] {
        auto map = std::make_unique<QRVSMap>();
        map->Set_Id(qint32(id));
        map->Set_Name(name);
        // A row that vanished since the choice leaves a fresh form's size and no background.
        map->Set_Width(kFreshSize);
        map->Set_Height(kFreshSize);
        map->Set_Image_Visible(0);
        return map;
    };
    std::unique_ptr<QRVSMap> loaded = fresh();
    MapReader reader([this] { return currentQuery(); });
    bool ok = reader.read(*loaded) && readTrackTables(reader, *loaded);
    // A connection lost under the reading (the server restarted) is opened again and the map
    // read once more from the start.
    if (!ok && startup && startup->connection()->recover(currentQuery()->lastError())) {
        loaded = fresh();
        reader = MapReader([this] { return currentQuery(); });
        ok = reader.read(*loaded) && readTrackTables(reader, *loaded);
    }
    if (!ok) {
        if (eventLogger)
            eventLogger->Write_Event(0, QString(), 0x004, 1, reader.errorText());
        QMessageBox::critical(this, kOpenTitle,
                              QStringLiteral("Ошибка соединения с сервером. Карта не открыта."));
        return;
    }
    // A link row without an id, or of a map without one, is no link; the others belong to the
    // open map.
    for (int l = loaded->Soed_Count() - 1; l >= 0; --l) {
        if (loaded->Get_Soed(l)->Get_Id() == 0 || loaded->Get_Id() == 0)
            loaded->Remove_Soed(l);
        else
            loaded->Get_Soed(l)->Set_Map_Id(loaded->Get_Id());
    }
    closeMap();
    rvsMap = std::move(loaded);
    mapFromFile = false;
    rowsByName = false;
    ui->edtNameMAP->setText(name);
    showLoadedMap();
    noteSaved();
}

bool MainWindow::dropUnsavedEdits(const QString &title)
{
    if (!mapOpen || !rvsMap || savedFingerprint ==
                                   MapSave::fingerprint(*rvsMap, ui->chkBackground->isChecked()))
        return true;
    return QMessageBox::question(this, title,
                                 QStringLiteral("Изменения карты «%1» не сохранены. Продолжить "
                                                "без сохранения?")
                                     .arg(NameList::shown(rvsMap->Get_Name())),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void MainWindow::noteSaved()
{
    savedFingerprint = mapOpen && rvsMap
                           ? MapSave::fingerprint(*rvsMap, ui->chkBackground->isChecked())
                           : QByteArray();
}

void MainWindow::on_MAP_LoadFile_triggered()
{
    const QString title = QStringLiteral("Загрузка карты");
    const QString fileName = QFileDialog::getOpenFileName(this, kFileCaption, kFileStart);
    if (fileName.isEmpty()) {
        QMessageBox::warning(this, title, QStringLiteral("Не выбран ни один файл"));
        return;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(this, title, QStringLiteral("Ошибка открытия карты"));
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    // Parsed whole before the open map is touched: a damaged file never replaces it.
    MapFile::Loaded loaded = MapFile::read(bytes, prototypes);
    if (!loaded.map) {
        QMessageBox::warning(this, title,
                             loaded.refusal.isEmpty() ? QStringLiteral("Ошибка открытия карты")
                                                      : loaded.refusal);
        return;
    }
    if (!dropUnsavedEdits(title))
        return;
    closeMap();
    rvsMap = std::move(loaded.map);
    mapFromFile = true;
    rowsByName = true;
    ui->edtNameMAP->setText(rvsMap->Get_Name());
    // One box, however many elements a file names unknown types for.
    if (!loaded.unknownTypes.isEmpty())
        QMessageBox::warning(this, title, MapFile::unknownTypesText(loaded.unknownTypes));
    showLoadedMap();
    noteSaved();
}

void MainWindow::on_MAP_SaveFile_triggered()
{
    if (!mapOpen)
        return;
    const QString title = QStringLiteral("Сохранение карты в файл");
    QString fileName =
        QFileDialog::getSaveFileName(this, kFileCaption, kFileStart, QStringLiteral("*.netplan"));
    if (fileName.isEmpty()) {
        QMessageBox::warning(this, title, QStringLiteral("Не выбран ни один файл"));
        return;
    }
    if (!fileName.contains(QLatin1String(".netplan")))
        fileName += QLatin1String(".netplan");
    // Written beside the former file and put in its place only when every byte was written.
    // Unbuffered: a write that fails inside QFileDevice's buffer flush is not seen by
    // QSaveFile::commit, which would then put a cut file in place.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        !MapFile::write(file, *rvsMap, prototypes, ui->chkBackground->isChecked()) ||
        !file.commit()) {
        file.cancelWriting();
        QMessageBox::warning(this, title, QStringLiteral("Ошибка доступа к файлу"));
        return;
    }
    noteSaved();
}
