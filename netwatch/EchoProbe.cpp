#include "EchoProbe.h"

#include "platform/ProcessRunner.h"

namespace {
// A killed scanner has gone within moments; this only bounds a wait that cannot hang.
constexpr int kKillWaitMs = 2000;
} // namespace

EchoProbe::EchoProbe(QObject *parent) : QObject(parent) {}

EchoProbe::~EchoProbe()
{
    for (const Run &run : qAsConst(m_runs)) {
        run.process->disconnect(this);
        if (run.process->state() != QProcess::NotRunning) {
            run.process->killGroup();
            run.process->waitForFinished(kKillWaitMs);
        }
    }
}

void EchoProbe::start(const QString &program, const QStringList &addresses,
                      const QString &workingDirectory)
{
    m_answers.clear();
    m_output.clear();
    if (addresses.isEmpty()) {
        endAll();
        return;
    }

    ++m_generation;
    // Runs started two rounds ago or earlier should long have ended.
    const QList<Run> runs = m_runs;
    for (const Run &run : runs) {
        if (run.generation <= m_generation - 2)
            finish(run.process, true);
    }

    auto *process = new GroupProcess(this);
    process->setProgram(program);
    process->setArguments(addresses);
    process->setWorkingDirectory(workingDirectory);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    Run run;
    run.process = process;
    run.generation = m_generation;
    m_runs.append(run);

    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        const int i = indexOf(process);
        if (i >= 0)
            take(m_runs[i], process->readAllStandardOutput());
    });
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, process] { finish(process, false); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            finish(process, false);
    });
    process->start(QIODevice::ReadOnly);
}

void EchoProbe::readOutput()
{
    for (Run &run : m_runs)
        take(run, run.process->readAllStandardOutput());
}

void EchoProbe::endAll()
{
    const QList<Run> runs = m_runs;
    for (const Run &run : runs)
        finish(run.process, true);
}

bool EchoProbe::answered(const QString &address) const
{
    return m_answers.contains(address);
}

// Whole lines only: the start of a line stays with its run until the line end comes. A zero byte
// ends a line as well, so nothing after it is lost.
void EchoProbe::take(Run &run, const QByteArray &bytes)
{
    for (const char c : bytes) {
        if (c != '\n' && c != '\0') {
            run.partial.append(c);
            continue;
        }
        const QString line = QString::fromLatin1(run.partial).trimmed();
        m_output += QString::fromLatin1(run.partial) + QLatin1Char('\n');
        run.partial.clear();
        if (!line.isEmpty())
            m_answers.insert(line);
    }
}

void EchoProbe::finish(GroupProcess *process, bool kill)
{
    const int i = indexOf(process);
    if (i < 0)
        return;
    process->disconnect(this);
    bool killed = false;
    if (process->state() != QProcess::NotRunning) {
        take(m_runs[i], process->readAllStandardOutput());
        if (kill) {
            process->killGroup();
            process->waitForFinished(kKillWaitMs);
            killed = true;
        }
    }
    Run run = m_runs.takeAt(i);
    take(run, process->readAllStandardOutput());
    // The last line of a run that ended by itself without a line end still counts; a killed run
    // may have been cut off in the middle of an address.
    if (!killed && !run.partial.isEmpty())
        take(run, QByteArray(1, '\n'));
    process->deleteLater();
    emit runEnded();
}

int EchoProbe::indexOf(const GroupProcess *process) const
{
    for (int i = 0; i < m_runs.size(); ++i) {
        if (m_runs.at(i).process == process)
            return i;
    }
    return -1;
}
