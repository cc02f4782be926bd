#pragma once

#include <QString>
#include <QTemporaryDir>

// Gives a test an empty registry of its own: each next() points $ZELKON_REGISTRY at a new file
// in a temporary folder that goes with the object.
class FreshRegistry
{
public:
    // Returns the new file's path (the file itself does not exist yet).
    QString next();
    // A new registry holding `ini` (an INI text standing for HKLM\SOFTWARE); false when it could
    // not be written.
    bool write(const QString &ini);

private:
    QTemporaryDir m_dir;
    int m_count = 0;
};

// A working directory of the test's own: enter() makes a folder of that name in a temporary
// folder of the object's and makes it the process's current directory; leave() and the
// destructor go back to the directory the object was made in (the folder goes after that).
class WorkFolder
{
public:
    WorkFolder();
    ~WorkFolder();
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    bool enter(const QString &name);
    void leave();
    // A path below the temporary folder.
    QString path(const QString &name) const;

private:
    QString m_start;
    QTemporaryDir m_dir;
};
