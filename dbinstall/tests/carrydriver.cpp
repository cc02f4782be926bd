// A process that carries tables for the tests that kill it: "save" saves every carried table
// of `zelkondb`, "restore" restores those of the run directory not yet back, then removes it.
// One line per table as soon as its file is done ("<table> <result>"), "done" at the end.
//   carrydriver save|restore <database folder> <run directory>
#include "db/DbConnection.h"
#include "db/TableCarry.h"

#include <QCoreApplication>
#include <QSqlError>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 1;
    QSqlDatabase db = DbConnection::open(QStringLiteral("Conn"), QStringLiteral("localhost"),
                                         QStringLiteral("zelkondb"), QStringLiteral("root"),
                                         qEnvironmentVariable("ZELKON_DB_ROOT_PASSWORD"));
    if (!db.isOpen()) {
        std::fprintf(stderr, "carrydriver: %s\n", qPrintable(db.lastError().text()));
        return 1;
    }
    TableCarry carry(QStringLiteral("Conn"), args.at(2), args.at(3));
    carry.setPause(10, nullptr);
    const auto say = [](const QString &line) {
        std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    };
    // Why it gives up, for the test's report.
    const auto fail = [&carry](const char *step) {
        std::fprintf(stderr, "carrydriver: %s: %s\n", step, qPrintable(carry.lastError()));
        return 2;
    };
    if (args.at(1) == QLatin1String("save")) {
        if (!carry.begin())
            return fail("begin");
        for (const QString &t : TableCarry::tables()) {
            const int r = carry.save(t);
            say(t + QLatin1Char(' ') + QString::number(r));
            if (r < 0 && !carry.absent(t))
                return fail("save");
        }
        return carry.setStage(TableCarry::Saved) ? 0 : fail("stage");
    }
    if (!carry.resume() || !carry.setStage(TableCarry::Restoring))
        return fail("resume");
    for (const QString &t : TableCarry::tables()) {
        if (carry.savedCount(t) <= 0 || carry.restored(t))
            continue;
        const int r = carry.restore(t);
        say(t + QLatin1Char(' ') + QString::number(r));
        if (r < 0)
            return fail("restore");
    }
    if (!carry.setStage(TableCarry::Restored) || !carry.finish())
        return fail("finish");
    say(QStringLiteral("done"));
    return 0;
}
