#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The About box of the suite's programs: a text of lines that ends in the build text and the
// version text, shown by QMessageBox::about with the title " ".
namespace AboutBox {

// The lines joined by line feeds, followed by "Версия сборки: <build>" and "Версия ПО: <version>".
QString text(const QStringList &lines, const QString &build, const QString &version);

// The heading lines of the monitor's form: an empty line, " ", the title in double quotes with a
// blank, " ", the description with a blank, " " and an empty line.
QStringList titledLines(const QString &title, const QString &description);

void show(QWidget *parent, const QStringList &lines, const QString &build, const QString &version);

// The build text of an installation: "S " (the server machine, whose server address is
// "localhost") or "C " followed by the group's `Build`, or "-" when the group holds no `Build`.
QString buildText(const QString &group, const QString &server);

} // namespace AboutBox
