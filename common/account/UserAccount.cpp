#include "account/UserAccount.h"

#include "account/StreamText.h"

#include <QDataStream>
#include <algorithm>

namespace {

const int LoginMin = 6;
const int LoginMax = 16;
const int PasswordMin = 8;
const int RunLength = 4;

// The 31 characters of the special class; '<' and '>' are not among them.
const QString &specialCharacters()
{
    static const QString chars = QStringLiteral(" `~!@'\"#;$%^:&?*()_-+=/|{}[],.\\");
    return chars;
}

bool isLoginCharacter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

} // namespace

UserAccount::UserAccount(const QString &group) : m_dateChangePassword(QDateTime::currentDateTime())
{
    const MainPWord policy = SettingsWords::readOrDefault<MainPWord>(group);
    m_historyDepth = policy.historyDepth;
    // A minimum of 5 or more could never be met (there are five classes); it asks for all five.
    m_classMinimum = std::min<quint8>(policy.complexity, MainPWord::ComplexityMax);
}

int UserAccount::Check_Login(const QString &login)
{
    if (login.size() < LoginMin)
        return -1;
    if (login.size() > LoginMax)
        return -2;
    if (!std::all_of(login.begin(), login.end(), isLoginCharacter))
        return -3;
    return 0;
}

int UserAccount::Set_Login(const QString &login)
{
    const int result = Check_Login(login);
    if (result == 0)
        m_login = login;
    return result;
}

int UserAccount::Count_Classes(const QString &text)
{
    bool special = false, digit = false, lower = false, upper = false, other = false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9')
            digit = true;
        else if (u >= 'a' && u <= 'z')
            lower = true;
        else if (u >= 'A' && u <= 'Z')
            upper = true;
        else if (specialCharacters().contains(c))
            special = true;
        else
            other = true;
    }
    return int(special) + int(digit) + int(lower) + int(upper) + int(other);
}

int UserAccount::Check_New_Password(const QString &password)
{
    if (password.size() < PasswordMin)
        return -1;
    if (Count_Classes(password) <= m_classMinimum)
        return -2;

    // The latest passwords, as the setting's label says; so the current one is always among
    // them, also when the history is longer than the depth.
    const int n = std::min<int>(m_historyDepth, m_history.size());
    const QStringList compared = m_history.mid(m_history.size() - n);
    if (compared.contains(password, Qt::CaseSensitive))
        return -3;

    if (!m_history.isEmpty()) {
        for (int i = 0; i + RunLength <= password.size(); ++i) {
            const QString run = password.mid(i, RunLength);
            for (const QString &entry : compared) {
                if (entry.contains(run, Qt::CaseInsensitive))
                    return -4;
            }
        }
    }

    m_history.append(password);
    // The newest entry is the account's password: it is kept even with a depth of 0.
    const int keep = std::max<int>(m_historyDepth, 1);
    while (m_history.size() > keep)
        m_history.removeFirst();
    return 0;
}

QString UserAccount::Get_Last_Password() const
{
    return m_history.isEmpty() ? QString() : m_history.last();
}

QByteArray UserAccount::Get_History_Bytes() const
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    out << qint32(m_history.size());
    for (const QString &p : m_history)
        out << p;
    return blob;
}

bool UserAccount::Set_History_Bytes(const QByteArray &blob)
{
    m_history.clear();
    if (blob.isEmpty()) // a row without a history
        return true;
    int pos = 0;
    quint32 count = 0;
    if (!StreamText::readCount(blob, &pos, &count))
        return false;
    // A negative count (the top bit set) holds no strings.
    if (count > 0x7FFFFFFFu)
        return false;
    QString p;
    for (quint32 i = 0; i < count; ++i) {
        if (!StreamText::readString(blob, &pos, &p))
            return false;
        m_history.append(p);
    }
    return true;
}

void UserAccount::Set_Rights_Mask(uint mask)
{
    if (mask == Administrator) {
        m_rights[Administrator] = true;
        return;
    }
    for (uint r = 0; r < 32; ++r) {
        if (mask & (1u << r))
            m_rights[r] = true;
    }
}

uint UserAccount::Get_Rights_Mask() const
{
    if (m_rights.value(Administrator, false))
        return Administrator;
    uint mask = 0;
    for (auto it = m_rights.cbegin(); it != m_rights.cend(); ++it) {
        if (it.key() < 32 && it.value())
            mask |= 1u << it.key();
    }
    return mask;
}

bool UserAccount::Has_Right(uint right) const
{
    return m_rights.value(Administrator, false) || m_rights.value(right, false);
}

QString UserAccount::Right_Name(uint right)
{
    switch (right) {
    case Monitoring:
        return QStringLiteral("Мониторинг");
    case MapEditing:
        return QStringLiteral("Редактирование карт");
    case LogManagement:
        return QStringLiteral("Управление логами");
    case UserManagement:
        return QStringLiteral("Управление пользователями");
    case StationConfiguration:
        return QStringLiteral("Конфигурирование станций");
    case PrototypeEditing:
        return QStringLiteral("Редактирование прототипов");
    case DatabaseExport:
        return QStringLiteral("Экспорт и восстановление БД");
    case Administrator:
        return QStringLiteral("Администратор");
    default:
        return QString();
    }
}

QStringList UserAccount::Right_Names() const
{
    if (m_rights.value(Administrator, false))
        return {Right_Name(Administrator)};
    QStringList names;
    for (uint r = Monitoring; r <= DatabaseExport; ++r) {
        if (m_rights.value(r, false))
            names.append(Right_Name(r));
    }
    return names;
}
