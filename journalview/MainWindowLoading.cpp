#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "HostIdentity.h"
#include "LogArchive.h"
#include "LogCatalogue.h"
#include "RowDecoding.h"

#include "map/StationAddress.h"
#include "startup/StartupSequence.h"
#include "startup/WorkConnection.h"

#include <QCheckBox>
#include <QFile>
#include <QHostInfo>
#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {
// The period's bounds count to the second, as the statement and the rows' texts have them.
QDateTime wholeSeconds(const QDateTime &t)
{
    return t.addMSecs(-t.time().msec());
}
} // namespace

void MainWindow::reloadIfStarted()
{
    if (startupFinished)
        on_btnApplyFilter_clicked();
}

void MainWindow::on_btnApplyFilter_clicked()
{
    // The update check reopens the connection now and then, which renews its query.
    if (startup)
        query = startup->connection()->query();
    const bool archiveMode = chkLogFileShow->isChecked();
    if (!archiveMode)
        ui->dateTimeEnd->setMaximumDateTime(QDateTime::currentDateTime());
    for (int row = ui->tableEvent->rowCount() - 1; row >= 0; --row)
        ui->tableEvent->removeRow(row);

    // Without a working connection (start-up stopped early) there is nothing to read.
    if (!archiveMode && (!query || !loadPeriod()))
        return;

    // The filter values, read once for the pass.
    const bool byUser = ui->chkEnUsrF->isChecked();
    const QString userLogin = byUser ? nameToLogin.value(ui->comboUser->currentText()) : QString();
    const bool byProgram = ui->chkEnNPO->isChecked();
    const uint program = uint(ui->comboPO->currentIndex());
    const bool byElement = ui->chkEnRVSF->isChecked();
    const std::optional<quint32> element =
        byElement ? StationAddress::strict(ui->edtIP->text()) : std::nullopt;
    const bool byTrain = ui->chkEnTrainF->isChecked();
    const quint64 train = byTrain ? quint64(ui->spnNTrain->value()) : 0;
    const QDateTime begin = wholeSeconds(ui->dateTimeBegin->dateTime());
    const QDateTime end = wholeSeconds(ui->dateTimeEnd->dateTime());
    const struct
    {
        uint eventClass;
        bool shown;
    } classes[] = {{0x000, ui->chkSYS->isChecked()},   {0x100, ui->chkMAP->isChecked()},
                   {0x200, ui->chkCFG->isChecked()},   {0x300, ui->chkProto->isChecked()},
                   {0x400, ui->chkRVS->isChecked()},   {0x600, ui->chkUSR->isChecked()},
                   {0x700, ui->chkTrain->isChecked()}};

    StationNames names;
    for (int i = 0; i < rowUser.size(); ++i) {
        const QDateTime stamp =
            QDateTime::fromString(rowDate.at(i), QStringLiteral("dd-MM-yyyy HH:mm:ss"));
        if (!stamp.isValid() || stamp < begin || stamp > end)
            continue;
        if (byUser && rowUser.at(i) != userLogin)
            continue;
        if (byProgram && rowNumPO.at(i) != program)
            continue;
        const QString &idObj = rowIdObj.at(i);
        const QString head = idObj.section(QLatin1Char('?'), 0, 0);
        // Two texts that are no addresses compare equal.
        if (byElement && StationAddress::strict(head) != element)
            continue;
        if (byTrain) {
            bool ok = false;
            const quint64 number = head.toULongLong(&ok, 10);
            if ((ok ? number : 0) != train)
                continue;
        }
        const uint eventClass = rowNumEvent.at(i) & 0xFF00;
        bool hidden = false;
        for (const auto &c : classes)
            hidden = hidden || (c.eventClass == eventClass && !c.shown);
        if (hidden)
            continue;

        QString objectText = idObj;
        const QString name = names.nameFor(*this, idObj);
        if (!name.isNull())
            objectText = name + QStringLiteral(" - ") + idObj;
        Decode_Log_Event(rowNumPO.at(i), loginToName.value(rowUser.at(i)), rowTypeObj.at(i),
                         objectText, rowNumEvent.at(i), rowValueEvent.at(i), rowDeskribe.at(i),
                         rowDate.at(i));
    }
    lastStationStatements = names.statements;
}

