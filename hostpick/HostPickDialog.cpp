#include "HostPickDialog.h"

#include "platform/Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include <arpa/inet.h>

namespace {
const QString defaultGroup = QStringLiteral("Zelkon");
const QString title = QStringLiteral("Адрес сервера");

QString canonicalDirectory(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}
} // namespace

HostPickDialog::HostPickDialog(const QString &group, QWidget *parent)
    : QDialog(parent), m_group(group), m_address(new QLineEdit(this))
{
    setWindowTitle(title);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("IP адрес сервера"), this), 0, 0);
    m_address->setObjectName(QStringLiteral("edtAddress"));
    m_address->setText(Registry::value(m_group, QStringLiteral("iphost")));
    m_address->setMinimumWidth(200);
    grid->addWidget(m_address, 0, 1);

    auto *buttons = new QHBoxLayout;
    auto *save = new QPushButton(QStringLiteral("Сохранить"), this);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    save->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 1, 0, 1, 2);
    connect(save, &QPushButton::clicked, this, &HostPickDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &HostPickDialog::reject);
}

QString HostPickDialog::groupForDirectory(const QString &directory)
{
    const QString wanted = canonicalDirectory(directory);
    QStringList groups = Registry::softwareGroups();
    if (groups.removeAll(defaultGroup) > 0)
        groups.prepend(defaultGroup);
    for (const QString &group : groups) {
        const QString location = Registry::value(group, QStringLiteral("Location"));
        if (!location.isEmpty() && canonicalDirectory(location) == wanted)
            return group;
    }
    return defaultGroup;
}

QString HostPickDialog::refusal(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("Введите IPv4 адрес (например, 10.1.2.3) или имя сервера.");
    for (const QChar c : text) {
        if (c.isSpace())
            return QStringLiteral("Адрес сервера не может содержать пробелы.");
    }
    const QString fourNumbers =
        QStringLiteral("IPv4 адрес состоит из четырёх чисел от 0 до 255, разделённых точками "
                       "(например, 10.1.2.3).");
    // Digits and points are meant as an address, never as a name: "300.1.2" is a typing error.
    static const QRegularExpression numeric(QStringLiteral("^[0-9.]+$"));
    if (numeric.match(text).hasMatch()) {
        const QStringList parts = text.split(QLatin1Char('.'));
        if (parts.size() != 4)
            return fourNumbers;
        for (const QString &part : parts) {
            if (part.isEmpty())
                return fourNumbers;
            // The resolver reads a leading zero as octal: "010.1.2.3" would reach 8.1.2.3.
            if (part.size() > 1 && part.startsWith(QLatin1Char('0')))
                return QStringLiteral("Число %1 записано с ведущим нулём и было бы прочитано как "
                                      "восьмеричное. ")
                           .arg(part)
                       + fourNumbers;
            if (part.size() > 3 || part.toInt() > 255)
                return QStringLiteral("Число %1 больше 255. ").arg(part) + fourNumbers;
        }
        // Four numbers that no server can have: the programs would find nobody there.
        const int first = parts.first().toInt();
        if (first == 0)
            return QStringLiteral("Адрес 0.0.0.0 означает «адрес не задан», а адреса 0.x.x.x не "
                                  "назначаются узлам сети: сервер по ним недоступен.");
        if (first >= 224 && first <= 239)
            return QStringLiteral("Адреса от 224.0.0.0 до 239.255.255.255 групповые: сервер по "
                                  "ним недоступен.");
        if (first >= 240)
            return QStringLiteral("Адреса от 240.0.0.0 до 255.255.255.255 зарезервированы или "
                                  "широковещательные: сервер по ним недоступен.");
        return QString();
    }
    // Nor may a name be one the resolver takes for a number ("0x0a.1.2.3" is 10.1.2.3).
    in_addr ignored;
    if (inet_aton(text.toLatin1().constData(), &ignored) != 0)
        return fourNumbers;

    if (text.size() > 253)
        return QStringLiteral("Имя сервера длиннее 253 знаков.");
    for (const QChar c : text) {
        const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                             || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                             || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                             || c == QLatin1Char('-') || c == QLatin1Char('.');
        if (!allowed)
            return QStringLiteral("Знак «%1» недопустим: имя сервера состоит из латинских букв, "
                                  "цифр, «-» и точек.")
                .arg(c);
    }
    for (const QString &label : text.split(QLatin1Char('.'))) {
        if (label.isEmpty())
            return QStringLiteral("Имя сервера не может начинаться точкой, кончаться ею или "
                                  "содержать две точки подряд.");
        if (label.size() > 63)
            return QStringLiteral("Часть имени между точками длиннее 63 знаков.");
        if (label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-')))
            return QStringLiteral(
                "Часть имени между точками не может начинаться или кончаться знаком «-».");
    }
    return QString();
}

bool HostPickDialog::isServerAddress(const QString &text)
{
    return refusal(text).isEmpty();
}

void HostPickDialog::accept()
{
    const QString address = m_address->text().trimmed();
    const QString reason = refusal(address);
    if (!reason.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, title,
                        address.isEmpty() ? QStringLiteral("Адрес сервера не введён.")
                                          : QStringLiteral("Неверный адрес сервера: ") + address,
                        QMessageBox::Ok, this);
        box.setInformativeText(reason);
        box.exec();
        m_address->setFocus();
        return;
    }
    Registry::setValue(m_group, QStringLiteral("iphost"), address);
    if (Registry::value(m_group, QStringLiteral("iphost")) != address) {
        QMessageBox::critical(this, title,
                              QStringLiteral("Не удалось сохранить адрес сервера в ") +
                                  Registry::filePath());
        return;
    }
    QDialog::accept();
}
