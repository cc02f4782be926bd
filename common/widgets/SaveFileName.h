#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The file a save writes: the name the operator chose, with the file type's extension (".kkp",
// ".ps_kal", ...) added when the name holds none, so that the program's own Open dialog, which
// lists only that extension, finds the file again. Trailing dots are dropped first ("cons1."
// becomes "cons1.ps_kal"); a name with nothing before its extension (".kkp", ".", a hidden
// name the Open dialog never lists) is no file name.
namespace SaveFileName {

// The path to write, or an empty text when the chosen name is refused. A name that holds any of
// the file type's extensions keeps it (case-sensitive, anywhere in the name, so
// "conf.CT840D72.bak" stays as typed); otherwise the first one is added. Only the last part of
// the path is looked at; the folder stays as chosen.
QString withSuffix(const QString &chosen, const QStringList &suffixes);

// withSuffix for a save dialog's answer: a refused name gets a box saying so, and a file that
// the added extension names is replaced only when the operator agrees (the dialog asked about
// the name as typed, not about this one). Empty: nothing is to be written.
QString confirm(QWidget *parent, const QString &chosen, const QStringList &suffixes,
                const QString &title);

} // namespace SaveFileName
