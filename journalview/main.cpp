#include "JournalviewEntry.h"

#include "startup/ProgramStart.h"

int main(int argc, char *argv[])
{
    // Its guard against a second copy shows a message instead of raising the first: its own.
    ProgramStart start(argc, argv);
    if (start.ended())
        return start.exitCode();
    return JournalviewEntry::run(start.arguments());
}
