#pragma once

#include "MainWindow.h"
#include "MainWindowTestAccess.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <QTest>

// What the user editor's server tests share.
namespace StaffeditorTests {

// Shows the window logged in from the "command line" and waits until it has its table.
inline void startAs(MainWindow &w, const QString &login, const QString &password)
{
    w.Set_Login(login);
    w.Set_Password(password);
    w.show();
    QTRY_VERIFY(MainWindowTestAccess(w).started());
}

// Whether the server holds an account of that name, asked as root.
inline bool accountExists(const QSqlDatabase &root, const QString &login)
{
    QSqlQuery q(root);
    q.prepare(QStringLiteral("select count(*) from mysql.user where User = ?"));
    q.addBindValue(login);
    return q.exec() && q.next() && q.value(0).toInt() > 0;
}

} // namespace StaffeditorTests
