#pragma once

#include <QSqlError>
#include <QString>

class QWidget;

// A box about the database server that the operator reads in the system's words: the program's
// own lead ("Ошибка соединения с сервером. "), then what happened (ServerWords), then what it
// left behind; the server's and the driver's words, which name internals in English, wait
// behind the box's details button for whoever looks after the server.
//
// The lead speaks of the connection; a right the server refused is no failure of the
// connection, so its box says only that the right is lacking (and what was left behind).
namespace ServerBox {

// `lead` + what happened as a sentence + `after` (a sentence without its full stop, or empty).
QString text(const QString &lead, const QSqlError &error, const QString &after = QString());

// A modal warning over `parent` with that text, `error`'s words in the details, the button Ok.
void warning(QWidget *parent, const QString &title, const QString &lead, const QSqlError &error,
             const QString &after = QString());

// A modal warning over `parent` with `text` as it stands and `details` behind its button.
void warning(QWidget *parent, const QString &title, const QString &text,
             const QString &details);

} // namespace ServerBox
