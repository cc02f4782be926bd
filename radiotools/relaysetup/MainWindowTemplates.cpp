#include "MainWindow.h"

#include "RepeaterPacket.h"
#include "account/EventLogger.h"
#include "db/TemplateRows.h"
#include "startup/WorkConnection.h"
#include "widgets/TemplateDialogs.h"

#include <QDateTime>
#include <QDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>

void MainWindow::logDatabaseFailure(const QString &error)
{
    if (m_log)
        m_log->Write_Event(0, QString(), 0x004, 1, error);
}

void MainWindow::on_b_Save_Shablon_clicked()
{
    const QString title = QStringLiteral("Сохранение установок");
    QString text;
    if (!TemplateDialogs::askNote(this, &text))
        return;

    QByteArray packet;
    Encoding_Packet(&packet);
    packet[1] = RepeaterPacket::kKindConfig;

    QSqlQuery *query = m_work ? m_work->query() : nullptr;
    bool saved = false;
    QString error = QStringLiteral("Нет соединения с базой данных");
    if (query) {
        // A statement the server refuses at once fails here, with the server's text.
        const bool prepared = query->prepare(QStringLiteral("insert into rvsprototipeshablon(num_rvsprototipe, "
                                      "date_time, description, shablon_data) value (?, ?, ?, ?)"));
        query->addBindValue(m_prototypeId);
        query->addBindValue(
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        query->addBindValue(text);
        query->addBindValue(packet);
        saved = prepared && query->exec();
        error = query->lastError().text();
    }
    if (!saved) {
        logDatabaseFailure(error);
        QMessageBox::critical(this, title,
                              QStringLiteral("Ошибка сохранения установок. Данные не сохранены"));
        return;
    }
    query->finish();
    if (m_log)
        m_log->Write_Event(1, text, 0x203, 0, QString());
    QMessageBox::information(this, title, QStringLiteral("Данные успешно сохранены"));
}

void MainWindow::on_b_Load_Shablon_clicked()
{
    const QString title = QStringLiteral("Загрузка установок");
    const TemplateDialogs::List list = TemplateDialogs::makeList(this);
    pShablonDialog = list.dialog;
    pShablonTable = list.table;
    connect(list.remove, &QPushButton::clicked, this, &MainWindow::Delete_Selected_Shablon);

    QSqlQuery *query = m_work ? m_work->query() : nullptr;
    bool listed = false;
    QString error = QStringLiteral("Нет соединения с базой данных");
    if (query) {
        // Only this prototype's repeater packets: a station type whose number equals the id
        // keeps its templates out of this list.
        // A statement the server refuses at once fails here, with the server's text.
        const bool prepared = query->prepare(QStringLiteral("select id_shablon,date_time,description from "
                                      "rvsprototipeshablon where num_rvsprototipe=? and ") +
                       TemplateRows::repeaterCondition());
        query->addBindValue(m_prototypeId);
        listed = prepared && query->exec();
        error = query->lastError().text();
    }
    if (!listed) {
        logDatabaseFailure(error);
        QMessageBox::information(this, title, QStringLiteral("Ошибка получения данных с сервера"));
    } else {
        while (query->next())
            TemplateDialogs::addRow(pShablonTable, query->value(0), query->value(1),
                                    query->value(2));
        query->finish();
    }

    const TemplateDialogs::Choice choice = TemplateDialogs::choose(pShablonDialog, pShablonTable);
    const quint32 id = choice.id;
    const QString note = choice.note;
    delete pShablonDialog;
    pShablonDialog = nullptr;
    pShablonTable = nullptr;
    if (!choice.accepted)
        return;
    if (!choice.selected) {
        QMessageBox::information(this, title,
                                 QStringLiteral("Ошибка загрузки не выбран ни один шаблон"));
        return;
    }

    query = m_work ? m_work->query() : nullptr;
    bool ran = false;
    if (query) {
        // A statement the server refuses at once fails here, with the server's text.
        const bool prepared = query->prepare(QStringLiteral("select shablon_data from rvsprototipeshablon where "
                                      "id_shablon=?"));
        query->addBindValue(id);
        ran = prepared && query->exec();
        error = query->lastError().text();
    }
    if (!ran) {
        logDatabaseFailure(error);
        QMessageBox::information(this, title, QStringLiteral("Ошибка в получении данных с сервера"));
        return;
    }
    // A row deleted by another user since the list was read, or bytes that are no repeater
    // packet, load nothing and say so; the window keeps what it shows.
    QByteArray bytes;
    const bool found = query->next();
    if (found)
        bytes = query->value(0).toByteArray();
    query->finish();
    const bool usable = found && TemplateRows::isRepeaterPacket(bytes);
    // Addresses that no repeater can hold are told before anything is changed.
    if (usable && !addressesPossible(bytes, title,
                                     QStringLiteral("Шаблон «") + note +
                                         QStringLiteral("» не загружен")))
        return;
    if (!usable || !Decoding_Packet(&bytes)) {
        QMessageBox::information(this, title, QStringLiteral("Ошибка в получении данных с сервера"));
        return;
    }
    if (m_log)
        m_log->Write_Event(1, note, 0x204, 0, QString());
    QMessageBox::information(this, title, QStringLiteral("Установки успешно загружены"));
}

void MainWindow::Delete_Selected_Shablon()
{
    if (!pShablonTable || !pShablonDialog)
        return;
    const int row = TemplateDialogs::rowToDelete(pShablonDialog, pShablonTable);
    if (row < 0)
        return;
    const quint32 id = TemplateDialogs::idOf(pShablonTable, row);

    QSqlQuery *query = m_work ? m_work->query() : nullptr;
    bool deleted = false;
    QString error = QStringLiteral("Нет соединения с базой данных");
    if (query) {
        // A statement the server refuses at once fails here, with the server's text.
        const bool prepared = query->prepare(QStringLiteral("delete from rvsprototipeshablon where id_shablon=?"));
        query->addBindValue(id);
        deleted = prepared && query->exec();
        error = query->lastError().text();
    }
    if (!deleted) {
        logDatabaseFailure(error);
        QMessageBox::information(this, QStringLiteral("Удаление шаблона"),
                                 QStringLiteral("Ошибка удаления шаблона"));
        return;
    }
    const QString note = pShablonTable->item(row, 2)->text();
    if (pShablonTable->rowCount() == 1) {
        pShablonDialog->reject();
    } else {
        pShablonTable->removeRow(row);
        pShablonTable->clearSelection();
    }
    if (m_log)
        m_log->Write_Event(1, note, 0x205, 0, QString());
}
