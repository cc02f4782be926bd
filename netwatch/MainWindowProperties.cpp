#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "EventCatalogue.h"
#include "PollEvaluation.h"
#include "db/BackgroundRead.h"
#include "db/WorkConnection.h"
#include "map/MyPixmapItem.h"
#include "map/QKrug.h"
#include "map/QRVSMap.h"
#include "startup/StartupSequence.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kCommentPeriodMs = 300000;
constexpr int kCommentMaxLength = 256;

void addLine(QListWidget *list, const QString &text, const QColor &colour = QColor())
{
    auto *item = new QListWidgetItem(text, list);
    if (colour.isValid())
        item->setForeground(QBrush(colour, Qt::SolidPattern));
}

// The texts of the faults a state parameter's last value shows: its value (inverted where the
// parameter reports faults as cleared bits) masked with the parameter's fault bits, against the
// parameter's value texts in ascending key order. Bit-set parameters name every fault bit that
// is set, integer parameters the one value that remains.
QStringList faultTexts(const OIDPrototipe &parameter, qint64 stored)
{
    quint64 value = quint64(stored);
    if (parameter.Get_Flag() == 0)
        value = ~value;
    const quint64 mask = quint64(parameter.Get_Key());
    const quint64 faults = mask & value;
    const quint8 type = parameter.Get_Type();
    const bool bitSet = type == 13 || (type >= 17 && type <= 21);

    QList<qint64> keys;
    parameter.Get_Text_Keys(keys);
    // Keys above the parameter's own hold its further attributes, not value texts.
    std::sort(keys.begin(), keys.end(), [](qint64 a, qint64 b) { return quint64(a) < quint64(b); });
    QStringList texts;
    for (qint64 key : keys) {
        const quint64 k = quint64(key);
        if (k > mask)
            continue;
        if (bitSet ? (faults & k) != 0 : (type == 1 && k == faults))
            texts << parameter.Get_Text(key);
    }
    return texts;
}

} // namespace

void MainWindow::on_lstRVS_itemSelectionChanged()
{
    if (!m_mapOpen)
        return;
    QListWidget *lines = ui->lstRVSProp;
    lines->clear();
    const QList<QListWidgetItem *> selected = ui->lstRVS->selectedItems();
    if (selected.isEmpty())
        return;
    const int index = m_map->Stantion_Index_By_Name(selected.first()->text());
    if (index < 0)
        return;
    const QStantion *station = m_map->Get_Stantion(index);

    addLine(lines, QStringLiteral("Объект: ") + station->Get_Name());
    const StationPrototype *type = prototypeOf(*station);
    if (type)
        addLine(lines, QStringLiteral("Тип:") + type->Get_Name());
    addLine(lines, QStringLiteral("IP: ") + station->Get_IP1_Text());

    const QList<const QKrug *> circles = station->Get_Krug_List();
    if (circles.isEmpty()) {
        addLine(lines, QStringLiteral("К кругам не принадлежит"));
    } else {
        addLine(lines, QStringLiteral("Входит в круги: "));
        for (int k = 0; k < circles.size(); ++k)
            addLine(lines,
                    QString::number(k + 1) + QStringLiteral(") ") + circles.at(k)->Get_Name());
    }

    const quint8 state = station->Get_State();
    if (station->Get_Dis_Monitor() == 1)
        addLine(lines, QStringLiteral("Мониторинг отключен"));
    else if (!chkMonitoring->isChecked())
        addLine(lines, QStringLiteral("Мониторинг включен"));
    else if (state == 1)
        addLine(lines, QStringLiteral("Состояние: ожидание ответа"),
                EventCatalogue::stateColour(1));
    else if (state == 2)
        addLine(lines, QStringLiteral("Состояние: Нет связи"), EventCatalogue::stateColour(2));
    else if (state == 3)
        addLine(lines, QStringLiteral("Состояние: испр."), EventCatalogue::stateColour(3));
    else if (state == 4)
        addLine(lines, QStringLiteral("Состояние: не испр."), EventCatalogue::stateColour(4));

    if (state == 4) {
        addLine(lines, QStringLiteral("----------------"));
        // A station without a loaded type is never polled, so it has no faults to show.
        QVector<OIDPrototipe> polled;
        if (type)
            type->Parameters_Of_Purpose(StationPrototype::PurposeState, polled);
        for (int i = 0; i < polled.size(); ++i) {
            const auto value =
                m_currentValues.constFind(PollEvaluation::valueKey(quint64(i), index));
            if (value == m_currentValues.constEnd())
                continue;
            for (const QString &text : faultTexts(polled.at(i), value.value()))
                addLine(lines, text, EventCatalogue::stateColour(4));
        }
    }

    if (!station->Get_Comments().isEmpty())
        addLine(lines, QStringLiteral("Комментарии: ") + station->Get_Comments());
}

void MainWindow::on_comboRVS_currentIndexChanged(const QString &name)
{
    if (!m_mapOpen)
        return;
    // The list holds the map's stations in map order.
    for (int i = 0; i < ui->lstRVS->count(); ++i) {
        const bool chosen = ui->lstRVS->item(i)->text() == name;
        ui->lstRVS->item(i)->setSelected(chosen);
        MyPixmapItem *picture =
            i < m_map->Stantion_Count() ? m_map->Get_Stantion(i)->Get_Pixmap_Item() : nullptr;
        if (picture)
            picture->setSelected(chosen);
    }
    on_lstRVS_itemSelectionChanged();
}

