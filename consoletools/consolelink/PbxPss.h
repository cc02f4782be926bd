#pragma once

#include <QDialog>

class QLineEdit;

// The telephone-exchange password of the console, typed once and shown as dots. Result 1 =
// apply, 0 = cancel.
class PbxPss : public QDialog
{
    Q_OBJECT
public:
    explicit PbxPss(QWidget *parent = nullptr);

    // The typed text; the field is emptied.
    QString Take_Password();

private slots:
    void on_EnterButton_clicked();
    void on_CancelButton_clicked();

private:
    QLineEdit *lineEdit = nullptr;
};
