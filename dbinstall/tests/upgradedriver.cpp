// A process that runs dbinstall's install mode for the tests that kill it: the registry and the
// server from the environment ($ZELKON_REGISTRY, the private server's variables, root's password
// in ZELKON_DB_ROOT_PASSWORD), every box answered as Escape answers it. When the progress bar
// reaches the value given, it says "at <value>" (and "progress <value>" at each step before) and
// waits there to be killed; a run that ends
// says "box <title>|<text>" per box shown and then "done". With ZELKON_END_SIGNALS set it waits
// at the value for an end signal instead, which ends the run as a logout does; with
// ZELKON_STOP_UNTIL_TOLD until the test tells it to go on (StopPoint). With ZELKON_TEST_FINISH
// set the operator finishes an interrupted run it is asked about.
//   upgradedriver [<progress value>]
#include "MainWindow.h"
#include "MainWindowTestAccess.h"
#include "ModalAnswerer.h"
#include "StopPoint.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int stopAt = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : -1;
    const bool byEndSignal = StopPoint::byEndSignal();
    ModalAnswerer answerer;
    if (qEnvironmentVariableIsSet("ZELKON_TEST_FINISH"))
        answerer.answerMessageBoxText(QStringLiteral("Завершить установку"));
    MainWindow w(QStringList{QStringLiteral("Exec_Starter")}, nullptr);
    w.show();
    MainWindowTestAccess access(w);
    // Until the stop, each step says "progress <value>": the test waits while the run goes on,
    // however slowly a loaded machine lets it (StopPoint::reached), never a fixed time.
    bool stopped = false;
    QObject::connect(access.progressBar(), &QProgressBar::valueChanged,
                     [stopAt, byEndSignal, &stopped](int value) {
        if (stopAt < 0 || stopped)
            return;
        if (value != stopAt) {
            std::printf("progress %d\n", value);
            std::fflush(stdout);
            return;
        }
        stopped = true;
        StopPoint::waitHere(QString::number(value), byEndSignal);
    });
    access.lineEdit()->setText(qEnvironmentVariable("ZELKON_DB_ROOT_PASSWORD"));
    access.pushButton()->click();
    for (const ModalAnswerer::Seen &s : answerer.seen())
        std::printf("box %s|%s\n", s.title.toUtf8().constData(), s.text.toUtf8().constData());
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}
