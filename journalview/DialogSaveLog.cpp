#include "DialogSaveLog.h"
#include "ui_DialogSaveLog.h"

#include <QFileDialog>
#include <QMessageBox>

DialogSaveLog::DialogSaveLog(QWidget *parent) : QDialog(parent), ui(new Ui::DialogSaveLog)
{
    ui->setupUi(this);
    connect(ui->toolFindWay, &QToolButton::clicked, this, &DialogSaveLog::on_toolFindWay_clicked);
    connect(ui->chkEnBegin, &QCheckBox::clicked, this, &DialogSaveLog::on_chkEnBegin_clicked);
    connect(ui->chkEnEnd, &QCheckBox::clicked, this, &DialogSaveLog::on_chkEnEnd_clicked);
    connect(ui->dateTimeBegin, &QDateTimeEdit::editingFinished, this,
            &DialogSaveLog::on_dateTimeBegin_editingFinished);
    connect(ui->dateTimeEnd, &QDateTimeEdit::editingFinished, this,
            &DialogSaveLog::on_dateTimeEnd_editingFinished);
    connect(ui->pushButton_2, &QPushButton::clicked, this, &DialogSaveLog::on_pushButton_2_clicked);
    connect(ui->pushButton, &QPushButton::clicked, this, &DialogSaveLog::on_pushButton_clicked);
}

DialogSaveLog::~DialogSaveLog()
{
    delete ui;
}

void DialogSaveLog::Set_Log_Start(const QDateTime &logStart)
{
    const QDateTime now = QDateTime::currentDateTime();
    ui->dateTimeEnd->setMaximumDateTime(now);
    ui->dateTimeEnd->setDateTime(now);
    if (logStart.isValid())
        ui->dateTimeBegin->setMinimumDateTime(logStart);
    ui->dateTimeBegin->setMaximumDateTime(ui->dateTimeEnd->dateTime());
    ui->dateTimeEnd->setMinimumDateTime(ui->dateTimeBegin->dateTime());
}

QString DialogSaveLog::Get_Way() const
{
    return ui->edtWay->text();
}

bool DialogSaveLog::Is_Begin_Set() const
{
    return ui->chkEnBegin->isChecked();
}

bool DialogSaveLog::Is_End_Set() const
{
    return ui->chkEnEnd->isChecked();
}

QDateTime DialogSaveLog::Get_Begin() const
{
    return ui->dateTimeBegin->dateTime();
}

QDateTime DialogSaveLog::Get_End() const
{
    return ui->dateTimeEnd->dateTime();
}

bool DialogSaveLog::Is_Remove_Log() const
{
    return ui->chkRemoveLog->isChecked();
}

QString DialogSaveLog::archiveName(const QString &chosen)
{
    if (chosen.split(QLatin1Char('.')).last() == QLatin1String("jrnl"))
        return chosen;
    return chosen + QStringLiteral(".jrnl");
}

void DialogSaveLog::on_toolFindWay_clicked()
{
    const QString chosen =
        QFileDialog::getSaveFileName(this, QStringLiteral("Файл резервной копии лога"),
                                     QStringLiteral("*.jrnl"), QStringLiteral("*.jrnl"));
    if (!chosen.isEmpty())
        ui->edtWay->setText(archiveName(chosen));
}

void DialogSaveLog::on_chkEnBegin_clicked(bool checked)
{
    ui->dateTimeBegin->setEnabled(checked);
}

void DialogSaveLog::on_chkEnEnd_clicked(bool checked)
{
    ui->dateTimeEnd->setEnabled(checked);
    if (checked) {
        const QDateTime now = QDateTime::currentDateTime();
        ui->dateTimeEnd->setMaximumDateTime(now);
        ui->dateTimeEnd->setDateTime(now);
    }
}

void DialogSaveLog::on_dateTimeBegin_editingFinished()
{
    ui->dateTimeEnd->setMinimumDateTime(ui->dateTimeBegin->dateTime());
}

void DialogSaveLog::on_dateTimeEnd_editingFinished()
{
    ui->dateTimeBegin->setMaximumDateTime(ui->dateTimeEnd->dateTime());
}

void DialogSaveLog::on_pushButton_2_clicked()
{
    if (ui->edtWay->text().isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Ошибка данных"),
                             QStringLiteral("Не выбран файл, для сохранения"));
        return;
    }
    accept();
}

void DialogSaveLog::on_pushButton_clicked()
{
    reject();
}
