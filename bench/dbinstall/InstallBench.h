#pragma once

// What the benchmarks of dbinstall's install mode share: a server of their own (the procedure
// needs the fixed name zelkondb and makes accounts), an installation folder holding the shipped
// files, a registry naming both, and the run of the procedure timed from its progress bar.
#include "FreshRegistry.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "PrivateServer.h"
#include "TestDatabase.h"
#include "platform/Registry.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

namespace InstallBench {

// Starts `server`, makes the shipped folder in `location` with `makeShipped` (db/make-shipped)
// and points a fresh registry of `registries` at the client programs and the installation.
// Empty, or why it failed.
inline QString prepare(PrivateServer &server, const QTemporaryDir &location,
                       FreshRegistry &registries, const QString &makeShipped)
{
    QString error;
    if (!server.start(&error) || !server.use(&error))
        return error;
    QProcess make;
    make.start(makeShipped, {location.path()});
    if (!make.waitForFinished(120000) || make.exitCode() != 0)
        return QString::fromLocal8Bit(make.readAllStandardError());
    qputenv("ZELKON_REGISTRY", QFile::encodeName(registries.next()));
    Registry::setValue(QStringLiteral("MySQL AB/MySQL Server 5.6"), QStringLiteral("Location"),
                       TestDatabase::clientPrefix());
    Registry::setValue(QStringLiteral("Zelkon"), QStringLiteral("Location"), location.path());
    return QString();
}

// The operator's run of the install mode with root's password: the milliseconds from the press
// at each progress value the procedure set. The text of the first box shown in *box, if any.
inline QMap<int, qint64> run(QString *box)
{
    QMap<int, qint64> at;
    QElapsedTimer timer;
    ModalAnswerer answerer;
    MainWindow w(QStringList{QStringLiteral("Exec_Starter")}, nullptr);
    auto *bar = w.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    QObject::connect(bar, &QProgressBar::valueChanged,
                     [&](int value) { at.insert(value, timer.elapsed()); });
    w.show();
    w.findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(TestDatabase::rootPassword());
    timer.start();
    w.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
    *box = answerer.seen().isEmpty() ? QString() : answerer.seen().first().text;
    return at;
}

} // namespace InstallBench
