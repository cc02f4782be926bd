#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// One entry of a station history record, kept under a byte code. A missing entry reads as the
// default value: flag 0, two empty texts, no values.
struct StationHistoryEntry
{
    quint8 flag = 0;
    QString text1;
    QString text2;
    QMap<int, QByteArray> values;
};
