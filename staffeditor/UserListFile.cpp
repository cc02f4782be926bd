#include "UserListFile.h"

#include "account/StreamText.h"

#include <QBuffer>
#include <QDataStream>

namespace UserListFile {

namespace {
// The fewest bytes a record can take: id, three empty strings, a date, rights, an empty array.
constexpr int SmallestRecord = 4 + 3 * 4 + 13 + 4 + 4;
} // namespace

QByteArray encode(const QVector<UserAccount> &users)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_5_15);
    out << qint32(users.size());
    for (const UserAccount &u : users) {
        out << qint32(u.Get_Id()) << u.Get_Login() << u.Get_FIO() << u.Get_Post()
            << u.Get_Date_Change_Password() << qint32(u.Get_Rights_Mask())
            << u.Get_History_Bytes();
    }
    return bytes;
}

bool decode(const QByteArray &bytes, QVector<Record> *records)
{
    records->clear();
    int pos = 0;
    qint32 count = 0;
    if (!StreamText::readInt32(bytes, &pos, &count))
        return false;
    // A count no file of this size could hold is damage, found before anything is read.
    if (count > 0 && count > (bytes.size() - pos) / SmallestRecord)
        return false;
    QVector<Record> read;
    for (qint32 i = 0; i < count; ++i) {
        Record r;
        UserAccount history;
        if (!StreamText::readInt32(bytes, &pos, &r.id) ||
            !StreamText::readString(bytes, &pos, &r.login) ||
            !StreamText::readString(bytes, &pos, &r.fio) ||
            !StreamText::readString(bytes, &pos, &r.post) ||
            !StreamText::readDateTime(bytes, &pos, &r.passwordDate) ||
            !StreamText::readInt32(bytes, &pos, &r.rights) ||
            !StreamText::readBytes(bytes, &pos, &r.history) ||
            !history.Set_History_Bytes(r.history))
            return false;
        read.append(r);
    }
    if (pos != bytes.size())
        return false;
    *records = read;
    return true;
}

UserAccount toAccount(const Record &record)
{
    UserAccount u;
    u.Set_Id(uint(record.id));
    u.Set_Login(record.login);
    u.Set_FIO(record.fio);
    u.Set_Post(record.post);
    u.Set_Date_Change_Password(record.passwordDate);
    u.Set_Rights_Mask(uint(record.rights));
    u.Set_History_Bytes(record.history);
    return u;
}

} // namespace UserListFile
