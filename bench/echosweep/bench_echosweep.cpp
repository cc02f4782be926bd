// Probes the same list of loopback addresses with echosweep and with fping and prints the wall
// time of each (the median of a few runs) and how many addresses answered.
//
//   bench_echosweep [count] [runs]      (root, or ICMP datagram sockets allowed)

#include "BuildPaths.h"
#include "account/SettingsWords.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

struct Figure
{
    qint64 medianMs = -1;
    int answered = 0;
    QString failure;
};

Figure measure(const QString &program, const QStringList &arguments, const QByteArray &input,
               const QProcessEnvironment &environment, int runs)
{
    Figure f;
    std::vector<qint64> times;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        p.start(program, arguments);
        if (!p.waitForStarted()) {
            f.failure = QStringLiteral("cannot start %1").arg(program);
            return f;
        }
        if (!input.isEmpty())
            p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            f.failure = QStringLiteral("no end within 120 s");
            return f;
        }
        times.push_back(clock.elapsed());
        f.answered = p.readAllStandardOutput().count('\n');
        if (p.exitCode() != 0 && f.answered == 0) {
            f.failure = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
            return f;
        }
    }
    std::sort(times.begin(), times.end());
    f.medianMs = times[times.size() / 2];
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? qBound(1, args.at(1).toInt(), 60000) : 1000;
    const int runs = args.size() > 2 ? qBound(1, args.at(2).toInt(), 50) : 3;
    QTextStream out(stdout);

    QStringList addresses;
    for (int i = 0; i < count; ++i)
        addresses << QStringLiteral("127.1.%1.%2").arg(i / 250).arg(i % 250 + 1);

    // echosweep reads its budget from the registry: the monitor's default settings.
    QTemporaryDir dir;
    const QString registry = dir.filePath(QStringLiteral("registry.ini"));
    qputenv("ZELKON_REGISTRY", registry.toLocal8Bit());
    SettingsWords::writeRaw(SettingsWords::defaultGroup(), QLatin1String(MonPWord::name),
                            MonPWord().encode());
    if (!SettingsWords::readRaw(SettingsWords::defaultGroup(), QLatin1String(MonPWord::name))) {
        out << "bench_echosweep: cannot write " << registry << '\n';
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZELKON_REGISTRY"), registry);

    out << "echosweep beside fping: " << count << " loopback addresses, median of " << runs
        << " runs\n";
    const auto print = [&out, count](const QString &name, const Figure &f) {
        out << "  " << name.leftJustified(28);
        if (!f.failure.isEmpty())
            out << "failed: " << f.failure << '\n';
        else
            out << QString::number(f.medianMs).rightJustified(7) << " ms   " << f.answered << " of "
                << count << " answered\n";
        out.flush();
    };
    print(QStringLiteral("echosweep"),
          measure(BuildPaths::built(QStringLiteral(ECHOSWEEP)), addresses, {}, env, runs));

    const QString fping = QStandardPaths::findExecutable(QStringLiteral("fping"));
    if (fping.isEmpty()) {
        out << "  fping is not installed (package fping)\n";
        return 0;
    }
    const QByteArray list = addresses.join(QLatin1Char('\n')).toLatin1() + '\n';
    print(QStringLiteral("fping -a (10 ms apart)"),
          measure(fping, {QStringLiteral("-a")}, list, env, runs));
    print(QStringLiteral("fping -a -i 0 (no pause)"),
          measure(fping, {QStringLiteral("-a"), QStringLiteral("-i"), QStringLiteral("0")}, list,
                  env, runs));
    return 0;
}
