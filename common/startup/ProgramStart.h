#pragma once

#include <QApplication>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;
class SingleInstance;

// The start of every GUI program of the suite, made once in main() before anything of the
// program's own: the application object, the end of the program on SIGTERM, SIGHUP and SIGINT
// as by its window's close (EndSignals), Qt's own texts in Russian (QtTranslations), the
// Russian locale for what Qt formats on screen (date fields, the sizes and dates of the file
// dialogs), and, for a program that keeps to one copy per machine, the single-instance guard.
//
//     int main(int argc, char *argv[])
//     {
//         ProgramStart start(argc, argv, ProgramStart::oneCopyOf(QStringLiteral("chartmaker")));
//         if (start.ended())
//             return start.exitCode();
//         MainWindow window;
//         start.passLogin(window, ProgramStart::LoginAlone);
//         return start.exec(window);
//     }
//
// The display locale changes no text the suite stores, sends or parses: those are written with
// QString::number, QTextStream (C locale) and date patterns of digits only, and the process's
// environment and C library locale stay the machine's.
//
// With ZELKON_STARTUP_PROBE naming a file, the program writes report() there and ends before
// any window or database work: so the tests see that each program's executable starts here.
class ProgramStart
{
public:
    struct Options
    {
        // The program's name in the single-instance keys "Zelkon/<name>/RunSharedMemory" and
        // "Zelkon/<name>/RunSemaphore" (they name the product, not the installation group);
        // empty: any number of copies may run.
        QString oneCopy;
        // Fonts at 96 dpi whatever the screen says, for forms drawn in pixels.
        bool at96Dpi = false;
        // A Qt style by name ("windows") instead of the desktop's.
        QString style;
    };
    // The options of a program that keeps to one copy per machine.
    static Options oneCopyOf(const QString &program)
    {
        Options options;
        options.oneCopy = program;
        return options;
    }

    ProgramStart(int &argc, char **argv);
    ProgramStart(int &argc, char **argv, const Options &options);
    ~ProgramStart();
    ProgramStart(const ProgramStart &) = delete;
    ProgramStart &operator=(const ProgramStart &) = delete;

    // True when main() is to end at once with exitCode(): the start-up probe was answered
    // (0, or 1 when its file could not be written), or another copy of a one-copy program
    // runs and was asked to bring its window forward (-1).
    bool ended() const { return m_ended; }
    int exitCode() const { return m_exitCode; }

    QApplication &application() { return m_application; }

    // The command line after Qt took its own options out, decoded as UTF-8 as every program of
    // the suite writes it; the program itself is argument 0. Empty past the last one.
    int argumentCount() const { return m_argc; }
    QString argument(int i) const;
    QStringList arguments() const;

    // How a program takes its login and password from arguments 1 and 2: a login alone (with
    // an empty password), or only both together (else the login dialog asks).
    enum LoginRule { LoginAlone, LoginWithPassword };
    template <typename Window> void passLogin(Window &window, LoginRule rule) const
    {
        const int given = m_argc - 1;
        if (given >= 2 || (given == 1 && rule == LoginAlone)) {
            window.Set_Login(argument(1));
            window.Set_Password(argument(2));
        }
    }

    // Shows the window and runs the event loop; a later copy of a one-copy program brings the
    // window forward.
    int exec(QWidget &window);

    // The locale of what Qt formats on screen.
    static QLocale displayLocale();
    // What the start-up set up, one "name: value" line each, as the probe writes it.
    static QStringList report();

private:
    // Made before the application object: what Qt reads only while none exists.
    struct BeforeApplication
    {
        explicit BeforeApplication(const Options &options);
    };

    BeforeApplication m_before;
    int &m_argc;
    char **m_argv;
    QApplication m_application;
    std::unique_ptr<SingleInstance> m_guard;
    bool m_ended = false;
    int m_exitCode = 0;
};
