#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>

// The two forms in which the configurator keeps a form's values outside a station: a template's
// blob in rvsprototipeshablon (the value map by widget key) and a settings file (".tpset": the
// station type's name and the values by OID). Both are QDataStream bytes of version Qt_5_15,
// big-endian, without a header, so files and rows written by the Windows suite read unchanged.
//
// The readers hold every count and length against the bytes that remain and accept only the
// value types a form holds; anything else, and bytes left over, make the whole input unreadable:
// a damaged template or file is refused, never applied in part.
namespace TemplateFile {

using ValueMap = QMap<qint64, QVariant>;
using SettingsPair = QPair<QString, QVariant>; // OID text, value

QByteArray encodeMap(const ValueMap &values);
// False when the bytes are not exactly one value map.
bool decodeMap(const QByteArray &bytes, ValueMap *values);

QByteArray encodeSettings(const QString &typeName, const QList<SettingsPair> &pairs);
// The type name at the start of a settings file, and the position after it; false when the
// bytes do not begin with a string.
bool readSettingsName(const QByteArray &bytes, QString *typeName, int *pos);
// The count and the pairs from `pos` to the end; false when they are not exactly that.
bool readSettingsPairs(const QByteArray &bytes, int pos, QList<SettingsPair> *pairs);

// One serialised QVariant at *pos, moved past; false (and *pos unchanged) when its type is none
// a form holds or its data does not fit into what remains.
bool readValue(const QByteArray &bytes, int *pos, QVariant *value);

} // namespace TemplateFile
