#pragma once

#include <QByteArray>
#include <QHash>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

class QRVSMap;
class QSqlQuery;
class QStantion;

namespace MapSave {

// After the database gave `saved` its new uid (already set) in place of `oldUid`: the map's link
// ends follow it. Link ends are 32-bit and compare as signed values widened to 64 bits. When
// another, not yet saved element holds the new uid and links use it, that element and its link
// ends move to the first of new + 100, new + 200, ... that no link uses. A uid handed back
// unchanged leaves every link as it is.
void rekeyLinks(QRVSMap &map, const QStantion &saved, qint64 oldUid);

// Everything a save stores of the open map, as one digest: the map's values, its live circles
// and elements (icons and labels where they stand on the scene, rounded as the database keeps
// them) and its drawn links. Two equal digests: nothing to save in between.
QByteArray fingerprint(const QRVSMap &map, bool backgroundShown);

// The rows of a map table that a save replaces through the stored procedures carry columns the
// save does not write: netwatch's station comments, and whatever else another program keeps
// there. They are read (and locked against other writers until the save's transaction ends)
// before the rows are deleted, and put back, with the row's old key, on the row that the
// procedure inserted in its place.
class CarriedRows
{
public:
    // `written`: the columns the procedure fills; every other column but `key` is carried.
    CarriedRows(const QString &table, const QString &key, const QStringList &written);

    // Reads the stored rows whose `column` equals `value`. False with the server's words.
    bool read(QSqlQuery &q, const QString &column, const QVariant &value, QString &error);

    bool has(qint64 key) const { return m_rows.contains(key); }
    // The stored key of the row named `name` in `nameColumn`, not yet taken; 0 when none.
    qint64 keyByName(const QString &nameColumn, const QString &name) const;
    // The row now keyed `now` takes the stored key `old` and its carried values, once.
    bool restore(QSqlQuery &q, qint64 old, qint64 now, QString &error);

private:
    QString m_table;
    QString m_key;
    QStringList m_written;
    QHash<qint64, QSqlRecord> m_rows;
    QHash<qint64, bool> m_taken;
};

} // namespace MapSave
