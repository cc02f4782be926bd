#include "MainWindow.h"

#include "RepeaterPacket.h"
#include "eventlog/EventLogger.h"
#include "db/TemplateRows.h"
#include "db/WorkConnection.h"
#include "widgets/TemplateDialogs.h"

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
    if (!addressesHold(m_config, title,
                       QStringLiteral("Шаблон не сохранён: в нём невозможные адреса")))
        return;
    QString text;
    if (!TemplateDialogs::askNote(this, &text))
        return;

    QByteArray packet;
    Encoding_Packet(&packet);
    packet[1] = RepeaterPacket::kKindConfig;

    QString error;
    if (!TemplateRows::insert(m_work, m_prototypeId, text, packet, &error)) {
        logDatabaseFailure(error);
        QMessageBox::critical(this, title,
                              QStringLiteral("Ошибка сохранения установок. Данные не сохранены"));
        return;
    }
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

    bool listed = false;
    QString error = TemplateRows::noConnection();
    if (m_work) {
        // Only this prototype's repeater packets: a station type whose number equals the id
        // keeps its templates out of this list.
        listed = m_work->exec(QStringLiteral("select id_shablon,date_time,description from "
                                             "rvsprototipeshablon where num_rvsprototipe=? and ") +
                                  TemplateRows::repeaterCondition(),
                              {m_prototypeId}, WorkConnection::Repeatable);
        error = m_work->statementError();
    }
    if (!listed) {
        logDatabaseFailure(error);
        QMessageBox::information(this, title, QStringLiteral("Ошибка получения данных с сервера"));
    } else {
        QSqlQuery *const query = m_work->query();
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

    bool ran = false;
    if (m_work) {
        ran = m_work->exec(QStringLiteral("select shablon_data from rvsprototipeshablon where "
                                          "id_shablon=?"),
                           {id}, WorkConnection::Repeatable);
        error = m_work->statementError();
    }
    if (!ran) {
        logDatabaseFailure(error);
        QMessageBox::information(this, title, QStringLiteral("Ошибка в получении данных с сервера"));
        return;
    }
    // A row deleted by another user since the list was read, or bytes that are no repeater
    // packet, load nothing and say so; the window keeps what it shows.
    QByteArray bytes;
    QSqlQuery *const query = m_work->query();
    const bool found = query->next();
    if (found)
        bytes = query->value(0).toByteArray();
    query->finish();
    const bool usable = found && TemplateRows::isRepeaterPacket(bytes);
    // Addresses that no repeater can hold are told before anything is changed.
    if (usable && !packetAddressesHold(bytes, title,
                                     QStringLiteral("Шаблон «") + note +
                                         QStringLiteral("» не загружен: в нём невозможные адреса")))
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

    QString error;
    const bool deleted =
        TemplateRows::remove(m_work, id, TemplateRows::Owner::Repeater, &error);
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
