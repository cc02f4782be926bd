#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class GroupProcess;

// The echo scanner as the polling round uses it: echosweep is started with the addresses as its
// arguments (never through a shell), its standard output is read while the window goes on
// working, and every whole line it prints is one answering address. The next round asks
// answered() for each of its stations; an address only counts when a complete line is exactly
// that address, so 10.0.0.1 does not answer for 10.0.0.12.
//
// A round that starts while the previous run is still going does not end that run: the earlier
// run goes on, and what it prints from then on counts for the next round together with the new
// run's answers. A run still going when two later runs have been started is ended then, since
// echosweep finishes within one polling period; so at most two runs are ever alive.
class EchoProbe : public QObject
{
    Q_OBJECT

public:
    explicit EchoProbe(QObject *parent = nullptr);
    ~EchoProbe() override;

    // Forgets the collected answers and starts `program` with one argument per address in
    // `workingDirectory`. An empty list starts nothing and ends every run. Whether the program
    // could be started is not an error: a missing scanner simply answers nothing.
    void start(const QString &program, const QStringList &addresses,
               const QString &workingDirectory);

    // Takes in what the running scanners have printed so far.
    void readOutput();
    // Ends every run; what they printed up to then stays collected.
    void endAll();

    // True while no run is going.
    bool finished() const { return m_runs.isEmpty(); }
    // True when a complete line printed since the last start() is this address.
    bool answered(const QString &address) const;
    // Everything printed since the last start(), as Latin-1 text.
    QString output() const { return m_output; }

signals:
    // A run has ended (by itself, by endAll() or because it could not start).
    void runEnded();

private:
    struct Run
    {
        GroupProcess *process = nullptr;
        QByteArray partial; // the start of a line whose end has not come yet
        int generation = 0;
    };

    void take(Run &run, const QByteArray &bytes);
    void finish(GroupProcess *process, bool kill);
    int indexOf(const GroupProcess *process) const;

    QList<Run> m_runs;
    int m_generation = 0;
    QSet<QString> m_answers;
    QString m_output;
};
