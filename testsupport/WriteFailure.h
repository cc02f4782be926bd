#pragma once

#include <QString>
#include <csignal>
#include <sys/resource.h>

// Writes that fail, for tests of every program that saves files. Tests run as root, so file
// modes stop nobody; these fail for root too.
//
//     {
//         WriteFailure::FileSizeLimit full(100);  // a disk that fills up after 100 bytes
//         ... the program writes a larger file: its write fails partway ...
//     }                                         // writes work again
//
// A file-size limit fails one write of this process. A program that fills a folder with many
// files, renames and flushes them, or a server process that writes there, needs a full disk: the
// test runs itself again with a tiny tmpfs of its own (scripts/smalldisk-run),
//
//     ZELKON_SMALL_DISK_TEST_MAIN(QCoreApplication, TestCarry, 256 * 1024)
//     ... WriteFailure::smallDisk() is the folder; a Ballast fills it at the moment the test wants
namespace WriteFailure {

// While it lives, no file of this process grows beyond `bytes`: a write that would cross the
// limit writes what fits and then fails (EFBIG), as a full disk does. The process itself is not
// signalled. Sockets and pipes are not files and are not limited; other processes (the database
// server) neither.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // False when the limit could not be set (the test should fail then).
    bool isActive() const { return m_active; }

private:
    struct rlimit m_previous;
    void (*m_previousHandler)(int) = SIG_DFL;
    bool m_handlerSet = false;
    bool m_active = false;
};

// A path in `dir` that no file can be opened at, not even by root: below a regular file that this
// creates ("<dir>/not-a-folder/<name>").
QString unopenablePath(const QString &dir, const QString &name);

// True when this process is the command that scripts/smalldisk-run started.
bool insideSmallDisk();

// Unless insideSmallDisk() already, replaces the process by scripts/smalldisk-run, which runs it
// again in a mount namespace of its own with a tmpfs of `bytes` mounted over the folder `at` (an
// existing one), or over a new folder of its own when `at` is empty. Returns only inside. May be
// nested with NetworkNamespace::enter (either order).
void enterSmallDisk(int argc, char **argv, qint64 bytes, const QString &at = QString());

// Inside: the folder the tmpfs is mounted on; empty outside.
QString smallDisk();

// While it lives, a file in `dir` takes all the space of its file system but `leave` bytes
// (rounded down to whole blocks by the file system), so that the next writes there fail with a
// full disk; gone, the space is free again. Meant for the small disk: on a real disk it would
// fill the machine.
class Ballast
{
public:
    Ballast(const QString &dir, qint64 leave);
    ~Ballast();
    Ballast(const Ballast &) = delete;
    Ballast &operator=(const Ballast &) = delete;

    // False when the space could not be taken (the test should fail then).
    bool isActive() const { return m_active; }
    // Frees the space now.
    void release();

private:
    QString m_path;
    bool m_active = false;
};

// While it lives, the folder `dir` is mounted read-only over itself: every write below it fails
// (EROFS), for root too. Needs a mount namespace of its own (inside the small disk), so that no
// other process sees it.
class ReadOnlyMount
{
public:
    explicit ReadOnlyMount(const QString &dir);
    ~ReadOnlyMount();
    ReadOnlyMount(const ReadOnlyMount &) = delete;
    ReadOnlyMount &operator=(const ReadOnlyMount &) = delete;

    bool isActive() const { return m_active; }

private:
    QByteArray m_path;
    bool m_active = false;
};

} // namespace WriteFailure

// A Qt Test main() that first moves onto a small disk of `bytes`, e.g.
//   ZELKON_SMALL_DISK_TEST_MAIN(QCoreApplication, TestCarry, 256 * 1024)
#define ZELKON_SMALL_DISK_TEST_MAIN(Application, TestObject, bytes)                                \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        WriteFailure::enterSmallDisk(argc, argv, (bytes));                                         \
        Application app(argc, argv);                                                               \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
