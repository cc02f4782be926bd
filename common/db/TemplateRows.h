#pragma once

#include <QByteArray>
#include <QString>

class WorkConnection;

// rvsprototipeshablon is shared by two programs: stationsetup stores a station type's value
// map (a QDataStream blob) under the type's number, relaysetup stores the repeater's 52-byte
// configuration packet under the id of its prototype. A type number may equal that id, so
// the number alone does not tell whose a row is; the blob does. A value map begins with its
// 32-bit big-endian entry count, which never reaches 0x8088xxxx, so no map is taken for a
// packet. Each program lists, loads and deletes only its own rows through these conditions,
// and both store and delete them through the one insert and delete below.
namespace TemplateRows {

constexpr int kRepeaterSize = 52;

// Whose rows: relaysetup's repeater packets, or stationsetup's value maps.
enum class Owner { Repeater, Station };

// True when the bytes are a repeater template: exactly kRepeaterSize bytes starting
// 0x80 0x88.
bool isRepeaterPacket(const QByteArray &data);

// SQL conditions on the column shablon_data (no bound values; append with " and "). The
// two are complementary: every row, an empty or NULL blob included, meets exactly one.
QString repeaterCondition();
QString otherCondition();
QString condition(Owner owner);

// The words of a template operation that found no working connection.
QString noConnection();

// Stores one template under `number`, stamped with the local time of now. Run twice, the
// insert would store it twice: a connection the server dropped meanwhile (a restart while the
// operator typed the note) is opened again first, so that it runs once. False with the
// server's words in *error; `connection` may be null (no connection).
bool insert(WorkConnection *connection, quint32 number, const QString &note,
            const QByteArray &data, QString *error);

// Deletes the template of that id when it is `owner`'s; a row of the other program stays.
// False with the server's words in *error.
bool remove(WorkConnection *connection, quint32 id, Owner owner, QString *error);

} // namespace TemplateRows
