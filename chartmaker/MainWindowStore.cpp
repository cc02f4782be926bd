#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "GridDialog.h"
#include "MapSave.h"

#include "db/DbConnection.h"
#include "db/WorkConnection.h"
#include "map/MapEncoding.h"
#include "map/MyPixmapItem.h"
#include "map/QRVSMap.h"
#include "startup/StartupSequence.h"

#include <QDialog>
#include <QFont>
#include <QGraphicsTextItem>
#include <QHash>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// Creating, saving and deleting maps in the database. A save and a deletion each run in one
// transaction on the working connection: a failure part way rolls back, so the database keeps
// the map as it was before, never a half-deleted or half-written one.

namespace {

const QString kSaveTitle = QStringLiteral("Сохранение карты");
const QString kDeleteTitle = QStringLiteral("Удаление карты");
const QString kCreateTitle = QStringLiteral("Создание карты");

QString saveFailure(const char *number)
{
    return QStringLiteral("Ошибка соединения с сервером %1. Карта не сохранена")
        .arg(QString::fromUtf8(number));
}

// One statement with bound values on the connection; false with the server's words.
bool run(QSqlQuery &q, const QString &sql, const QVariantList &values, QString &error)
{
    if (!q.prepare(sql)) {
        error = q.lastError().text();
        return false;
    }
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec()) {
        error = q.lastError().text();
        return false;
    }
    return true;
}

// Deletes a stored map's rows from the five map tables, in order; the index of the table whose
// statement failed (with the server's words), or -1.
int deleteMapRows(QSqlQuery &q, quint32 id, QString &error)
{
    static const char *const statements[] = {
        "delete from rvsmap where idrvsmap=?", "delete from krugrvs where idrvsmap=?",
        "delete from station where idrvsmap=?", "delete from soedst where idrvsmap=?",
        "delete from rvs_st_coord where id_map=?"};
    for (int t = 0; t < 5; ++t) {
        if (!run(q, QString::fromLatin1(statements[t]), {id}, error))
            return t;
    }
    return -1;
}

// The ids a save gives out, so a save that was rolled back leaves the open map as it was.
struct Ids
{
    qint32 map = 0;
    QVector<quint32> circles;
    QVector<qint64> elements;
    QVector<QPair<qint32, qint32>> ends;

    explicit Ids(const QRVSMap &m) : map(m.Get_Id())
    {
        for (int k = 0; k < m.Krug_Count(); ++k)
            circles << m.Get_Krug(k)->Get_Id();
        for (int i = 0; i < m.Stantion_Count(); ++i)
            elements << m.Get_Stantion(i)->Get_Uid();
        for (int l = 0; l < m.Soed_Count(); ++l)
            ends << qMakePair(m.Get_Soed(l)->Get_Stantion1(), m.Get_Soed(l)->Get_Stantion2());
    }
    void restore(QRVSMap &m) const
    {
        m.Set_Id(map);
        for (int k = 0; k < m.Krug_Count(); ++k)
            m.Get_Krug(k)->Set_Id(circles.at(k));
        for (int i = 0; i < m.Stantion_Count(); ++i)
            m.Get_Stantion(i)->Set_Uid(elements.at(i));
        for (int l = 0; l < m.Soed_Count(); ++l) {
            m.Get_Soed(l)->Set_Stantion1(ends.at(l).first);
            m.Get_Soed(l)->Set_Stantion2(ends.at(l).second);
        }
    }
};

} // namespace

MainWindow::Confirmation MainWindow::confirmPassword()
{
    QDialog dialog(this);
    auto *edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("edtPassword"));
    edit->setEchoMode(QLineEdit::Password);
    makeGridDialog(dialog, QStringLiteral("Подтверждение"), QStringLiteral("Пароль"), edit,
                   QStringLiteral("Подтвердить"));
    if (dialog.exec() != QDialog::Accepted)
        return Confirmation::Cancelled;
    return edit->text() == password ? Confirmation::Right : Confirmation::Wrong;
}