// The period's rows into the row lists, both bounds included to the second.
bool MainWindow::loadPeriod()
{
    clearRows();

    query->setForwardOnly(true); // read once, in order: nothing kept but the row lists
    const bool ran =
        query->prepare(QStringLiteral(
            "select user, num_po, type_obj, id_obj, num_event, value_event, deskribe, "
            "date_time_event from log_work where (date_time_event>=?) and (date_time_event<=?)")) &&
        (query->addBindValue(wholeSeconds(ui->dateTimeBegin->dateTime())),
         query->addBindValue(wholeSeconds(ui->dateTimeEnd->dateTime())), query->exec());
    if (!ran) {
        reportLoadFailure(1, query->lastError().text());
        return false;
    }
    // Columns by name, looked up once: a lookup by name per value rebuilds the record.
    const QSqlRecord columns = query->record();
    const int user = columns.indexOf(QStringLiteral("user"));
    const int numPO = columns.indexOf(QStringLiteral("num_po"));
    const int typeObj = columns.indexOf(QStringLiteral("type_obj"));
    const int idObj = columns.indexOf(QStringLiteral("id_obj"));
    const int numEvent = columns.indexOf(QStringLiteral("num_event"));
    const int valueEvent = columns.indexOf(QStringLiteral("value_event"));
    const int deskribe = columns.indexOf(QStringLiteral("deskribe"));
    const int date = columns.indexOf(QStringLiteral("date_time_event"));
    while (query->next()) {
        rowUser << query->value(user).toString();
        rowNumPO << query->value(numPO).toUInt();
        rowTypeObj << query->value(typeObj).toUInt();
        rowIdObj << query->value(idObj).toString();
        rowNumEvent << query->value(numEvent).toUInt();
        rowValueEvent << query->value(valueEvent).toULongLong();
        rowDeskribe << query->value(deskribe).toString();
        rowDate << query->value(date)
                       .toDateTime()
                       .toString(QStringLiteral("dd-MM-yyyy hh:mm:ss"));
    }
    query->finish();
    return true;
}

// The station name for an object that begins with an address, looked up once per address in a
// pass. After a failed statement (logged and shown once) the pass asks no more.
QString MainWindow::StationNames::nameFor(MainWindow &w, const QString &idObj)
{
    if (idObj.isEmpty() || failed || !w.query)
        return QString();
    const QString head = idObj.section(QLatin1Char('?'), 0, 0).trimmed();
    if (head.isEmpty() || head.split(QLatin1Char('.')).size() < 4)
        return QString();
    const quint32 word = StationAddress::fromText(head);
    const auto known = names.constFind(word);
    if (known != names.constEnd())
        return *known;

    QSqlQuery *q = w.query;
    ++statements;
    const bool ran = q->prepare(QStringLiteral("select namest from station where ip1=?")) &&
                     (q->addBindValue(word), q->exec());
    if (!ran) {
        failed = true;
        w.reportLoadFailure(9, q->lastError().text());
        return QString();
    }
    // A null name: no station there (an empty name is a name).
    QString name;
    if (q->next()) {
        name = q->value(0).toString();
        if (name.isNull())
            name = QLatin1String("");
    }
    q->finish();
    names.insert(word, name);
    return name;
}
// `type_obj` plays no part in any text.
void MainWindow::Decode_Log_Event(uint num_po, const QString &userText, uint,
                                  const QString &id_obj, uint num_event, quint64 value_event,
                                  const QString &deskribe, const QString &dateText)
{
    QTableWidget *table = ui->tableEvent;
    const int row = table->rowCount();
    table->insertRow(row);
    QTableWidgetItem *items[7];
    for (int column = 0; column < 7; ++column) {
        items[column] = new QTableWidgetItem;
        QFont font = items[column]->font();
        font.setWeight(8);
        items[column]->setFont(font);
        table->setItem(row, column, items[column]);
    }
    const LogCatalogue::Entry entry =
        RowDecoding::decode(prototypes, num_event, value_event, id_obj);
    items[0]->setText(LogCatalogue::programText(num_po));
    items[1]->setText(userText);
    if (entry.object)
        items[2]->setText(*entry.object);
    if (entry.event)
        items[3]->setText(*entry.event);
    if (entry.value)
        items[4]->setText(*entry.value);
    for (int column = 0; column < 5; ++column)
        items[column]->setForeground(QColor(entry.colour));
    items[5]->setText(dateText);
    items[6]->setText(deskribe);
}

// ---- The filter slots: the limits always follow, the reload waits for the start-up ----

void MainWindow::on_dateTimeBegin_editingFinished()
{
    ui->dateTimeEnd->setMinimumDateTime(ui->dateTimeBegin->dateTime());
    reloadIfStarted();
}

void MainWindow::on_dateTimeEnd_editingFinished()
{
    ui->dateTimeBegin->setMaximumDateTime(ui->dateTimeEnd->dateTime());
    reloadIfStarted();
}

void MainWindow::on_dateTimeBegin_dateTimeChanged(const QDateTime &value)
{
    ui->dateTimeEnd->setMinimumDateTime(value);
    reloadIfStarted();
}

void MainWindow::on_dateTimeEnd_dateTimeChanged(const QDateTime &value)
{
    ui->dateTimeBegin->setMaximumDateTime(value);
    reloadIfStarted();
}

void MainWindow::on_chkEnUsrF_clicked(bool checked)
{
    ui->comboUser->setEnabled(checked);
    reloadIfStarted();
}

void MainWindow::on_chkEnNPO_clicked(bool checked)
{
    ui->comboPO->setEnabled(checked);
    reloadIfStarted();
}

void MainWindow::on_chkEnRVSF_clicked(bool checked)
{
    ui->edtIP->setEnabled(checked);
    reloadIfStarted();
}

