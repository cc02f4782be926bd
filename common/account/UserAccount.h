#pragma once

#include "account/SettingsWords.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

// One user of the suite, as a row of `rvsusers` holds it, with the rights model and the password
// policy. A plain value: programs copy it freely.
class UserAccount
{
public:
    // Right numbers; bit r of `user_right` is right r, the administrator is the mask 0xFFFF.
    enum Right : uint {
        Monitoring = 0,
        MapEditing = 1,
        LogManagement = 2,
        UserManagement = 3,
        StationConfiguration = 4,
        PrototypeEditing = 5,
        DatabaseExport = 6,
        Administrator = 0xFFFF,
    };

    // Reads the password policy (history depth, class minimum) from `MainP` of the group.
    explicit UserAccount(const QString &group = SettingsWords::defaultGroup());

    uint Get_Id() const { return m_id; }
    void Set_Id(uint id) { m_id = id; }

    QString Get_Login() const { return m_login; }
    // 0 stored; -1 shorter than 6, -2 longer than 16, -3 a character outside [0-9a-zA-Z]; on a
    // refusal the stored login stays as it was.
    int Set_Login(const QString &login);
    // The login rule alone, with Set_Login's results: every login that goes into SQL text
    // (account statements cannot bind it) passes this first.
    static int Check_Login(const QString &login);

    QString Get_FIO() const { return m_fio; }
    void Set_FIO(const QString &fio) { m_fio = fio; }
    QString Get_Post() const { return m_post; }
    void Set_Post(const QString &post) { m_post = post; }
    QDateTime Get_Date_Change_Password() const { return m_dateChangePassword; }
    void Set_Date_Change_Password(const QDateTime &when) { m_dateChangePassword = when; }

    // 0 accepted (and recorded as the newest history entry); -1 shorter than 8 characters,
    // -2 not more character classes than the class minimum, -3 equal to a compared entry,
    // -4 shares a run of four characters with a compared entry, ignoring case. A refusal
    // changes nothing.
    int Check_New_Password(const QString &password);
    // The newest history entry (the current password); empty when the history is.
    QString Get_Last_Password() const;
    // Appends without any check or trimming.
    void Add_Password(const QString &password) { m_history.append(password); }

    // The history as the `lastP` blob: a signed 32-bit count, then the strings, oldest first.
    QByteArray Get_History_Bytes() const;
    // Replaces the history by the strings of a `lastP` blob. A damaged blob keeps the whole
    // strings before the damage; false tells that it was damaged.
    bool Set_History_Bytes(const QByteArray &blob);
    QStringList Get_History() const { return m_history; }

    void Set_Right(uint right, bool flag) { m_rights[right] = flag; }
    // 0xFFFF sets the administrator entry; any other mask sets right r for every set bit r and
    // leaves the other entries as they are.
    void Set_Rights_Mask(uint mask);
    uint Get_Rights_Mask() const;
    bool Has_Right(uint right) const;
    // "Администратор" alone for an administrator, else the names of the set rights 0-6.
    QStringList Right_Names() const;
    // The name of one right (0-6 or the administrator); empty for any other number.
    static QString Right_Name(uint right);

    // The policy as read from `MainP`.
    int Get_History_Depth() const { return m_historyDepth; }
    int Get_Class_Minimum() const { return m_classMinimum; }

    // How many of the five character classes a text has: special, digit, Latin lower-case,
    // Latin upper-case, other.
    static int Count_Classes(const QString &text);

private:
    quint8 m_historyDepth;
    quint8 m_classMinimum;
    uint m_id = 0;
    QString m_login;
    QString m_fio;
    QString m_post;
    QDateTime m_dateChangePassword;
    QMap<uint, bool> m_rights;
    QStringList m_history;
};
