#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// Asks the operator for the address of the database server and stores it as `iphost` of the
// installation's registry group. The programs of the suite run it from the installation
// directory when they cannot reach the server, and read `iphost` again when it has ended.
class HostPickDialog : public QDialog
{
    Q_OBJECT
public:
    explicit HostPickDialog(const QString &group, QWidget *parent = nullptr);

    QString group() const { return m_group; }

    // The group whose installation directory (`Location`) is `directory`: "Zelkon" is looked at
    // first, then the other groups; "Zelkon" when none matches.
    static QString groupForDirectory(const QString &directory);

    // An IPv4 address as four decimal numbers that a server can have (not 0.x.x.x, multicast,
    // reserved or broadcast), or a host name of Latin letters, digits, '-' and '.' that the
    // resolver cannot take for an address.
    static bool isServerAddress(const QString &text);
    // Why `text` is neither, in the operator's words; empty when it is one.
    static QString refusal(const QString &text);

public slots:
    void accept() override;

private:
    QString m_group;
    QLineEdit *m_address;
};
