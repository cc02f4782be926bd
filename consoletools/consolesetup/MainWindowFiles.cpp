// Configuration files, the three address tables, their sorts, exports and imports.
#include "MainWindow.h"

#include "ConsoleFiles.h"
#include "ui_MainWindow.h"
#include "widgets/SaveFileName.h"
#include "widgets/TypedField.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <cstring>

namespace {

const QString kConfigFilter = QStringLiteral("Файлы конфигурации ПС (*.ps_kal)");
const QString kTableFilter = QStringLiteral("Текстовые файлы (*.txt *.csv)");
// What the two filters list: a file saved without one would not be offered again.
const QStringList kConfigSuffixes{QStringLiteral(".ps_kal")};
const QStringList kTableSuffixes{QStringLiteral(".txt"), QStringLiteral(".csv")};
const QString kWarningTitle = QStringLiteral("ВНИМАНИЕ!");
const QString kTableDirectory = QStringLiteral("./");

} // namespace

void MainWindow::failBox(const QString &text)
{
    QMessageBox::critical(this, QStringLiteral("ОШИБКА!"), text);
}

bool MainWindow::writeWhole(const QString &path, const QByteArray &bytes, bool privateFile)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        failBox(QStringLiteral("Ошибка при открытии файла: %1\n").arg(path));
        return false;
    }
    if (privateFile)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        file.cancelWriting();
        failBox(QStringLiteral("Ошибка при записи файла"));
        return false;
    }
    return true;
}

void MainWindow::on_FileWriteButton_clicked()
{
    if (!imageFieldsAccepted(QStringLiteral("Сохранение конфигурации ПС в файл")))
        return;
    Ui_To_Image(-1);
    // The title is proposed as a file name, with the extension the Open dialog looks for.
    const QString proposed = SaveFileName::withSuffix(config_title, kConfigSuffixes);
    const QString chosen =
        QFileDialog::getSaveFileName(this, QStringLiteral("Сохранение конфигурации ПС в файл"),
                                     proposed.isEmpty() ? config_title : proposed, kConfigFilter);
    if (chosen.isEmpty())
        return;
    const QString path = SaveFileName::confirm(this, chosen, kConfigSuffixes, kWarningTitle);
    if (path.isEmpty())
        return;
    const QByteArray file =
        ConsoleFile::build(config_image, ui->comments->toPlainText(), crc_tables);
    // The PBX password rides in the file masked with a constant every copy of the program
    // holds: the file is the owner's alone.
    if (writeWhole(path, file, true))
        setWindowTitle(QLatin1Char('"') + path + QLatin1Char('"'));
}

void MainWindow::on_FileReadButton_clicked()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Чтение конфигурации ПС из файла"), QStringLiteral("./"),
        kConfigFilter);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failBox(QStringLiteral("Ошибка при открытии файла: %1\n").arg(path));
        return;
    }
    const QByteArray bytes = file.read(ConsoleFile::kSize);
    ConfigImage image;
    QString comment;
    if (!ConsoleFile::parse(bytes, crc_tables, &image, &comment)) {
        failBox(QStringLiteral("Неправильный формат файла или файл повреждён!"));
        return;
    }
    ui->comments->setPlainText(comment);
    config_image = image;
    config_title = path;
    Check_Image_Ranges();
    Image_To_Ui(-1);
    ui->RemoteIPEdit->setText(ui->IP_IPEdit->text());
}

MainWindow::Book MainWindow::radioBook() const
{
    return {ui->AB_tableWidget, ConfigImage::RadioBookAt, ConfigImage::kRadioEntries, false,
            ui->ABIPEdit, ui->ABNameEdit};
}

MainWindow::Book MainWindow::dmrBook() const
{
    return {ui->DMR_tableWidget, ConfigImage::DmrBookAt, ConfigImage::kDmrEntries, true,
            ui->DMRIDEdit, ui->DMRNameEdit};
}

MainWindow::Book MainWindow::consoleBook() const
{
    return {ui->PS_tableWidget, ConfigImage::ConsoleBookAt, ConfigImage::kConsoleEntries, false,
            ui->PSIPEdit, ui->PSNameEdit};
}

