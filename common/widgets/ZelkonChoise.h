#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QPushButton;
class QGridLayout;

namespace Ui {
class ZelkonChoise;
}

// Asks which installation of the suite (registry group "Zelkon", "Zelkon-2", ...) a program
// belongs to when it cannot tell from where it runs: a frameless dialog with one button per
// group. Callers show it, let the event loop run until it is hidden and read Get_Choise.
class ZelkonChoise : public QDialog
{
    Q_OBJECT
public:
    explicit ZelkonChoise(QWidget *parent = nullptr);
    ~ZelkonChoise() override;

    // One button per text in a grid of ceil(sqrt(n)) columns filled row by row; sizes the
    // dialog and centres it on the screen. A further call replaces the earlier buttons.
    void Set_Choise_List(const QStringList &choices);
    // The text of the last button pressed, "Zelkon" while none was.
    QString Get_Choise() const;

public slots:
    void btn_Choise_clicked();

private:
    QString m_choice;
    QList<QPushButton *> m_buttons;
    Ui::ZelkonChoise *m_form;
    QGridLayout *m_grid = nullptr;
};
