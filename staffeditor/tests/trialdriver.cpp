// A user editor's check of rights over and over, for the test that kills it in the middle of
// one: it logs in as the given account on the server of the environment (the private server's
// variables) and tries the grant set of the rights given until it is killed.
//   trialdriver <host> <login> <password> <rights mask>
#include "account/UserAccount.h"
#include "db/AccountStatements.h"
#include "db/WorkConnection.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 5)
        return 2;
    WorkConnection connection(nullptr);
    connection.configure(QString::fromLocal8Bit(argv[1]), QStringLiteral("zelkondb"),
                         QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (!connection.open()) {
        std::fprintf(stderr, "trialdriver: %s\n", qPrintable(connection.lastErrorText()));
        return 1;
    }
    UserAccount rights;
    rights.Set_Rights_Mask(QString::fromLocal8Bit(argv[4]).toUInt());
    std::printf("trying\n");
    std::fflush(stdout);
    for (;;)
        AccountStatements::trial(connection, rights);
}
