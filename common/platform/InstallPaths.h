#pragma once

#include <QString>

// Where the installation keeps its files. Programs carry no suffix here: "x.exe" of the
// installation directory is Location + "/x".
namespace InstallPaths {
QString program(const QString &location, const QString &name);
QString file(const QString &location, const QString &relative);
QString helpPage(const QString &location);
} // namespace InstallPaths