void MainWindow::Change_Comments()
{
    if (!m_mapOpen)
        return;
    for (int s = 0; s < m_map->Stantion_Count(); ++s) {
        QStantion *station = m_map->Get_Stantion(s);
        if (station->Get_Pixmap_Item() && station->Get_Pixmap_Item()->isSelected()) {
            editComment(station);
            return;
        }
    }
}

// The comment goes into the statement as a bound value, so it reaches the column exactly as
// typed, quotes, backslashes and all.
void MainWindow::editComment(QStantion *station)
{
    auto *dialog = new QDialog(this);
    m_commentDialog = dialog;
    dialog->setWindowTitle(QStringLiteral("Редактирование комментария"));
    auto *rows = new QVBoxLayout(dialog);
    auto *fieldRow = new QHBoxLayout;
    fieldRow->addWidget(new QLabel(QStringLiteral("Комментарий"), dialog));
    auto *field = new QLineEdit(station->Get_Comments(), dialog);
    field->setMinimumWidth(200);
    field->setMaxLength(kCommentMaxLength);
    fieldRow->addWidget(field);
    rows->addLayout(fieldRow);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    auto *enter = new QPushButton(QStringLiteral("Вход"), dialog);
    connect(enter, &QPushButton::clicked, dialog, &QDialog::accept);
    buttonRow->addWidget(enter);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), dialog);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    buttonRow->addWidget(cancel);
    rows->addLayout(buttonRow);

    // Timers, polling and replies go on while the operator types.
    const bool accepted = dialog->exec() == QDialog::Accepted;
    const QString text = field->text();
    m_commentDialog = nullptr;
    delete dialog;
    if (!accepted || !m_startup)
        return;

    // The statement sets the same text however often it runs, so a connection lost under it
    // (the server restarted) is opened again and it runs once more.
    WorkConnection *connection = m_startup->connection();
    if (!connection->exec(QStringLiteral("update station set comments=? where uid=?"),
                          {text, station->Get_Uid()}, WorkConnection::Repeatable)) {
        m_query = connection->query();
        reportCommentFailure(connection->statementError());
        return;
    }
    m_query = connection->query();
    // The connection counts the rows the statement found: none means the station's row is gone
    // (its map was saved anew, or the station removed, since the map was opened here). Nothing
    // was stored, and the operator is told so rather than shown the text as saved.
    const int found = m_query->numRowsAffected();
    m_query->finish();
    if (found < 1) {
        QMessageBox::warning(this, QStringLiteral("Редактирование комментария"),
                             QStringLiteral("Комментарий не сохранён: станции «%1» больше нет в "
                                            "базе данных (карта изменена другой программой). "
                                            "Откройте карту заново.")
                                 .arg(station->Get_Name()));
        reloadComments();
        return;
    }
    station->Set_Comments(text);
    on_lstRVS_itemSelectionChanged();
}

// A failure of the comment statements: logged, and reported in the box of the connection's
// failures, which never holds up the window and of which one at most is open. The reload is
// periodic work: its row is handed to the log without waiting.
void MainWindow::reportCommentFailure(const QString &error, bool periodic)
{
    if (periodic) {
        if (m_logger)
            m_logger->Post_Event(0, QString(), 0x004, 1, error);
    } else {
        logEvent(0, QString(), 0x004, 1, error);
    }
    if (m_startup)
        m_startup->connection()->reportFailure(error);
}

void MainWindow::Update_Comment_Event()
{
    if (m_commentTimer) {
        m_commentTimer->stop();
        m_commentTimer->start(kCommentPeriodMs);
    }
    if (!m_mapOpen || !m_monitoring || m_map->Stantion_Count() == 0)
        return;
    reloadComments();
}

// Read on a connection and thread of their own: the window goes on polling while the server is
// slow, frozen or away. One read at a time; its rows go to the map they were read for.
void MainWindow::reloadComments()
{
    if (!m_mapOpen || !m_startup)
        return;
    if (!m_commentRead) {
        m_commentRead = new BackgroundRead(m_startup->connection(), this);
        connect(m_commentRead, &BackgroundRead::finished, this,
                [this](bool ok, const QVector<QVariantList> &rows, const QString &error) {
                    applyComments(m_commentMap, ok, rows, error);
                });
    }
    if (m_commentRead->isRunning())
        return;
    m_commentMap = m_map->Get_Id();
    m_commentRead->start(QStringLiteral("select uid,comments from station where idrvsmap=?"),
                         {quint32(m_map->Get_Id())});
}

void MainWindow::applyComments(qint32 mapId, bool ok, const QVector<QVariantList> &rows,
                               const QString &error)
{
    if (!ok) {
        reportCommentFailure(error, true);
        return;
    }
    if (!m_mapOpen || !m_map || m_map->Get_Id() != mapId)
        return;
    // The first station of a uid takes its row.
    QHash<qint64, QStantion *> byUid;
    for (int s = m_map->Stantion_Count() - 1; s >= 0; --s)
        byUid.insert(m_map->Get_Stantion(s)->Get_Uid(), m_map->Get_Stantion(s));
    for (const QVariantList &row : rows) {
        QStantion *station = byUid.value(row.value(0).toLongLong());
        if (station)
            station->Set_Comments(row.value(1).toString());
    }
    on_lstRVS_itemSelectionChanged();
}
