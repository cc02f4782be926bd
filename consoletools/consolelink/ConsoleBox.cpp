#include "ConsoleBox.h"

#include <QPointer>
#include <QTimer>

void ConsoleBox::later(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                       const QString &text, std::function<void()> after)
{
    QTimer::singleShot(0, parent, [parent, icon, title, text, after] {
        QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
        box.exec();
        if (after)
            after();
    });
}
