#pragma once

#include <QSqlError>
#include <QString>

// What went wrong with the database server, in the system's own words. The client library and
// the server speak English and name their internals ("Can't connect to server on '127.0.0.1'
// (115)"); a box tells the operator this sentence and keeps their words in its details.
namespace ServerWords {

// A short sentence without a full stop, e.g. "сервер базы данных недоступен".
QString reason(const QSqlError &error);
// The same for a statement that failed after waiting `waitedMs` for its answer: a connection
// lost once the whole read time-out had passed was given up by the client, and the statement
// outlived the time-out (a lock, a slow disk, a frozen server): the server did not answer in
// time, which is not a lost connection.
QString reason(const QSqlError &error, qint64 waitedMs);
// The same from the client library's or the server's text alone, where only that was kept.
QString reason(const QString &serverText);

// A server that has not answered a connection or a statement for longer than the caller waits
// to tell it: "сервер базы данных не отвечает".
QString notAnswering();

// Whether the server refused a privilege the account lacks: the connection is sound and the
// same statement fails again for this account, however often it is tried.
bool rightRefused(const QSqlError &error);

} // namespace ServerWords
