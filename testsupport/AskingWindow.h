#pragma once

#include "startup/EndSignals.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QMessageBox>

#include <cstdio>

// The main window of a program a test starts and ends: its close asks first, as netwatch's does,
// unless the program ends by a signal (EndSignals); once it closes it prints "closed" on
// standard output for the test.
class AskingWindow : public QMainWindow
{
protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (!EndSignals::ending() &&
            QMessageBox::question(this, QStringLiteral("Подтверждение"),
                                  QStringLiteral("Закрыть?")) != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        std::printf("closed\n");
        std::fflush(stdout);
        event->accept();
    }
};
