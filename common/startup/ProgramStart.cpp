#include "startup/ProgramStart.h"

#include "platform/SingleInstance.h"
#include "startup/EndSignals.h"
#include "startup/QtTranslations.h"

#include <QCoreApplication>
#include <QDate>
#include <QSaveFile>
#include <QWidget>

#include <cstdio>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace {

const char *const ProbeVariable = "ZELKON_STARTUP_PROBE";

// Qt reads the machine's locale (QLocale::system(): the sizes and dates of the file dialogs)
// from the environment once, at its first use. It is read here, while LC_ALL names Russian, and
// the environment is put back at once: the C library's locale (which the application object
// sets from the environment), the locale codec and the environment of every program this one
// starts stay the machine's. Qt's locale data are its own, so no system locale need be
// installed for this.
void readSystemLocaleAsRussian()
{
    const bool had = qEnvironmentVariableIsSet("LC_ALL");
    const QByteArray before = qgetenv("LC_ALL");
    qputenv("LC_ALL", "ru_RU.UTF-8");
    QLocale::system();
    if (had)
        qputenv("LC_ALL", before);
    else
        qunsetenv("LC_ALL");
}

bool writeProbe(const QString &path)
{
    QSaveFile file(path);
    const QByteArray text = ProgramStart::report().join(QLatin1Char('\n')).toUtf8() + '\n';
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        return true;
    std::fprintf(stderr, "%s: cannot write the start-up probe %s: %s\n",
                 qPrintable(QCoreApplication::applicationName()), qPrintable(path),
                 qPrintable(file.errorString()));
    return false;
}

// A program of the suite may hold a password (its command line, the login dialog): a crash
// leaves no core with it in the working folder or anywhere else.
void noCoreDumps()
{
    const rlimit none = {0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

bool coreDumpsOff()
{
    rlimit limit = {};
    return ::getrlimit(RLIMIT_CORE, &limit) == 0 && limit.rlim_cur == 0 && limit.rlim_max == 0 &&
           ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
}

} // namespace

ProgramStart::BeforeApplication::BeforeApplication(const Options &options)
{
    noCoreDumps();
    if (options.at96Dpi)
        QApplication::setAttribute(Qt::AA_Use96Dpi);
    readSystemLocaleAsRussian();
    QLocale::setDefault(displayLocale());
}

ProgramStart::ProgramStart(int &argc, char **argv) : ProgramStart(argc, argv, Options()) {}

ProgramStart::ProgramStart(int &argc, char **argv, const Options &options)
    : m_before(options), m_argc(argc), m_argv(argv), m_application(argc, argv)
{
    // From here on a logout, a shutdown or a kill ends the program as its window's close does.
    EndSignals::install();
    QtTranslations::install();
    if (!options.style.isEmpty())
        QApplication::setStyle(options.style);

    if (qEnvironmentVariableIsSet(ProbeVariable)) {
        m_ended = true;
        m_exitCode = writeProbe(qEnvironmentVariable(ProbeVariable)) ? 0 : 1;
        return;
    }
    if (!options.oneCopy.isEmpty()) {
        const QString keys = QStringLiteral("Zelkon/") + options.oneCopy;
        m_guard = std::make_unique<SingleInstance>(keys + QStringLiteral("/RunSharedMemory"),
                                                   keys + QStringLiteral("/RunSemaphore"));
        if (!m_guard->tryBecomeFirst()) {
            m_guard->askFirstToRaise();
            m_ended = true;
            m_exitCode = -1;
        }
    }
}

// The program's own end is over. After an end signal the program ends here (EndSignals), its
// one-copy files removed; else the guard goes before the application object it lives in.
ProgramStart::~ProgramStart()
{
    EndSignals::endIfSignalled();
}

QString ProgramStart::argument(int i) const
{
    return i >= 0 && i < m_argc ? QString::fromUtf8(m_argv[i]) : QString();
}

QStringList ProgramStart::arguments() const
{
    QStringList all;
    for (int i = 0; i < m_argc; ++i)
        all << argument(i);
    return all;
}

int ProgramStart::exec(QWidget &window)
{
    if (m_guard)
        QObject::connect(m_guard.get(), &SingleInstance::raiseRequested, &window,
                         [&window] { SingleInstance::raiseWindow(&window); });
    window.show();
    return m_application.exec();
}

QLocale ProgramStart::displayLocale()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

QStringList ProgramStart::report()
{
    const auto qtText = [](const char *text) {
        return QCoreApplication::translate("QPlatformTheme", text).remove(QLatin1Char('&'));
    };
    const QLocale system = QLocale::system();
    return {
        QStringLiteral("program: ") + QCoreApplication::applicationName(),
        QStringLiteral("Qt's texts: ") + qtText("&Yes") + QLatin1Char('|') + qtText("&No") +
            QLatin1Char('|') + qtText("Cancel"),
        QStringLiteral("display locale: ") + QLocale().name(),
        QStringLiteral("date field: ") +
            QLocale().toString(QDate(2026, 12, 15), QLocale::ShortFormat),
        QStringLiteral("file sizes: ") + system.formattedDataSize(97) + QStringLiteral(", ") +
            system.formattedDataSize(191170),
        QStringLiteral("ended as closed by: ") + EndSignals::handled().join(QLatin1Char(' ')),
        QStringLiteral("core dumps: ") + (coreDumpsOff() ? QStringLiteral("none")
                                                         : QStringLiteral("possible")),
    };
}
