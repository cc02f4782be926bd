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

TemplateDialogs::Store MainWindow::templateStore()
{
    return {this, m_work, TemplateRows::Owner::Repeater, m_prototypeId, m_log.get()};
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
    TemplateDialogs::save(templateStore(), text, packet);
}

void MainWindow::on_b_Load_Shablon_clicked()
{
    const QString title = QStringLiteral("Загрузка установок");
    const TemplateDialogs::Choice choice = TemplateDialogs::chooseStored(
        templateStore(), &pShablonDialog, &pShablonTable, [this] { Delete_Selected_Shablon(); });
    if (!choice.accepted || !choice.selected)
        return;
    const quint32 id = choice.id;
    const QString note = choice.note;

    bool ran = false;
    QString error = TemplateRows::noConnection();
    if (m_work) {
        ran = m_work->exec(QStringLiteral("select shablon_data from rvsprototipeshablon where "
                                          "id_shablon=?"),
                           {id}, WorkConnection::Repeatable);
        error = m_work->statementError();
    }
    if (!ran) {
        TemplateDialogs::logFailure(templateStore(), error);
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
    TemplateDialogs::loaded(templateStore(), title, note);
}

void MainWindow::Delete_Selected_Shablon()
{
    TemplateDialogs::removeChosen(templateStore(), pShablonDialog, pShablonTable);
}
