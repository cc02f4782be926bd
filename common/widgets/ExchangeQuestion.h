#pragma once

#include <QString>
#include <functional>

class QMessageBox;
class QWidget;

// The question both the monitor's parameter window and the configurator ask when an exchange
// with a station fails for one parameter: retry, skip, skip all, abort. The box only asks; what
// each answer does is the caller's.
namespace ExchangeQuestion {

// The codes of the answers (the standard buttons of the box).
enum Answer : int {
    Retry = 0x80000,  // "Повторить", the default
    Skip = 0x100000,  // "Пропустить"
    SkipAll = 0x8000, // "Пропустить все"
    Abort = 0x40000,  // "Прервать", also Escape and the title bar's close
};

// Waits for the answer in a modal loop and returns its code.
int ask(QWidget *parent, const QString &title, const QString &text, const QString &informative);

// Shows the same box over `parent` without a modal loop: the caller's event loop and timers go
// on, and `answered` gets the code once the operator answers. A box that goes with its parent
// before an answer calls nothing. Returns the box (it deletes itself when answered).
QMessageBox *askLater(QWidget *parent, const QString &title, const QString &text,
                      const QString &informative, std::function<void(int)> answered);

} // namespace ExchangeQuestion
