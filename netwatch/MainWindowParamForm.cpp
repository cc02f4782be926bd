#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "widgets/ExchangeQuestion.h"

int MainWindow::Error_Message_Dialog(QWidget *parent, QString title, QString text,
                                     QString informative)
{
    return ExchangeQuestion::ask(parent, title, text, informative);
}

void MainWindow::Show_Menu_Form() {}

void MainWindow::Event_MenuForm_Update() {}

void MainWindow::Event_MenuForm_Apply() {}

void MainWindow::Close_MenuForm_Form() {}

void MainWindow::MenuFormTimer_Event() {}

void MainWindow::Break_SET_Message_MenuForm() {}

void MainWindow::Apply_SNMP_MenuForm_Packet(ProSNMP *reply)
{
    Q_UNUSED(reply)
}

void MainWindow::Decoding_HEXSTR(QByteArray *data, OIDPrototipe *param, qulonglong key, int table)
{
    Q_UNUSED(data)
    Q_UNUSED(param)
    Q_UNUSED(key)
    Q_UNUSED(table)
}

void MainWindow::Encoding_HEXSTR(QByteArray *out, OIDPrototipe *param, qulonglong key, int table,
                                 int *bitpos)
{
    Q_UNUSED(out)
    Q_UNUSED(param)
    Q_UNUSED(key)
    Q_UNUSED(table)
    Q_UNUSED(bitpos)
}

void MainWindow::Update_MenuForm_Data(QMap<quint64, QVariant> *values, bool clearMarks)
{
    Q_UNUSED(values)
    Q_UNUSED(clearMarks)
}

void MainWindow::ChangeMenuFormData() {}
