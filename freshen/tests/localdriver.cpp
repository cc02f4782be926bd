// The local set-up in a process of its own, for the tests that kill it mid-rebuild or cut its
// reload's connection: root's password (ZELKON_DB_ROOT_PASSWORD) is typed into the dialog; the
// boxes seen are printed as "title|text" lines, and "done" at the end.
//   localdriver <freshen's directory> <installation folder> [<stage> [<tables>]]
// With a stage ("saving", "saved", "dropped", "restoring", "restored"), the run stops at the
// first point between its steps where its manifest records that stage (and at least <tables>
// saved tables, or for "restoring" <tables> tables back), says "at <stage>" and waits there to be
// killed; before it, each change of the manifest says "progress <its stage line> <lines>". With
// ZELKON_END_SIGNALS set it waits for an end signal instead, which ends the run as a
// logout does; with ZELKON_STOP_UNTIL_TOLD until the test tells it to go on (StopPoint).
// With ZELKON_TEST_FINISH set the operator finishes an interrupted run it is asked about.
#include "MainWindowTestAccess.h"
#include "ModalAnswerer.h"
#include "StopPoint.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 1;
    const bool byEndSignal = StopPoint::byEndSignal();
    ModalAnswerer answerer;
    answerer.answerWith([](QWidget *dialog) {
        dialog->findChild<QLineEdit *>()->setText(qEnvironmentVariable("ZELKON_DB_ROOT_PASSWORD"));
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Зарегистрироваться"))
                b->click();
    });
    if (qEnvironmentVariableIsSet("ZELKON_TEST_FINISH"))
        answerer.answerMessageBoxText(QStringLiteral("Завершить установку"));
    // The rebuild serves the events between its steps: the manifest is looked at there.
    QTimer watch;
    QByteArray said; // the manifest's last progress told
    if (args.size() > 3) {
        const QByteArray stage = args.at(3).toUtf8();
        const int tables = args.value(4).toInt();
        const QString manifest =
            QDir(args.at(2)).filePath(QStringLiteral("freshen-carry/manifest"));
        QObject::connect(&watch, &QTimer::timeout, [&, stage, tables, manifest] {
            QFile f(manifest);
            if (!f.open(QIODevice::ReadOnly))
                return;
            const QList<QByteArray> lines = f.readAll().split('\n');
            // The head, the stage, one line per table, the closing line.
            int counted = lines.size() - 4;
            if (stage == "restoring")
                counted = int(std::count_if(lines.cbegin(), lines.cend(), [](const QByteArray &l) {
                    return l.contains(" restored");
                }));
            if (lines.value(1) != "stage " + stage || counted < tables) {
                // Each change of the manifest before the stop says "progress": the test waits
                // while the run goes on (StopPoint::reached), never a fixed time.
                const QByteArray now = lines.value(1) + ' ' + QByteArray::number(lines.size());
                if (now != said) {
                    said = now;
                    std::printf("progress %s\n", now.constData());
                    std::fflush(stdout);
                }
                return;
            }
            watch.stop();
            StopPoint::waitHere(QString::fromUtf8(stage), byEndSignal);
        });
        watch.start(0);
    }
    MainWindow w;
    MainWindowTestAccess(w).prepareLocal(args.at(1), args.at(2));
    w.Setup_Local_Database();
    for (const ModalAnswerer::Seen &s : answerer.seen())
        std::puts((s.text.isEmpty() ? s.title : s.title + QLatin1Char('|') + s.text)
                      .toUtf8()
                      .constData());
    std::puts("done");
    return 0;
}
