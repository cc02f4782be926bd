#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "EventTable.h"
#include "HostIdentity.h"
#include "LogArchive.h"
#include "LogCatalogue.h"
#include "LogRowReader.h"
#include "RowDecoding.h"

#include "db/WorkConnection.h"
#include "map/StationAddress.h"
#include "startup/StartupSequence.h"

#include <QCheckBox>
#include <QFile>
#include <QHash>
#include <QHostInfo>
#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>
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
    tableModel->clear();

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
        byElement ? StationAddress::strict(elementFilter) : std::nullopt;
    const bool byTrain = ui->chkEnTrainF->isChecked();
    const quint64 train = byTrain ? quint64(ui->spnNTrain->value()) : 0;
    const qint64 begin = wholeSeconds(ui->dateTimeBegin->dateTime()).toSecsSinceEpoch();
    const qint64 end = wholeSeconds(ui->dateTimeEnd->dateTime()).toSecsSinceEpoch();
    const struct
    {
        uint eventClass;
        bool shown;
    } classes[] = {{0x000, ui->chkSYS->isChecked()},   {0x100, ui->chkMAP->isChecked()},
                   {0x200, ui->chkCFG->isChecked()},   {0x300, ui->chkProto->isChecked()},
                   {0x400, ui->chkRVS->isChecked()},   {0x600, ui->chkUSR->isChecked()},
                   {0x700, ui->chkTrain->isChecked()}};

    // Rows added by hand (the tests' archives) get their dates read here.
    if (rowSeconds.size() != rowDate.size()) {
        rowSeconds.clear();
        for (const QString &date : qAsConst(rowDate))
            appendRowSeconds(date);
    }

    StationNames names;
    // The rows are gathered and shown together: one notice to the view, not one per row.
    tableModel->beginFill();
    for (int i = 0; i < rowUser.size(); ++i) {
        const qint64 stamp = rowSeconds.at(i);
        if (stamp < 0 || stamp < begin || stamp > end)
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
    tableModel->endFill();
    lastStationStatements = names.statements;
}

void MainWindow::appendRowSeconds(const QString &date)
{
    const QDateTime t = QDateTime::fromString(date, QStringLiteral("dd-MM-yyyy HH:mm:ss"));
    rowSeconds << (t.isValid() ? t.toSecsSinceEpoch() : -1);
}

void MainWindow::appendRow(const LogArchive::Row &row, qint64 seconds)
{
    rowUser << row.user;
    rowNumPO << row.numPO;
    rowTypeObj << row.typeObj;
    rowIdObj << row.idObj;
    rowNumEvent << row.numEvent;
    rowValueEvent << row.valueEvent;
    rowDeskribe << row.deskribe;
    rowDate << row.date;
    rowSeconds << seconds;
}

bool MainWindow::runStatement(const QString &sql, const QVariantList &values)
{
    WorkConnection *connection = startup->connection();
    const bool ran = connection->exec(sql, values, WorkConnection::Repeatable);
    query = connection->query();
    dbConn = connection->database();
    return ran;
}

// The period's rows into the row lists, both bounds included to the second.
bool MainWindow::loadPeriod()
{
    clearRows();

    const bool ran = runStatement(
        LogRowReader::select() +
            QStringLiteral(" where (date_time_event>=?) and (date_time_event<=?)"),
        {wholeSeconds(ui->dateTimeBegin->dateTime()), wholeSeconds(ui->dateTimeEnd->dateTime())});
    if (!ran) {
        reportLoadFailure(1, startup->connection()->statementError());
        return false;
    }
    const LogRowReader reader(*query);
    // Logins are few: each row shares the text of its login instead of a copy of its own.
    QHash<QString, QString> logins;
    while (query->next()) {
        QDateTime at;
        LogArchive::Row row = reader.row(*query, &at);
        auto known = logins.constFind(row.user);
        if (known == logins.constEnd())
            known = logins.insert(row.user, row.user);
        row.user = *known;
        appendRow(row, at.isValid() ? at.toSecsSinceEpoch() : -1);
    }
    query->finish();
    return true;
}

// The station name for an object that begins with an address, looked up once per address in a
// pass. After a failed statement (logged and shown once) the pass asks no more.
QString MainWindow::StationNames::nameFor(MainWindow &w, const QString &idObj)
{
    if (idObj.isEmpty() || failed || !w.query || !w.startup)
        return QString();
    const QString head = idObj.section(QLatin1Char('?'), 0, 0).trimmed();
    if (head.isEmpty() || head.split(QLatin1Char('.')).size() < 4)
        return QString();
    const quint32 word = StationAddress::fromText(head);
    const auto known = names.constFind(word);
    if (known != names.constEnd())
        return *known;

    ++statements;
    if (!w.runStatement(QStringLiteral("select namest from station where ip1=?"), {word})) {
        failed = true;
        w.reportLoadFailure(9, w.startup->connection()->statementError());
        return QString();
    }
    QSqlQuery *q = w.query;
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
    const LogCatalogue::Entry entry =
        RowDecoding::decode(prototypes, num_event, value_event, id_obj);
    EventTableModel::Row row;
    row.texts[0] = LogCatalogue::programText(num_po);
    row.texts[1] = userText;
    if (entry.object)
        row.texts[2] = *entry.object;
    if (entry.event)
        row.texts[3] = *entry.event;
    if (entry.value)
        row.texts[4] = *entry.value;
    row.texts[5] = dateText;
    row.texts[6] = deskribe;
    row.colour = QColor(entry.colour);
    tableModel->append(std::move(row));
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
    if (checked && !takeElementFilter())
        return;
    reloadIfStarted();
}

void MainWindow::on_chkEnTrainF_clicked(bool checked)
{
    ui->spnNTrain->setEnabled(checked);
    reloadIfStarted();
}

void MainWindow::on_chkEnRVSF_clicked()
{
    // The slot above has reloaded already: one reload per click is enough.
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
    // Enter and then leaving the field end the same typing once.
    if (checkingElement || (ui->edtIP->text() == elementFilter && !ui->edtIP->isModified()))
        return;
    if (!takeElementFilter())
        return;
    reloadIfStarted();
}

// Four groups of one to three digits, each up to 255, or nothing at all.
bool MainWindow::takeElementFilter()
{
    ui->edtIP->setModified(false);
    const QString typed = ui->edtIP->text().trimmed();
    if (typed.isEmpty() || StationAddress::strict(typed)) {
        elementFilter = typed;
        ui->edtIP->setText(typed);
        return true;
    }
    checkingElement = true;
    ui->edtIP->setText(elementFilter);
    QMessageBox::warning(this, QStringLiteral("Фильтр по элементу радиосети"),
                         QStringLiteral("«%1» не адрес элемента радиосети. Введите четыре числа "
                                        "от 0 до 255 через точку, например 10.1.2.3.")
                             .arg(typed));
    checkingElement = false;
    return false;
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

    tableModel->clear();
    clearRows();
    const LogArchive::Contents contents = LogArchive::read(archiveBytes);
    setWindowTitle(HostIdentity::windowTitle(contents.hostName, contents.interfaceText));
    QDateTime earliest, latest;
    for (const LogArchive::Row &r : contents.rows) {
        const QDateTime t = QDateTime::fromString(r.date, QStringLiteral("dd-MM-yyyy hh:mm:ss"));
        appendRow(r, t.isValid() ? t.toSecsSinceEpoch() : -1);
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
    tableModel->clear();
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
    rowSeconds.clear();
}
