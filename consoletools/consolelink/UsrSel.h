#pragma once

#include <QDialog>

class QPushButton;

// The choice of the user who signs: MASTER and the console's eleven administrators, one button
// each. Result 0 = cancelled, 1..12 = the button pressed.
class UsrSel : public QDialog
{
    Q_OBJECT
public:
    explicit UsrSel(QWidget *parent = nullptr);

    // Caption of button k (1..12); the button can be pressed exactly when the name is not empty.
    void Set_Button_Name(int k, const QString &name);

private slots:
    void on_CancelButton_clicked();

private:
    void choose(int k);

    QPushButton *buttons[12] = {};
};
