#pragma once

#include <QMessageBox>
#include <functional>

class QWidget;

namespace ConsoleBox {

// A box asked for inside a port's or socket's read handler opens once the handler has returned
// (a nested event loop there would read the port again); `after` runs when it is closed.
void later(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
           std::function<void()> after = {});

} // namespace ConsoleBox
