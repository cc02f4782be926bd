#include "startup/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace QtTranslations {

namespace {
const char *const InstalledName = "zelkonQtTranslations";
} // namespace

bool install()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    if (app->findChild<QTranslator *>(QLatin1String(InstalledName), Qt::FindDirectChildrenOnly))
        return true;

    // "qt_ru" gathers the catalogues of the Qt modules (base, multimedia, …) and loads them
    // with it. The language is fixed, not the machine's: the suite speaks Russian everywhere.
    const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(app);
    translator->setObjectName(QLatin1String(InstalledName));
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qt"),
                          QStringLiteral("_"), folder)) {
        delete translator;
        qWarning("Qt's Russian translations (qt_ru.qm) are not in %s: Qt's own texts stay "
                 "English (the package qttranslations5-l10n brings them)",
                 qPrintable(folder));
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace QtTranslations
