#include "JournalviewEntry.h"

#include "startup/QtTranslations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QtTranslations::install();
    // Qt has taken its own options out of argv by now; the rest is UTF-8.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromUtf8(argv[i]);
    return JournalviewEntry::run(arguments);
}
