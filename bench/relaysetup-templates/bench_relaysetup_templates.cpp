// Lists the repeater templates of one prototype out of 10 000 rows of both programs through
// the row condition, as relaysetup's list dialog does, and the same select through the
// `mariadb` client. Needs the private server of scripts/localdb (ZELKON_DB_PORT,
// ZELKON_DB_ROOT_PASSWORD).
#include "TestDatabase.h"
#include "db/TemplateRows.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QVariant>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestDatabase db(QStringLiteral("benchtpl"));
    QString error;
    if (!db.create(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QSqlDatabase c = db.root();
    QSqlQuery q(c);
    QByteArray packet(TemplateRows::kRepeaterSize, '\x11');
    packet[0] = char(0x80);
    packet[1] = char(0x88);
    QByteArray map;
    {
        QDataStream out(&map, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_15);
        QMap<qint64, QVariant> values;
        for (qint64 key = 0; key < 40; ++key)
            values.insert(0x1000000 + key, QVariant(qulonglong(key)));
        out << values;
    }
    c.transaction();
    q.prepare(QStringLiteral("INSERT INTO rvsprototipeshablon(num_rvsprototipe, date_time, "
                             "description, shablon_data) VALUES (?, '2026-01-01 00:00:00', ?, ?)"));
    constexpr int kRows = 10000;
    for (int i = 0; i < kRows; ++i) {
        // Half repeater packets, half value maps, both under the numbers 7 and 8.
        q.addBindValue(7 + (i / 2) % 2);
        q.addBindValue(QStringLiteral("шаблон %1").arg(i));
        q.addBindValue(i % 2 ? map : packet);
        if (!q.exec()) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            return 1;
        }
    }
    c.commit();

    const QString select = QStringLiteral("select id_shablon,date_time,description from "
                                          "rvsprototipeshablon where num_rvsprototipe=7 and ") +
                           TemplateRows::repeaterCondition();
    constexpr int kRounds = 20;
    QElapsedTimer timer;
    timer.start();
    int listed = 0;
    for (int round = 0; round < kRounds; ++round) {
        q.prepare(QStringLiteral("select id_shablon,date_time,description from "
                                 "rvsprototipeshablon where num_rvsprototipe=? and ") +
                  TemplateRows::repeaterCondition());
        q.addBindValue(7u);
        q.exec();
        listed = 0;
        while (q.next())
            ++listed;
    }
    const double ours = double(timer.nsecsElapsed()) / 1e6 / kRounds;
    std::printf("rows %d, listed %d: the window's select %.2f ms per list\n", kRows, listed, ours);

    QTemporaryFile input;
    input.open();
    for (int round = 0; round < kRounds; ++round)
        input.write((select + QStringLiteral(";\n")).toUtf8());
    input.close();
    timer.restart();
    if (!TestDatabase::runClient({QStringLiteral("--database=") + db.name()}, input.fileName(),
                                 &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("the same select through the mariadb client: %.2f ms per list (one client run, "
                "%d selects)\n",
                double(timer.nsecsElapsed()) / 1e6 / kRounds, kRounds);
    return 0;
}
