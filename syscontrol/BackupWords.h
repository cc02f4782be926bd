#pragma once

#include <QString>

// What the backup's two dialogs (making a copy, loading one) say and where they look alike.
namespace BackupWords {

const QString BoxTitle = QStringLiteral("Резервн. копирование");
// The value of the registry's software section that names the database client programs' folder.
const QString MySqlLocation = QStringLiteral("MySQL AB/MySQL Server 5.6/Location");
// The server the copy is dumped from and loaded into, as the administration program names it:
// TCP on this machine.
const QString Host = QStringLiteral("127.0.0.1");

} // namespace BackupWords