void MainWindow::storeEntry(const Book &book)
{
    const int r = book.table->currentRow();
    if (r < 0 || r >= book.rows)
        return;
    if (!TypedField::accepted(this, kWarningTitle, TypedField::faults(book.first)))
        return;
    const int entry = book.at + ConfigImage::kEntrySize * r;
    if (book.dmr)
        config_image.QStrToDmrId(book.first->text(), entry);
    else
        config_image.QStrToIP4(book.first->text(), entry);
    config_image.setText(book.name->text(), entry + 4, ConfigImage::kEntryNameSize, 0);
    book.table->item(r, 0)->setText(book.dmr ? config_image.DmrIdToQStr(entry)
                                             : config_image.IP4ToQStr(unsigned(entry)));
    book.table->item(r, 1)->setText(config_image.text(entry + 4, ConfigImage::kEntryNameSize));
}

void MainWindow::on_ABStoreButton_clicked() { storeEntry(radioBook()); }
void MainWindow::on_DMRStoreButton_clicked() { storeEntry(dmrBook()); }
void MainWindow::on_PSStoreButton_clicked() { storeEntry(consoleBook()); }

void MainWindow::selectEntry(const Book &book)
{
    if (sender() != book.table)
        return;
    const int r = book.table->currentRow();
    if (r < 0 || r >= book.rows)
        return;
    if (!TypedField::accepted(this, kWarningTitle, TypedField::faults(book.first)))
        return;
    const int entry = book.at + ConfigImage::kEntrySize * r;
    if (book.dmr) {
        book.first->setText(config_image.DmrIdToQStr(entry));
    } else {
        book.first->setText(config_image.IP4ToQStr(unsigned(entry)));
        book.first->setPalette(palette_valid);
    }
    book.name->setText(config_image.text(entry + 4, ConfigImage::kEntryNameSize));
}

void MainWindow::on_AB_tableWidget_itemSelectionChanged() { selectEntry(radioBook()); }
void MainWindow::on_DMR_tableWidget_itemSelectionChanged() { selectEntry(dmrBook()); }
void MainWindow::on_PS_tableWidget_itemSelectionChanged() { selectEntry(consoleBook()); }

void MainWindow::sortDmr(int (*compare)(const quint8 *, const quint8 *))
{
    using Entry = std::array<quint8, ConfigImage::kEntrySize>;
    std::array<Entry, ConfigImage::kDmrEntries> entries;
    quint8 *book = config_image.data() + ConfigImage::DmrBookAt;
    std::memcpy(entries.data(), book, sizeof entries);
    // Stable, so entries with equal keys keep their order.
    std::stable_sort(entries.begin(), entries.end(), [compare](const Entry &a, const Entry &b) {
        return compare(a.data(), b.data()) < 0;
    });
    std::memcpy(book, entries.data(), sizeof entries);
    Image_To_Ui(2);
}

void MainWindow::on_DMRSortNum_clicked() { sortDmr(Compare_Dmr_Id); }
void MainWindow::on_DMRSortName_clicked() { sortDmr(Compare_Dmr_Name); }

void MainWindow::exportBook(const Book &book)
{
    const QString chosen = QFileDialog::getSaveFileName(
        this, QStringLiteral("Экспорт адресной книги в файл"), kTableDirectory, kTableFilter);
    if (chosen.isEmpty())
        return;
    const QString path = SaveFileName::confirm(this, chosen, kTableSuffixes, kWarningTitle);
    if (path.isEmpty())
        return;
    writeWhole(path, ConsoleTable::exportText(config_image, {book.at, book.rows, book.dmr}), false);
}

void MainWindow::on_ABExportButton_clicked() { exportBook(radioBook()); }
void MainWindow::on_DMRExportButton_clicked() { exportBook(dmrBook()); }
void MainWindow::on_PSExportButton_clicked() { exportBook(consoleBook()); }

void MainWindow::importBook(const Book &book)
{
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Импорт адресной книги из файла"), kTableDirectory, kTableFilter);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failBox(QStringLiteral("Ошибка при открытии файла: %1\n").arg(path));
        return;
    }
    if (!ConsoleTable::import(file, config_image, {book.at, book.rows, book.dmr}))
        failBox(QStringLiteral("Ошибка при чтении файла"));
    Image_To_Ui(-1);
}

void MainWindow::on_ABImportButton_clicked() { importBook(radioBook()); }
void MainWindow::on_DMRImportButton_clicked() { importBook(dmrBook()); }
void MainWindow::on_PSImportButton_clicked() { importBook(consoleBook()); }
