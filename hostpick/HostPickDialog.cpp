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

bool HostPickDialog::isServerAddress(const QString &text)
{
    if (text.isEmpty() || text.size() > 253)
        return false;
    // Four dotted numbers are an address or nothing: "10.0.0.300" is a typing error, not a name.
    static const QRegularExpression dotted(QStringLiteral("^[0-9]+(\\.[0-9]+){3}$"));
    if (dotted.match(text).hasMatch()) {
        QHostAddress address;
        return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol;
    }
    static const QRegularExpression name(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
                       "(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return name.match(text).hasMatch();
}

void HostPickDialog::accept()
{
    const QString address = m_address->text().trimmed();
    if (!isServerAddress(address)) {
        QMessageBox::warning(this, title, QStringLiteral("Неверный адрес сервера: ") + address);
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
