#pragma once

#include <QSqlError>
#include <QString>

// What went wrong with the database server, in the system's own words. The client library and
// the server speak English and name their internals ("Can't connect to server on '127.0.0.1'
// (115)"); a box tells the operator this sentence and keeps their words in its details.
namespace ServerWords {

// A short sentence without a full stop, e.g. "сервер базы данных недоступен".
QString reason(const QSqlError &error);
// The same from the client library's or the server's text alone, where only that was kept.
QString reason(const QString &serverText);

// Whether the server refused a privilege the account lacks: the connection is sound and the
// same statement fails again for this account, however often it is tried.
bool rightRefused(const QSqlError &error);

} // namespace ServerWords
