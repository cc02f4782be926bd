#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

class QIODevice;

// The content of a ".vault" file: one QDataStream of version 16, these fields in this order,
// nothing before, between or after them. The database dump follows only when bit 0 of
// ContentFlags is set, the program files only when bit 1 is.
struct BackupFile
{
    enum Flag : qint32 {
        HasDatabase = 1,
        HasPrograms = 2,
    };
    static constexpr int StreamVersion = 16;

    QDateTime CreatedAt;
    QString Comment;
    QMap<QString, QString> RegistryValues;
    qint32 ContentFlags = 0;
    QByteArray DatabaseDump;
    QMap<QString, QByteArray> ProgramFiles;

    // Writes the fields the flags announce. Returns -1 when every field reached the device,
    // else the number of the step whose field could not be written (0 CreatedAt ... 3
    // ContentFlags, 4 DatabaseDump, 5 ProgramFiles); writing stops there.
    int write(QIODevice *device) const;

    // Reads the first four fields only (headerOnly), or every field the flags announce. Every
    // count and length is held against the bytes that remain before anything is allocated, and
    // the stream's status is checked after each field: false for a file that ends early or
    // holds anything the format does not allow, and then *this is not to be used.
    bool read(QIODevice *device, bool headerOnly = false);

    // True when the dump's last line is mysqldump's trailer, which it writes only after
    // everything else.
    static bool dumpComplete(const QByteArray &dump);
    // What the operator is told about a dump without it.
    static QString dumpIncompleteText();
};
