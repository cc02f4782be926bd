#include "account/RegIni.h"

#include "account/StreamText.h"
#include "platform/InstallPaths.h"
#include "platform/Registry.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>

namespace RegIni {

const QStringList &valueNames()
{
    static const QStringList names = {
        QStringLiteral("ConfP"),    QStringLiteral("IPESMA1"), QStringLiteral("IPESMA2"),
        QStringLiteral("MainP"),    QStringLiteral("MEP"),     QStringLiteral("MonP"),
        QStringLiteral("SoundWay"), QStringLiteral("UEP"),     QStringLiteral("LastMap"),
        QStringLiteral("aupd"),     QStringLiteral("PHM"),     QStringLiteral("PAM"),
    };
    return names;
}

QString path(const QString &location)
{
    return InstallPaths::file(location, QStringLiteral("reg.ini"));
}

QByteArray encode(const QStringList &texts)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    for (const QString &t : texts)
        out << t;
    return bytes;
}

QStringList decode(const QByteArray &bytes, bool *complete)
{
    QStringList texts;
    int pos = 0;
    QString text;
    while (texts.size() < valueNames().size() && StreamText::readString(bytes, &pos, &text))
        texts.append(text);
    if (complete)
        *complete = texts.size() == valueNames().size();
    return texts;
}

bool save(const QString &group, QString *error)
{
    const QString location = Registry::value(group, QStringLiteral("Location"));
    if (location.isEmpty()) {
        // Without an installation directory the file would land wherever the program runs.
        if (error)
            *error = QStringLiteral("no installation directory (Location) in the registry");
        return false;
    }
    QStringList texts;
    for (const QString &name : valueNames())
        texts.append(Registry::value(group, name));
    const QByteArray bytes = encode(texts);

    QSaveFile file(path(location));
    bool ok = file.open(QIODevice::WriteOnly);
    ok = ok && file.write(bytes) == bytes.size();
    // A write the disk refused can surface only at the flush; commit would not see it.
    ok = ok && file.flush();
    ok = ok && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

RestoreResult restore(const QString &group, const QString &location)
{
    QFile file(path(location));
    if (!file.open(QIODevice::ReadOnly))
        return RestoreResult::Missing;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return RestoreResult::Missing;

    bool complete = false;
    const QStringList texts = decode(bytes, &complete);
    auto settings = Registry::openGroup(group);
    for (int i = 0; i < texts.size(); ++i) {
        if (!texts[i].isNull())
            settings->setValue(valueNames()[i], texts[i]);
    }
    settings->sync();
    return complete ? RestoreResult::Restored : RestoreResult::Damaged;
}

} // namespace RegIni
