#pragma once

#include <QDateTime>
#include <QDialog>
#include <QString>

namespace Ui {
class DialogSaveLog;
}

// The archive run's questions: the file, the period (either bound may stay open) and whether
// the archived rows leave the database.
class DialogSaveLog : public QDialog
{
    Q_OBJECT
public:
    explicit DialogSaveLog(QWidget *parent = nullptr);
    ~DialogSaveLog() override;

    // The log's first moment: the earliest begin; the end starts at the dialog's opening.
    void Set_Log_Start(const QDateTime &logStart);

    QString Get_Way() const;
    bool Is_Begin_Set() const;
    bool Is_End_Set() const;
    QDateTime Get_Begin() const;
    QDateTime Get_End() const;
    bool Is_Remove_Log() const;

    // The file name as chosen, with ".jrnl" appended unless its last dot-separated part is
    // exactly "jrnl".
    static QString archiveName(const QString &chosen);

public slots:
    void on_toolFindWay_clicked();
    void on_chkEnBegin_clicked(bool checked);
    void on_chkEnEnd_clicked(bool checked);
    void on_dateTimeBegin_editingFinished();
    void on_dateTimeEnd_editingFinished();
    void on_pushButton_2_clicked();
    void on_pushButton_clicked();

private:
    Ui::DialogSaveLog *ui;
};
