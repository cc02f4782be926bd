#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "EventTable.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

namespace {
constexpr uint ReportPrinted = 0x008;
} // namespace

QString MainWindow::stamp(const QDateTime &t)
{
    return t.toString(QStringLiteral("dd-MM-yyyy hh:mm:ss"));
}

// The report header up to the table's caption: period, place, source, date, filters, classes.
// Texts from the log and the operator are escaped, so they print as written.
QString MainWindow::reportHead() const
{
    const QString begin = stamp(ui->dateTimeBegin->dateTime());
    const QString end = stamp(ui->dateTimeEnd->dateTime());
    QString place = windowTitle();
    place.remove(QStringLiteral("Zelkon-просмотр логов. "));
    const QString source = chkLogFileShow->isChecked() ? edtLogFile->text() : QStringLiteral("БД");

    QString html = QStringLiteral("<html>") + QStringLiteral("<title> Отчет </title><body>") +
                   QStringLiteral("<H2><P align=center>Отчет о событиях на период: </P><P "
                                  "align=center> с ") +
                   begin + QStringLiteral(" по ") + end + QStringLiteral("</P></title></H2>") +
                   QStringLiteral("<P><b>Место сбора данных:</b> ") + place.toHtmlEscaped() +
                   QStringLiteral(" </p>") + QStringLiteral("<P><b>Источник: </b> ") +
                   source.toHtmlEscaped() + QStringLiteral(" </p>") +
                   QStringLiteral("<P><b>Дата сбора данных:</b> ") +
                   stamp(QDateTime::currentDateTime()) + QStringLiteral(" </p>") +
                   QStringLiteral("<P><b>Используемые фильтры: </b></p>");

    const struct
    {
        bool used;
        const char *label;
        QString value;
    } filters[] = {
        {ui->chkEnUsrF->isChecked(), ") По пользователю: ", ui->comboUser->currentText()},
        {ui->chkEnNPO->isChecked(), ") По ПО: ", ui->comboPO->currentText()},
        // The address the table is filtered by, which the field shows once typing has ended.
        {ui->chkEnRVSF->isChecked(), ") По объекту с IP: ", elementFilter},
        {ui->chkEnTrainF->isChecked(), ") По локомотиву с № ", ui->spnNTrain->text()},
    };
    int n = 0;
    for (const auto &f : filters) {
        if (f.used)
            html += QStringLiteral("<P>") + QString::number(++n) + QString::fromUtf8(f.label) +
                    f.value.toHtmlEscaped() + QStringLiteral(".</p>");
    }
    if (n == 0)
        html += QStringLiteral("<P>Нет</p>");

    html += QStringLiteral("<P><b>Отображаемые события: </b></p>");
    const struct
    {
        QCheckBox *box;
        const char *text;
    } classes[] = {
        {ui->chkSYS, ") Системные события.</p>"},
        {ui->chkMAP, ") События карты.</p>"},
        {ui->chkCFG, ") События конфигуратора.</p>"},
        {ui->chkRVS, ") События объектов радиосети.</p>"},
        {ui->chkUSR, ") События пользователей.</p>"},
        {ui->chkProto, ") События прототипов.</p>"},
        {ui->chkTrain, ") События локомотивов.</p>"},
    };
    n = 0;
    for (const auto &c : classes) {
        if (c.box->isChecked())
            html += QStringLiteral("<P>") + QString::number(++n) + QString::fromUtf8(c.text);
    }
    if (n == 0)
        html += QStringLiteral("<P>Нет</p>");
    html += QStringLiteral("<Table border=3 cellspacing=0 cellpadding=3>") +
            QStringLiteral("<caption><b>Таблица событий<></caption>");
    return html;
}

