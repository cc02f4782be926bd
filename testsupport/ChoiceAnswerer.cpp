#include "ChoiceAnswerer.h"

#include "widgets/ZelkonChoise.h"

#include <QApplication>
#include <QPushButton>

ChoiceAnswerer::ChoiceAnswerer(const QString &button, QObject *parent)
    : QObject(parent), m_button(button)
{
    m_timer = startTimer(10);
}

void ChoiceAnswerer::poll()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<ZelkonChoise *>(w);
        if (!dialog || !dialog->isVisible())
            continue;
        killTimer(m_timer);
        m_answered = true;
        QPushButton *press = nullptr;
        for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
            m_offered << b->text();
            if (b->text() == m_button)
                press = b;
        }
        if (press)
            press->click();
        else
            dialog->close();
        return;
    }
}
