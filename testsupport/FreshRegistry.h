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

private:
    QTemporaryDir m_dir;
    int m_count = 0;
};
