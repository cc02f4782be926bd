#include "TestAddresses.h"

#include <QRegularExpression>

namespace TestAddresses {

namespace {

QString declaredBlock()
{
    return qEnvironmentVariable("ZELKON_ADDRESS_BLOCK");
}

[[noreturn]] void refuse(const QString &why)
{
    qFatal("TestAddresses: %s", qPrintable(why));
}

} // namespace

bool blockOf(const QString &declared, QString *block, QString *error)
{
    if (declared.isEmpty()) {
        *error = QStringLiteral("this test declared no address block (give it ADDRESS_BLOCK in "
                                "zelkon_add_test, a block no other test declares)");
        return false;
    }
    static const QRegularExpression form(QStringLiteral("^127\\.([0-9]{1,3})$"));
    const QRegularExpressionMatch m = form.match(declared);
    const int second = m.hasMatch() ? m.captured(1).toInt() : -1;
    if (second < 1 || second > 255) {
        *error = QStringLiteral("ZELKON_ADDRESS_BLOCK is \"%1\", not a block 127.x with x from "
                                "1 to 255")
                     .arg(declared);
        return false;
    }
    *block = QStringLiteral("127.%1").arg(second);
    return true;
}

bool addressIn(const QString &declared, int third, int fourth, QString *address, QString *error)
{
    QString prefix;
    if (!blockOf(declared, &prefix, error))
        return false;
    if (third < 0 || third > 255 || fourth < 0 || fourth > 255) {
        *error = QStringLiteral("the address %1.%2.%3 is outside this test's block %1.0.0/16")
                     .arg(prefix)
                     .arg(third)
                     .arg(fourth);
        return false;
    }
    *address = QStringLiteral("%1.%2.%3").arg(prefix).arg(third).arg(fourth);
    return true;
}

QString block()
{
    QString prefix, error;
    if (!blockOf(declaredBlock(), &prefix, &error))
        refuse(error);
    return prefix;
}

QString address(int third, int fourth)
{
    QString result, error;
    if (!addressIn(declaredBlock(), third, fourth, &result, &error))
        refuse(error);
    return result;
}

QHostAddress hostAddress(int third, int fourth)
{
    return QHostAddress(address(third, fourth));
}

} // namespace TestAddresses