void MainWindow::on_MAP_New_triggered()
{
    if (!dropUnsavedEdits(kCreateTitle))
        return;
    closeMap();

    QDialog dialog(this);
    auto *edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("edtNewMapName"));
    edit->setFont(QFont(QStringLiteral("Miriam Fixed"), 8));
    makeGridDialog(dialog, QStringLiteral("Создание новой карты"),
                   QStringLiteral("Введите название новой карты"), edit, QStringLiteral("Создать"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = edit->text();

    WorkConnection *connection = startup ? startup->connection() : nullptr;
    QString error = QStringLiteral("no connection");
    if (!connection ||
        !connection->exec(QStringLiteral("select idrvsmap from rvsmap where namemap=?"), {name},
                          WorkConnection::Repeatable)) {
        if (connection)
            error = connection->statementError();
        if (eventLogger)
            eventLogger->Write_Event(0, QString(), 0x004, 1, error);
        QMessageBox::critical(this, kCreateTitle,
                              QStringLiteral("Ошибка соединения с сервером. Карта не создана."));
        return;
    }
    QSqlQuery *const query = connection->query();
    const bool taken = query->next();
    query->finish();
    if (taken) {
        if (eventLogger)
            eventLogger->Write_Event(1, name, 0x106, 2, QString());
        QMessageBox::warning(this, kCreateTitle,
                             QStringLiteral("Карта с таким названием уже существует. Карта не "
                                            "создана."));
        return;
    }

    rvsMap = std::make_unique<QRVSMap>();
    mapFromFile = false;
    rowsByName = false;
    rvsMap->Set_Scale(100);
    rvsMap->Set_Version(QStringLiteral("vers: 1.0"));
    rvsMap->Set_Width(ui->spnWidth->value());
    rvsMap->Set_Height(ui->spnHeight->value());
    rvsMap->Set_Image_Visible(0);
    rvsMap->Set_Name(name);
    ui->edtNameMAP->setText(name);
    // Shown as an opened map without rows: the size of the form, no background, empty lists.
    showLoadedMap();
    noteSaved();
}

bool MainWindow::writeMap(QSqlDatabase &db, bool overwrite, quint32 storedId, quint32 counter,
                          QString &failure, QString &serverText, bool &logged, bool &lost)
{
    logged = true;
    QSqlQuery q(db);
    MapSave::CarriedRows stationRows(
        QStringLiteral("station"), QStringLiteral("uid"),
        {QStringLiteral("namest"), QStringLiteral("idrvsmap"), QStringLiteral("kruglist"),
         QStringLiteral("idtypest"), QStringLiteral("ip1"), QStringLiteral("ip2"),
         QStringLiteral("maskavst"), QStringLiteral("dismonitor"), QStringLiteral("countdiap"),
         QStringLiteral("xcoordst"), QStringLiteral("ycoordst"), QStringLiteral("anglenamest"),
         QStringLiteral("xcoordnamest"), QStringLiteral("ycoordnamest"), QStringLiteral("codest"),
         QStringLiteral("refgeoel")});
    auto fail = [&](const QString &text) {
        failure = text;
        lost = DbConnection::connectionLost(q.lastError());
        return false;
    };

    // What other programs keep on the stored rows, and the rows' keys, stay: the map row keeps
    // its id and every element read from it its uid, so the track sectors, the per-station rows
    // and an open monitor's comments still find them after the save.
    MapSave::CarriedRows mapRows(QStringLiteral("rvsmap"), QStringLiteral("idrvsmap"),
                                 {QStringLiteral("namemap"), QStringLiteral("version"),
                                  QStringLiteral("image"), QStringLiteral("imagevisible"),
                                  QStringLiteral("widthmap"), QStringLiteral("heightmap"),
                                  QStringLiteral("scale")});
    if (overwrite) {
        if (!mapRows.read(q, QStringLiteral("idrvsmap"), storedId, serverText))
            return fail(saveFailure("2"));
        if (!stationRows.read(q, QStringLiteral("idrvsmap"), storedId, serverText))
            return fail(saveFailure("4"));
        if (duringSave)
            duringSave();
        // The fifth table's failure is numbered "5а" in a save.
        static const char *const numbers[] = {"2", "3", "4", "5", "5а"};
        const int failed = deleteMapRows(q, storedId, serverText);
        if (failed >= 0)
            return fail(saveFailure(numbers[failed]));
    }

    // Step 6: the map row.
    const bool withBackground = ui->chkBackground->isChecked();
    if (!run(q, QStringLiteral("call add_rvs_map(?,?,?,?,?,?,?,?,?)"),
             {rvsMap->Get_Name(), QString::number(counter),
              MapEncoding::background(rvsMap->Get_Background()), qint32(0),
              qint32(withBackground ? 1 : 0), quint32(rvsMap->Get_Width()),
              quint32(rvsMap->Get_Height()), quint32(rvsMap->Get_Scale()), qint32(0)},
             serverText))
        return fail(saveFailure("6") + QLatin1Char(' ') + serverText);

    // Step 7: the row this connection inserted, not the first of that name.
    if (!run(q, QStringLiteral("select LAST_INSERT_ID()"), {}, serverText))
        return fail(saveFailure("7"));
    quint32 mapId = q.next() ? quint32(q.value(0).toULongLong()) : 0;
    q.finish();
    if (mapId == 0) {
        serverText.clear();
        return fail(QStringLiteral("Ошибка получения ИД сохраненой карты. Карта не сохранена"));
    }
    if (overwrite && mapRows.has(storedId)) {
        if (!mapRows.restore(q, storedId, mapId, serverText))
            return fail(saveFailure("7"));
        mapId = storedId;
    }
    rvsMap->Set_Id(qint32(mapId));

    // Step 8: circles.
    for (int k = 0; k < rvsMap->Krug_Count(); ++k) {
        QKrug *krug = rvsMap->Get_Krug(k);
        if (krug->Is_Removed())
            continue;
        if (!run(q, QStringLiteral("call add_krug_rvs(:p1,:p2,:p3,:p4,:p5)"),
                 {krug->Get_Name(), mapId, qint32(0), qint32(0), qint32(0)}, serverText))
            return fail(saveFailure("8"));
        if (!run(q, QStringLiteral("select idkrug from krugrvs where idrvsmap=? and namekrug=?"),
                 {mapId, krug->Get_Name()}, serverText))
            return fail(saveFailure("9"));
        if (!q.next()) {
            logged = false;
            return fail(QStringLiteral("Ошибка получения ИД круга. Карта не сохранена"));
        }
        krug->Set_Id(quint32(q.value(0).toULongLong()));
        q.finish();
    }

    // Step 9: elements, from where their items stand on the scene.
    for (int i = 0; i < rvsMap->Stantion_Count(); ++i) {
        QStantion *s = rvsMap->Get_Stantion(i);
        if (s->Is_Removed())
            continue;
        QVector<qint32> circleIds;
        for (const QKrug *krug : s->Get_Krug_List())
            circleIds << qint32(krug->Get_Id());
        double x = s->Get_Pos().x(), y = s->Get_Pos().y();
        double labelX = s->Get_Name_Pos().x(), labelY = s->Get_Name_Pos().y();
        const MyPixmapItem *icon = s->Get_Pixmap_Item();
        const QGraphicsItem *label = s->Get_Name_Item();
        if (icon && label) {
            const QRectF iconRect = icon->boundingRect();
            x = icon->x();
            y = icon->y();
            labelX = label->x() -
                     (icon->x() + iconRect.width() / 2 - label->boundingRect().width() / 2);
            labelY = label->y() - (icon->y() + iconRect.height());
        }
        if (!run(q, QStringLiteral("call add_stantion(:p1,:p2,:p3,:p4,:p5,:p6,:p7,:p8,:p9,:p10,:p11,:p12,:p13,:p14,:p15,:p16)"),
                 {s->Get_Name(), mapId, MapEncoding::circleIds(circleIds), qint32(s->Get_Type()),
                  s->Get_IP1(), s->Get_IP2(), s->Get_Mask_Av(), qint32(qint8(s->Get_Dis_Monitor())),
                  qint32(qint8(s->Get_Count_Diap())), x, y, s->Get_Angle_Name(), labelX, labelY,
                  s->Get_Code(), s->Get_Ref_Geo_El()},
                 serverText))
            return fail(saveFailure("10") + serverText);
        const qint64 oldUid = s->Get_Uid();
        if (!run(q, QStringLiteral("select uid from station where idrvsmap=? and namest=?"),
                 {mapId, s->Get_Name()}, serverText))
            return fail(saveFailure("11"));
        if (!q.next()) {
            logged = false;
            return fail(QStringLiteral("Ошибка получения ИД станции. Карта не сохранена"));
        }
        qint64 uid = qint64(q.value(0).toULongLong());
        q.finish();
        // The stored row this element stands for: by uid once the map is in the database
        // (renamed and moved elements included), by name on a map file's first save.
        const qint64 stored = rowsByName
                                  ? stationRows.keyByName(QStringLiteral("namest"), s->Get_Name())
                                  : (stationRows.has(oldUid) ? oldUid : 0);
        if (stored != 0 && stored != uid) {
            if (!stationRows.restore(q, stored, uid, serverText))
                return fail(saveFailure("11"));
            uid = stored;
        }
        s->Set_Uid(uid);
        MapSave::rekeyLinks(*rvsMap, *s, oldUid);
    }

    // Step 10: marked links between drawn elements, and links that the open left without a
    // line because an end had no icon (their ends are uids, kept current above).
    QHash<qint64, const QStantion *> live;
    for (int i = 0; i < rvsMap->Stantion_Count(); ++i) {
        const QStantion *s = rvsMap->Get_Stantion(i);
        if (!s->Is_Removed())
            live.insert(s->Get_Uid(), s);
    }
    for (int l = 0; l < rvsMap->Soed_Count(); ++l) {
        const QSoedStantion *soed = rvsMap->Get_Soed(l);
        qint64 first = 0, second = 0;
        if (soed->Get_Line_Item()) {
            const int a = rvsMap->Stantion_Index_By_Item(soed->Get_Item1());
            const int b = rvsMap->Stantion_Index_By_Item(soed->Get_Item2());
            if (!soed->Is_Visible() || a < 0 || b < 0)
                continue;
            first = rvsMap->Get_Stantion(a)->Get_Uid();
            second = rvsMap->Get_Stantion(b)->Get_Uid();
        } else {
            first = soed->Get_Stantion1();
            second = soed->Get_Stantion2();
            if (mapFromFile || !live.contains(first) || !live.contains(second))
                continue;
        }
        if (!run(q, QStringLiteral("call add_soed_stantion(:p1,:p2,:p3)"),
                 {mapId, quint32(first), quint32(second)}, serverText))
            return fail(saveFailure("12"));
    }

    // Step 11: GPS texts and pickets.
    for (int i = 0; i < rvsMap->Stantion_Count(); ++i) {
        const QStantion *s = rvsMap->Get_Stantion(i);
        if (s->Is_Removed())
            continue;
        QVector<qint32> pickets;
        for (int p = 0; p < s->Piket_Count(); ++p)
            pickets << s->Get_Piket(p);
        if (!run(q, QStringLiteral("call add_st_coords(:p1,:p2,:p3,:p4)"),
                 {s->Get_Uid(), mapId, s->Get_GPS(), MapEncoding::pickets(pickets)}, serverText))
            return fail(saveFailure("13"));
    }
    return true;
}

void MainWindow::on_MAP_Save_triggered()
{
    if (!mapOpen)
        return;
    const QString name = rvsMap->Get_Name();
    auto log = [this](uint type, const QString &id, uint event, quint64 value,
                      const QString &text) {
        if (eventLogger)
            eventLogger->Write_Event(type, id, event, value, text);
    };

    const Confirmation confirmation = confirmPassword();
    if (confirmation == Confirmation::Cancelled)
        return;
    if (confirmation == Confirmation::Wrong) {
        log(1, name, 0x103, 1, QString());
        QMessageBox::warning(this, kSaveTitle,
                             QStringLiteral("Введенный пароль не верен. Карта не сохранена"));
        return;
    }

    // A connection lost since the last statement (the server restarted) is opened again here,
    // before anything is written.
    WorkConnection *connection = startup ? startup->connection() : nullptr;
    QString serverText = QStringLiteral("no connection");
    if (!connection ||
        !connection->exec(QStringLiteral("select idrvsmap,version from rvsmap where namemap=?"),
                          {name}, WorkConnection::Repeatable)) {
        if (connection)
            serverText = connection->statementError();
        log(0, QString(), 0x004, 1, serverText);
        QMessageBox::warning(this, kSaveTitle, saveFailure("1"));
        return;
    }
    QSqlQuery &lookup = *connection->query();
    QSqlDatabase db = connection->database();
    const bool overwrite = lookup.next();
    quint32 storedId = 0;
    quint32 counter = 1;
    if (overwrite) {
        storedId = quint32(lookup.value(0).toULongLong());
        bool number = false;
        const quint32 stored = lookup.value(1).toString().toUInt(&number);
        counter = (number ? stored : 0) + 1;
    }
    lookup.finish();
    if (overwrite) {
        if (QMessageBox::warning(this, kSaveTitle,
                                 QStringLiteral("Карта с таким названием существует. "
                                                "Перезаписать?"),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) != QMessageBox::Yes)
            return;
        log(1, name, 0x103, 3, QString());
    }

    const Ids before(*rvsMap);
    QString failure;
    bool logged = true;
    bool lost = false; // the connection went under the save: the server may be away
    bool saved = db.transaction();
    if (!saved) {
        failure = saveFailure(overwrite ? "2" : "6");
        serverText = db.lastError().text();
    } else {
        saved = writeMap(db, overwrite, storedId, counter, failure, serverText, logged, lost);
        if (saved && !db.commit()) {
            saved = false;
            // The commit went out, but its answer did not come back.
            lost = DbConnection::connectionLost(db.lastError());
            failure = lost ? QStringLiteral("Связь с сервером потеряна при завершении "
                                               "сохранения. Сохранена ли карта, неизвестно: "
                                               "откройте её, чтобы проверить")
                              : saveFailure("13");
            serverText = db.lastError().text();
        }
        // A connection that is gone has nothing to roll back: the server does it itself.
        if (!saved)
            db.rollback();
    }
    if (!saved) {
        before.restore(*rvsMap);
        // A server that has gone is not waited for again: its row joins the log's queue, and
        // the operator hears at once.
        if (logged && lost && eventLogger)
            eventLogger->Post_Event(0, QString(), 0x004, 1, serverText);
        else if (logged)
            log(0, QString(), 0x004, 1, serverText);
        QMessageBox::warning(this, kSaveTitle, failure);
        return;
    }
    // Its elements' uids are the database's now, whatever file the map came from.
    rowsByName = false;
    noteSaved();
    log(1, name, 0x103, 2, QString());
    QMessageBox::information(this, kSaveTitle, QStringLiteral("Карта успешно сохранена"));
}

void MainWindow::on_MAP_Delete_triggered()
{
    quint32 id = 0;
    QString name;
    QString listFailed;
    if (!chooseMap(kDeleteTitle, QStringLiteral("Удалить"), id, name, &listFailed)) {
        if (!listFailed.isEmpty() && eventLogger)
            eventLogger->Write_Event(0, QString(), 0x004, 1, listFailed);
        return;
    }
    const Confirmation confirmation = confirmPassword();
    if (confirmation == Confirmation::Cancelled)
        return;
    if (confirmation == Confirmation::Wrong) {
        if (eventLogger)
            eventLogger->Write_Event(1, name, 0x104, 1, QString());
        QMessageBox::warning(this, kDeleteTitle,
                             QStringLiteral("Введенный пароль не верен. Карта не удалена"));
        return;
    }

    QSqlDatabase db = startup ? startup->connection()->database() : QSqlDatabase();
    static const char *const numbers[] = {"2", "3", "4", "5", "5"};
    QString serverText = QStringLiteral("no connection");
    const char *failed = nullptr;
    if (!db.isOpen() || !db.transaction()) {
        failed = numbers[0];
        serverText = db.lastError().text();
    } else {
        QSqlQuery q(db);
        const int table = deleteMapRows(q, id, serverText);
        if (table >= 0) {
            failed = numbers[table];
        } else if (!db.commit()) {
            failed = numbers[4];
            serverText = db.lastError().text();
        }
    }
    if (failed) {
        db.rollback();
        if (eventLogger)
            eventLogger->Write_Event(0, QString(), 0x004, 1, serverText);
        QMessageBox::warning(this, kDeleteTitle,
                             QStringLiteral("Ошибка соединения с сервером %1. Карта не удалена")
                                 .arg(QString::fromUtf8(failed)));
        return;
    }
    if (eventLogger)
        eventLogger->Write_Event(1, name, 0x104, 2, QString());
    QMessageBox::information(this, kDeleteTitle, QStringLiteral("Карта успешно удалена"));
}
