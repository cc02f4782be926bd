#pragma once

#include <QColor>
#include <QString>
#include <QVector>

class StationPrototype;

// The monitor's words for an event of the common log: what the events table shows in its
// object, event and value columns, and the colour of the row. The numbers are those of a
// `log_work` row (event class in bits 8-15 of the event number, code in bits 0-7); numbers the
// catalogue does not name get numeric texts, so every event can be shown.
class EventCatalogue
{
public:
    struct Texts
    {
        QString object;
        QString event;
        QString value;
        QColor colour = Qt::black;
    };

    // `types` are the loaded station types: station events name their type in their details,
    // and the value column then tells which of its parameters changed, or which page of it was
    // opened.
    static Texts describe(const QString &id_obj, quint32 num_event, quint64 value_event,
                          const QVector<StationPrototype> &types);

    // The colour of a station state (0 not monitored .. 4 faulty) wherever the monitor colours
    // one: waiting and monitoring switches dark yellow, no link dark magenta, working dark green,
    // faulty red.
    static QColor stateColour(quint8 state);

    // The details of a station event: the items "key=value" after the first "?" of its object
    // text (up to a second "?"), separated by blanks. The last occurrence of a key wins; a key
    // that is absent reads as empty. An item without "=" continues the value before it, so a
    // station type whose name holds blanks keeps its whole name.
    static QString detail(const QString &id_obj, const QString &key);

private:
    static QString parameterText(const QString &id_obj, quint64 state,
                                 const QVector<StationPrototype> &types);
    static QString groupName(const QString &id_obj, quint64 value,
                             const QVector<StationPrototype> &types);
};
