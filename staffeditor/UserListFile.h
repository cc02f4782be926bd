#pragma once

#include "account/UserAccount.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// The `.ulist` file that carries the users of one installation to another: a QDataStream
// (version Qt_5_15, no header) of a signed count and, per user, the id, login, full name, post,
// password date, rights mask and the password history's `lastP` bytes.
namespace UserListFile {

QByteArray encode(const QVector<UserAccount> &users);

// One record as the file holds it; the login is the text as written, whatever the rule says.
struct Record
{
    qint32 id = 0;
    QString login;
    QString fio;
    QString post;
    QDateTime passwordDate;
    qint32 rights = 0;
    QByteArray history;
};

// Reads the whole file, every count and length held against the bytes that remain; false when
// anything is missing, left over or damaged (a history blob included), and then *records is
// left empty. A count below 1 holds no record.
bool decode(const QByteArray &bytes, QVector<Record> *records);

// The record as a user of this installation (the policy from `MainP`); its login is empty when
// the file's breaks the login rule.
UserAccount toAccount(const Record &record);

} // namespace UserListFile
