// controller: a stand-in for the tool that controls the trap service. It knows four command
// lines:
//     controller -i trapcourier     make trapcourier the service courierd (installed)
//     controller courierd -s        start the service (it must be installed)
//     controller courierd -t        stop it
//     controller courierd -u        remove it (stopped and no longer installed)
// Each call appends its arguments, joined by blanks, as one line to "controller.log" in the
// folder it was called from (the folder of argv[0], so a link to it in an installation folder
// keeps its log and state there). The service's state is kept beside it in "controller.state":
// two lines, "installed=0|1" and "running=0|1".
// It exits 0, or 2 with one line on stderr for a command it does not know (the state stays
// then). The log holds every call, known or not.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

namespace {
struct State
{
    bool installed = false;
    bool running = false;
};

State readState(const QString &path)
{
    State s;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return s;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line == "installed=1")
            s.installed = true;
        else if (line == "running=1")
            s.running = true;
    }
    return s;
}

bool writeState(const QString &path, const State &s)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = QByteArray("installed=") + (s.installed ? "1" : "0") +
                            "\nrunning=" + (s.running ? "1" : "0") + "\n";
    return file.write(text) == text.size() && file.commit();
}

int fail(const QByteArray &line)
{
    std::fprintf(stderr, "controller: %s\n", line.constData());
    return 2;
}
} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QDir dir = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteDir();

    QFile log(dir.filePath(QStringLiteral("controller.log")));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append) ||
        log.write(args.join(QLatin1Char(' ')).toLocal8Bit() + '\n') < 0 || !log.flush())
        return fail("cannot write " + QFile::encodeName(log.fileName()));
    log.close();

    const QString statePath = dir.filePath(QStringLiteral("controller.state"));
    State state = readState(statePath);
    if (args == QStringList{QStringLiteral("-i"), QStringLiteral("trapcourier")}) {
        state.installed = true;
    } else if (args.size() == 2 && args.at(0) == QLatin1String("courierd")) {
        const QString command = args.at(1);
        if (command == QLatin1String("-s")) {
            state.running = true;
        } else if (command == QLatin1String("-t")) {
            state.running = false;
        } else if (command == QLatin1String("-u")) {
            state = State();
        } else {
            return fail("unknown command: " + args.join(QLatin1Char(' ')).toLocal8Bit());
        }
    } else {
        return fail("unknown command: " + args.join(QLatin1Char(' ')).toLocal8Bit());
    }
    if (!writeState(statePath, state))
        return fail("cannot write " + QFile::encodeName(statePath));
    return 0;
}