void MainWindow::on_chkEnTrainF_clicked(bool checked)
{
    ui->spnNTrain->setEnabled(checked);
    reloadIfStarted();
}

void MainWindow::on_chkEnRVSF_clicked()
{
    reloadIfStarted();
}

void MainWindow::on_comboUser_currentIndexChanged(int)
{
    reloadIfStarted();
}

void MainWindow::on_comboPO_currentIndexChanged(int)
{
    reloadIfStarted();
}

void MainWindow::on_edtIP_editingFinished()
{
    reloadIfStarted();
}

void MainWindow::on_spnNTrain_valueChanged(int)
{
    reloadIfStarted();
}

void MainWindow::on_chkSYS_clicked()
{
    reloadIfStarted();
}

void MainWindow::on_chkMAP_clicked()
{
    reloadIfStarted();
}

void MainWindow::on_chkCFG_clicked()
{
    reloadIfStarted();
}

void MainWindow::on_chkRVS_clicked()
{
    reloadIfStarted();
}

void MainWindow::on_chkUSR_clicked()
{
    reloadIfStarted();
}

void MainWindow::on_chkProto_clicked()
{
    reloadIfStarted();
}

void MainWindow::on_chkTrain_clicked()
{
    reloadIfStarted();
}

// ---- Archive viewing ----

void MainWindow::En_Dis_Log_File_Show(bool checked)
{
    if (checked)
        openArchive();
    else
        leaveArchive();
}

void MainWindow::openArchive()
{
    if (edtLogFile->text().isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Просмотр файла лога"),
                             QStringLiteral("Не выбран ни один файл"));
        chkLogFileShow->setChecked(false);
        return;
    }
    QFile file(edtLogFile->text());
    if (!file.open(QIODevice::ReadOnly)) {
        // The box stays checked and the window keeps what it shows.
        QMessageBox::warning(this, QStringLiteral("Загрузка данных файла"),
                             QStringLiteral("Ошибка открытия файла"));
        return;
    }
    archiveBytes = file.readAll();
    file.close();

    for (int row = ui->tableEvent->rowCount() - 1; row >= 0; --row)
        ui->tableEvent->removeRow(row);
    clearRows();
    const LogArchive::Contents contents = LogArchive::read(archiveBytes);
    setWindowTitle(HostIdentity::windowTitle(contents.hostName, contents.interfaceText));
    QDateTime earliest, latest;
    for (const LogArchive::Row &r : contents.rows) {
        rowUser << r.user;
        rowNumPO << r.numPO;
        rowTypeObj << r.typeObj;
        rowIdObj << r.idObj;
        rowNumEvent << r.numEvent;
        rowValueEvent << r.valueEvent;
        rowDeskribe << r.deskribe;
        rowDate << r.date;
        const QDateTime t = QDateTime::fromString(r.date, QStringLiteral("dd-MM-yyyy hh:mm:ss"));
        if (!t.isValid())
            continue;
        if (!earliest.isValid() || t < earliest)
            earliest = t;
        if (!latest.isValid() || t > latest)
            latest = t;
    }
    // An archive without a dated row leaves the period as it was.
    if (earliest.isValid()) {
        // Both fields get their limits here; one reload follows, not one per change.
        const QSignalBlocker blockBegin(ui->dateTimeBegin);
        const QSignalBlocker blockEnd(ui->dateTimeEnd);
        ui->dateTimeBegin->setDateTimeRange(earliest, latest);
        ui->dateTimeBegin->setDateTime(earliest);
        ui->dateTimeEnd->setDateTimeRange(earliest, latest);
        ui->dateTimeEnd->setDateTime(latest);
    }
    reloadIfStarted();
}

void MainWindow::leaveArchive()
{
    archiveBytes.clear();
    for (int row = ui->tableEvent->rowCount() - 1; row >= 0; --row)
        ui->tableEvent->removeRow(row);
    setWindowTitle(HostIdentity::windowTitle(
        QHostInfo::localHostName(),
        HostIdentity::interfaceText(HostIdentity::systemInterfaces())));

    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime midnight(now.date(), QTime(0, 0));
    const QSignalBlocker blockBegin(ui->dateTimeBegin);
    const QSignalBlocker blockEnd(ui->dateTimeEnd);
    if (logStart.isValid())
        ui->dateTimeBegin->setMinimumDateTime(logStart);
    else
        ui->dateTimeBegin->clearMinimumDateTime();
    ui->dateTimeBegin->setMaximumDateTime(now);
    ui->dateTimeBegin->setDateTime(midnight);
    ui->dateTimeEnd->setDateTimeRange(midnight, now);
    ui->dateTimeEnd->setDateTime(now);
    if (startupFinished)
        on_btnApplyFilter_clicked();
}

void MainWindow::clearRows()
{
    rowUser.clear();
    rowNumPO.clear();
    rowTypeObj.clear();
    rowIdObj.clear();
    rowNumEvent.clear();
    rowValueEvent.clear();
    rowDeskribe.clear();
    rowDate.clear();
}