// The table as it stands, and the total.
QString MainWindow::reportTable() const
{
    QString html = QStringLiteral("<tr>");
    for (const char *title : {"№", "ПО", "Пользователь", "Объект", "Событие", "Значение события",
                              "Дата Время", "Комментарии"})
        html += QStringLiteral("<td>") + QString::fromUtf8(title) + QStringLiteral("</td>");
    html += QStringLiteral("</tr>");
    const int rows = tableModel->rowCount();
    for (int row = 0; row < rows; ++row) {
        html += QStringLiteral("<tr><td>") + QString::number(row + 1) + QStringLiteral("</td>");
        for (int column = 0; column < EventTableModel::Columns; ++column)
            html += QStringLiteral("<td>") + tableModel->text(row, column).toHtmlEscaped() +
                    QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</Table>") + QStringLiteral("<P><b>Итого: </b>") +
            QString::number(rows) + QStringLiteral("</p>") +
            QStringLiteral("</body></html>");
    return html;
}

namespace {

// Whether a line of a laid-out block ends inside a word.
bool splitsWords(const QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        const QString text = block.text();
        for (int l = 0; layout && l + 1 < layout->lineCount(); ++l) {
            const QTextLine line = layout->lineAt(l);
            const int end = line.textStart() + line.textLength();
            if (end > 0 && end < text.size() && text.at(end - 1).isLetterOrNumber() &&
                text.at(end).isLetterOrNumber())
                return true;
        }
    }
    return false;
}

// Whether the document (a table that cannot be narrower) reaches beyond the page's width.
bool tooWide(QTextDocument &document)
{
    const QRectF laidOut = document.documentLayout()->frameBoundingRect(document.rootFrame());
    return laidOut.right() > document.pageSize().width() + 1;
}

} // namespace

// Laid out on the printer's page at the screen's resolution (print() scales it to the printer).
// The table's columns are as wide as their longest words where the page allows, so no word is
// split across lines: the text gets smaller until the table fits, down to 6 points; only a table
// that does not fit even then has its longest words split, rather than cut at the page's edge.
std::unique_ptr<QTextDocument> MainWindow::reportDocument(const QString &html,
                                                          const QPrinter &printer) const
{
    auto document = std::make_unique<QTextDocument>();
    const QSizeF page = printer.pageLayout().paintRect(QPageLayout::Point).size() * (96.0 / 72.0);
    document->setPageSize(page);
    QFont font = document->defaultFont();
    if (font.pointSizeF() <= 0)
        font.setPointSizeF(9);
    QTextOption words;
    words.setWrapMode(QTextOption::WordWrap);
    for (qreal size = font.pointSizeF(); size >= 6; size -= 0.5) {
        font.setPointSizeF(size);
        document->setDefaultFont(font);
        document->setDefaultTextOption(words);
        document->setHtml(html);
        document->size(); // lays it out
        if (!tooWide(*document) && !splitsWords(*document))
            return document;
    }
    QTextOption anywhere;
    anywhere.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(anywhere);
    document->setHtml(html);
    document->setPageSize(page);
    return document;
}

void MainWindow::on_aPrintLog_triggered()
{
    QPrinter printer(QPrinter::HighResolution);
    if (preparePrinter)
        preparePrinter(printer);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;

    QString html = reportHead();
    reloadIfStarted();
    html += reportTable();
    lastReport = html;

    const std::unique_ptr<QTextDocument> document = reportDocument(html, printer);
    document->print(&printer);
    // A printer that failed, or a file printer that produced no file, printed nothing.
    const bool failed =
        printer.printerState() == QPrinter::Error ||
        (!printer.outputFileName().isEmpty() && QFileInfo(printer.outputFileName()).size() == 0);
    if (failed) {
        QMessageBox::critical(this, QStringLiteral("Печать отчета"),
                              QStringLiteral("Ошибка печати. Отчет не напечатан"));
        return;
    }
    if (eventLogger)
        eventLogger->Post_Event(1,
                                QStringLiteral("с ") + stamp(ui->dateTimeBegin->dateTime()) +
                                    QStringLiteral(" по ") + stamp(ui->dateTimeEnd->dateTime()),
                                ReportPrinted, 0, QString());
}
