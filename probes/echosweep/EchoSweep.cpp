#include "EchoSweep.h"

#include "EchoScanner.h"
#include "account/SettingsWords.h"

#include <QHostAddress>

#include <cstring>

bool EchoSweep::parseAddress(const QString &argument, quint32 *address)
{
    const QStringList parts = argument.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint32 value = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const qulonglong number = part.toULongLong(&ok, 10);
        value = (value << 8) | (ok ? quint32(number & 0xFF) : 0u);
    }
    *address = value;
    return true;
}

bool EchoSweep::readBudget(quint32 *budgetMs)
{
    const auto stored =
        SettingsWords::readRaw(SettingsWords::defaultGroup(), QString::fromLatin1(MonPWord::name));
    if (!stored)
        return false;
    const MonPWord word = MonPWord::decode(*stored);
    quint32 budget = word.echoBudgetMs();
    if (budget < kMinimumBudgetMs) {
        // A period of 0 makes the monitor poll at its default period, so the scan gets that
        // period's budget; a period under 2 s (never written by the settings editor) would
        // leave nothing for the echo to wait, so it gets the smallest budget.
        budget = word.pollPeriod == 0 ? MonPWord().echoBudgetMs() : kMinimumBudgetMs;
    }
    *budgetMs = budget;
    return true;
}

QByteArray EchoSweep::answerLine(quint32 address)
{
    return QHostAddress(address).toString().toLatin1().leftJustified(15, ' ') + '\n';
}

int EchoSweep::run(const QStringList &arguments, FILE *out, FILE *err)
{
    EchoSettings settings;
    if (!readBudget(&settings.budgetMs)) {
        std::fputs("net zelkon", err);
        return -1;
    }
    if (arguments.isEmpty()) {
        std::fputs("net ip", err);
        return -1;
    }
    QVector<quint32> addresses;
    for (const QString &argument : arguments) {
        quint32 address = 0;
        if (parseAddress(argument, &address))
            addresses << address;
    }
    if (addresses.isEmpty()) {
        std::fputs("err ip data. net ip", err);
        return -1;
    }

    EchoScanner scanner(settings);
    const int error = scanner.scan(addresses, [out](quint32 address) {
        // One write per line, flushed at once: netwatch reads the pipe while the scan goes on.
        const QByteArray line = answerLine(address);
        std::fwrite(line.constData(), 1, size_t(line.size()), out);
        std::fflush(out);
    });
    if (error) {
        std::fprintf(err, "Can't open ICMP socket: %s (error %d)\n", std::strerror(error), error);
        return -1;
    }
    return 0;
}
