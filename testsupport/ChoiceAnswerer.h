#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The installation choice (ZelkonChoise) is shown without a modal loop, so ModalAnswerer does not
// see it. This presses the button with the given text as soon as the dialog appears, or closes
// the dialog without a choice for an empty text, and records the buttons it offered.
class ChoiceAnswerer : public QObject
{
    Q_OBJECT
public:
    explicit ChoiceAnswerer(const QString &button, QObject *parent = nullptr);

    const QStringList &offered() const { return m_offered; }
    bool answered() const { return m_answered; }

private:
    void poll();

    QString m_button;
    QStringList m_offered;
    bool m_answered = false;
    int m_timer = 0;

protected:
    void timerEvent(QTimerEvent *) override { poll(); }
};
