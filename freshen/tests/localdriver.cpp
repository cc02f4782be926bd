// The local set-up in a process of its own, for the tests that kill it mid-rebuild or cut its
// reload's connection: root's password (ZELKON_DB_ROOT_PASSWORD) is typed into the dialog; the
// boxes seen are printed as "title|text" lines, and "done" at the end.
//   localdriver <freshen's directory> <installation folder>
#include "MainWindowTestAccess.h"
#include "ModalAnswerer.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 1;
    ModalAnswerer answerer;
    answerer.answerWith([](QWidget *dialog) {
        dialog->findChild<QLineEdit *>()->setText(qEnvironmentVariable("ZELKON_DB_ROOT_PASSWORD"));
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Зарегистрироваться"))
                b->click();
    });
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
