// The image on the window's pages: refresh, store-back, option bytes and the range check.
#include "MainWindow.h"

#include "ImageMapping.h"
#include "ui_MainWindow.h"

#include "text/TypedValue.h"
#include "widgets/TypedField.h"

#include <QMessageBox>

namespace {

enum Page { NetworkPage, RadioPage, DmrPage, PbxPage, PhonePage, ConsolePage, OptionsPage };

bool runs(int section, int page)
{
    return page < 0 || page == section;
}

} // namespace

QList<QPair<QLineEdit *, int>> MainWindow::networkAddressEdits() const
{
    return {{ui->IP_IPEdit, ConfigImage::OwnAddressAt},   {ui->Gate_IPEdit, ConfigImage::GatewayAt},
            {ui->Admin1_IPEdit, ConfigImage::Admin1At},   {ui->Admin2_IPEdit, ConfigImage::Admin2At},
            {ui->Admin3_IPEdit, ConfigImage::Admin3At},   {ui->ServMon_IPEdit, ConfigImage::Admin4At},
            {ui->ServMo2_IPEdit, ConfigImage::Admin5At},  {ui->ServMo3_IPEdit, ConfigImage::Admin6At},
            {ui->NTPServ_IPEdit, ConfigImage::NtpServerAt}};
}

void MainWindow::bookToUi(QTableWidget *table, int at, int rows, bool dmr)
{
    for (int r = 0; r < rows; ++r) {
        const int entry = at + ConfigImage::kEntrySize * r;
        table->item(r, 0)->setText(dmr ? config_image.DmrIdToQStr(entry)
                                       : config_image.IP4ToQStr(unsigned(entry)));
        table->item(r, 1)->setText(config_image.text(entry + 4, ConfigImage::kEntryNameSize));
    }
}

void MainWindow::Image_To_Ui(int page)
{
    if (runs(NetworkPage, page)) {
        ui_writeback = false;
        for (const auto &[edit, offset] : networkAddressEdits()) {
            if (keepsTyped(edit, page))
                continue;
            edit->setText(config_image.IP4ToQStr(unsigned(offset)));
            edit->setPalette(palette_valid);
        }
        Combo_From_Image(20, ui->comboBox_20);
        Combo_From_Image(72, ui->comboBox_72);
        ui_writeback = true;
    }
    if (runs(RadioPage, page)) {
        ui_writeback = false;
        bookToUi(ui->AB_tableWidget, ConfigImage::RadioBookAt, ConfigImage::kRadioEntries, false);
        const int entry = ConfigImage::RadioBookAt +
                          ConfigImage::kEntrySize * qMax(0, ui->AB_tableWidget->currentRow());
        ui->ABIPEdit->setText(config_image.IP4ToQStr(unsigned(entry)));
        ui->ABIPEdit->setPalette(palette_valid);
        ui->ABNameEdit->setText(config_image.text(entry + 4, ConfigImage::kEntryNameSize));
        ui_writeback = true;
    }
    if (runs(DmrPage, page)) {
        ui_writeback = false;
        bookToUi(ui->DMR_tableWidget, ConfigImage::DmrBookAt, ConfigImage::kDmrEntries, true);
        const int entry = ConfigImage::DmrBookAt +
                          ConfigImage::kEntrySize * qMax(0, ui->DMR_tableWidget->currentRow());
        ui->DMRIDEdit->setText(config_image.DmrIdToQStr(entry));
        ui->DMRIDEdit->setPalette(palette_valid);
        ui->DMRNameEdit->setText(config_image.text(entry + 4, ConfigImage::kEntryNameSize));
        ui_writeback = true;
    }
    if (runs(PbxPage, page)) {
        ui_writeback = false;
        ui->PBXPassChng_label->setText(QString());
        const quint8 enabled = config_image[ConfigImage::SipEnabledAt];
        ui->checkBox_128->setTristate(enabled > 1);
        ui->checkBox_128->setCheckState(enabled == 0   ? Qt::Unchecked
                                        : enabled == 1 ? Qt::Checked
                                                       : Qt::PartiallyChecked);
        ui->checkBox_128->setPalette(enabled > 1 ? palette_invalid : palette_valid);
        if (!keepsTyped(ui->PBXIPEdit, page)) {
            ui->PBXIPEdit->setText(config_image.IP4ToQStr(ConfigImage::PbxAddressAt));
            ui->PBXIPEdit->setPalette(palette_valid);
        }
        if (config_image.word16(ConfigImage::SipPortAt) == 0)
            config_image.setWord16(ConfigImage::SipPortAt, 5060);
        if (!keepsTyped(ui->PBXPortEdit, page))
            ui->PBXPortEdit->setText(QString::number(config_image.word16(ConfigImage::SipPortAt)));
        ui->PBXLoginEdit->setText(config_image.text(ConfigImage::SipLoginAt, 16));
        ui->PBXDomainEdit->setText(config_image.text(ConfigImage::SipDomainAt, 32));
        ui->PBXSipNameEdit->setText(config_image.text(ConfigImage::SipNameAt, 16));
        ui->PBXDisplayNameEdit->setText(config_image.text(ConfigImage::SipDisplayNameAt, 32));
        Combo_From_Image(75, ui->comboBox_75);
        Combo_From_Image(76, ui->comboBox_76);
        Combo_From_Image(77, ui->comboBox_77);
        Combo_From_Image(129, ui->comboBox_129);
        ui_writeback = true;
    }
    if (runs(PhonePage, page)) {
        ui_writeback = false;
        for (int k = 0; k < ConfigImage::kPhoneEntries; ++k) {
            const int entry = ConfigImage::PhoneBookAt + ConfigImage::kPhoneEntrySize * k;
            findChild<QLineEdit *>(QStringLiteral("TelNumberEdit_%1").arg(k + 1))
                ->setText(config_image.text(entry, ConfigImage::kPhoneNumberSize));
            findChild<QLineEdit *>(QStringLiteral("TelNameEdit_%1").arg(k + 1))
                ->setText(config_image.text(entry + ConfigImage::kPhoneNumberSize,
                                            ConfigImage::kPhoneNameSize));
        }
        ui_writeback = true;
    }
    if (runs(ConsolePage, page)) {
        ui_writeback = false;
        bookToUi(ui->PS_tableWidget, ConfigImage::ConsoleBookAt, ConfigImage::kConsoleEntries,
                 false);
        const int entry = ConfigImage::ConsoleBookAt +
                          ConfigImage::kEntrySize * qMax(0, ui->PS_tableWidget->currentRow());
        ui->PSIPEdit->setText(config_image.IP4ToQStr(unsigned(entry)));
        ui->PSIPEdit->setPalette(palette_valid);
        ui->PSNameEdit->setText(config_image.text(entry + 4, ConfigImage::kEntryNameSize));
        ui_writeback = true;
    }
    if (runs(OptionsPage, page)) {
        ui_writeback = false;
        Combo_From_Image(73, ui->comboBox_73);
        Combo_From_Image(74, ui->comboBox_74);
        Combo_From_Image(78, ui->comboBox_78);
        Combo_From_Image(79, ui->comboBox_79);
        ui_writeback = true;
    }
    setWindowTitle(QLatin1Char('"') + config_title + QLatin1Char('"'));
}

void MainWindow::Ui_To_Image(int page)
{
    // A field that cannot hold what it shows stores nothing: the image keeps its value, the field
    // keeps what was typed, and a write or a save names it (imageFieldsAccepted).
    if (runs(NetworkPage, page)) {
        for (const auto &[edit, offset] : networkAddressEdits()) {
            if (TypedField::fault(edit).isEmpty())
                config_image.QStrToIP4(edit->text(), offset);
        }
    }
    if (runs(PbxPage, page)) {
        if (TypedField::fault(ui->PBXIPEdit).isEmpty())
            config_image.QStrToIP4(ui->PBXIPEdit->text(), ConfigImage::PbxAddressAt);
        if (TypedField::fault(ui->PBXPortEdit).isEmpty())
            config_image.setWord16(ConfigImage::SipPortAt,
                                   quint16(ui->PBXPortEdit->text().trimmed().toUInt()));
        config_image.setText(ui->PBXLoginEdit->text(), ConfigImage::SipLoginAt, 16, 1);
        config_image.setText(ui->PBXDomainEdit->text(), ConfigImage::SipDomainAt, 32, 1);
        config_image.setText(ui->PBXSipNameEdit->text(), ConfigImage::SipNameAt, 16, 1);
        config_image.setText(ui->PBXDisplayNameEdit->text(), ConfigImage::SipDisplayNameAt, 32, 3);
    }
    if (runs(PhonePage, page)) {
        for (int k = 0; k < ConfigImage::kPhoneEntries; ++k) {
            const int entry = ConfigImage::PhoneBookAt + ConfigImage::kPhoneEntrySize * k;
            config_image.setText(
                findChild<QLineEdit *>(QStringLiteral("TelNumberEdit_%1").arg(k + 1))->text(),
                entry, ConfigImage::kPhoneNumberSize, 2);
            config_image.setText(
                findChild<QLineEdit *>(QStringLiteral("TelNameEdit_%1").arg(k + 1))->text(),
                entry + ConfigImage::kPhoneNumberSize, ConfigImage::kPhoneNameSize, 0);
        }
    }
}

void MainWindow::Combo_From_Image(int offset, QComboBox *box)
{
    const RangeRow *row = rangeRowAt(offset);
    if (!box || !row)
        return;
    const int v = int(config_image[offset]) - row->min;
    if (v < 0 || v > row->max - row->min) {
        box->setCurrentIndex(-1);
        box->setPalette(palette_invalid);
    } else {
        box->setCurrentIndex(v);
        box->setPalette(palette_valid);
    }
}

void MainWindow::storeOption(int offset, QComboBox *box, int index)
{
    // The refresh sets indexes with write-back off; a box emptied by code stores nothing.
    if (!ui_writeback || index < 0)
        return;
    box->setPalette(palette_valid);
    config_image[offset] = quint8(index + rangeRowAt(offset)->min);
}

void MainWindow::on_comboBox_20_currentIndexChanged(int index) { storeOption(20, ui->comboBox_20, index); }
void MainWindow::on_comboBox_72_currentIndexChanged(int index) { storeOption(72, ui->comboBox_72, index); }
void MainWindow::on_comboBox_73_currentIndexChanged(int index) { storeOption(73, ui->comboBox_73, index); }
void MainWindow::on_comboBox_74_currentIndexChanged(int index) { storeOption(74, ui->comboBox_74, index); }
void MainWindow::on_comboBox_75_currentIndexChanged(int index) { storeOption(75, ui->comboBox_75, index); }
void MainWindow::on_comboBox_76_currentIndexChanged(int index) { storeOption(76, ui->comboBox_76, index); }
void MainWindow::on_comboBox_77_currentIndexChanged(int index) { storeOption(77, ui->comboBox_77, index); }
void MainWindow::on_comboBox_78_currentIndexChanged(int index) { storeOption(78, ui->comboBox_78, index); }
void MainWindow::on_comboBox_79_currentIndexChanged(int index) { storeOption(79, ui->comboBox_79, index); }
void MainWindow::on_comboBox_129_currentIndexChanged(int index) { storeOption(129, ui->comboBox_129, index); }

void MainWindow::on_checkBox_128_stateChanged(int state)
{
    if (!ui_writeback || (state != Qt::Unchecked && state != Qt::Checked))
        return;
    config_image[ConfigImage::SipEnabledAt] = state == Qt::Checked ? 1 : 0;
    ui->checkBox_128->setTristate(false);
    ui->checkBox_128->setPalette(palette_valid);
}

void MainWindow::on_tabWidget_1_tabBarClicked(int index)
{
    if (index >= 0)
        Ui_To_Image(ui->tabWidget_1->currentIndex());
}

void MainWindow::on_tabWidget_1_currentChanged(int index)
{
    if (index >= 0)
        Image_To_Ui(index);
}

void MainWindow::colourAddress(QLineEdit *edit, const QString &)
{
    // What a write or a save would refuse (imageFieldsAccepted), shown while it is typed.
    edit->setPalette(TypedField::fault(edit).isEmpty() ? palette_valid : palette_invalid);
}

bool MainWindow::keepsTyped(const QLineEdit *edit, int page) const
{
    // A page shown again keeps a value typed there that its field cannot hold; a new image (a
    // read, a file, «Очистить всё») replaces every field.
    return page >= 0 && !TypedField::fault(edit).isEmpty();
}

void MainWindow::attachTypedFields()
{
    const QList<QPair<QLineEdit *, const char *>> addresses{
        {ui->IP_IPEdit, "IP-адрес"},
        {ui->Gate_IPEdit, "Шлюз"},
        {ui->Admin1_IPEdit, "Администратор 1"},
        {ui->Admin2_IPEdit, "Администратор 2"},
        {ui->Admin3_IPEdit, "Администратор 3"},
        {ui->ServMon_IPEdit, "Администратор 4"},
        {ui->ServMo2_IPEdit, "Администратор 5"},
        {ui->ServMo3_IPEdit, "Администратор 6"},
        {ui->NTPServ_IPEdit, "Сервер времени (NTP)"},
        {ui->PBXIPEdit, "IP-адрес АТС"},
        {ui->ABIPEdit, "IP-адрес радиостанции"},
        {ui->PSIPEdit, "IP-адрес ПС в списке"},
        {ui->RemoteIPEdit, "IP-адрес ПС"}};
    // An address left blank is none (0.0.0.0), as the image holds an unused one; the console's
    // own address is judged where it is used (ConsoleAddress).
    for (const auto &[edit, name] : addresses)
        TypedField::attach(edit, TypedValue::Shape::Address, QString::fromUtf8(name),
                           edit == ui->RemoteIPEdit ? TypedField::Blank::Refused
                                                    : TypedField::Blank::MeansNone);
    TypedField::attachNumber(ui->PBXPortEdit, 65535, QStringLiteral("Порт АТС"));
    TypedField::attachNumber(ui->DMRIDEdit, ConfigImage::kMaxDmrId, QStringLiteral("DMR ID"));
}

bool MainWindow::imageFieldsAccepted(const QString &title)
{
    QList<const QWidget *> fields{ui->PBXIPEdit, ui->PBXPortEdit};
    for (const auto &pair : networkAddressEdits())
        fields << pair.first;
    return TypedField::accepted(this, title, TypedField::faults(fields));
}

void MainWindow::on_IP_IPEdit_textEdited(const QString &text) { colourAddress(ui->IP_IPEdit, text); }
void MainWindow::on_Gate_IPEdit_textEdited(const QString &text) { colourAddress(ui->Gate_IPEdit, text); }
void MainWindow::on_Admin1_IPEdit_textEdited(const QString &text) { colourAddress(ui->Admin1_IPEdit, text); }
void MainWindow::on_Admin2_IPEdit_textEdited(const QString &text) { colourAddress(ui->Admin2_IPEdit, text); }
void MainWindow::on_Admin3_IPEdit_textEdited(const QString &text) { colourAddress(ui->Admin3_IPEdit, text); }
void MainWindow::on_ServMon_IPEdit_textEdited(const QString &text) { colourAddress(ui->ServMon_IPEdit, text); }
void MainWindow::on_ServMo2_IPEdit_textEdited(const QString &text) { colourAddress(ui->ServMo2_IPEdit, text); }
void MainWindow::on_ServMo3_IPEdit_textEdited(const QString &text) { colourAddress(ui->ServMo3_IPEdit, text); }
void MainWindow::on_NTPServ_IPEdit_textEdited(const QString &text) { colourAddress(ui->NTPServ_IPEdit, text); }
void MainWindow::on_PBXIPEdit_textEdited(const QString &text) { colourAddress(ui->PBXIPEdit, text); }
void MainWindow::on_ABIPEdit_textEdited(const QString &text) { colourAddress(ui->ABIPEdit, text); }
void MainWindow::on_PSIPEdit_textEdited(const QString &text) { colourAddress(ui->PSIPEdit, text); }
void MainWindow::on_RemoteIPEdit_textEdited(const QString &text) { colourAddress(ui->RemoteIPEdit, text); }

void MainWindow::Check_Image_Ranges()
{
    ui_writeback = false;
    QList<int> wrong;
    for (const RangeRow &row : range_table) {
        const int v = config_image[row.offset];
        if (v < row.min || v > row.max) {
            wrong << row.offset;
            ui->DebugMemo->appendPlainText(
                QStringLiteral("Wrong value:  [%1]=%2").arg(row.offset).arg(v));
            // The log below the normal window becomes visible; it stays so for the run.
            setMaximumHeight(600);
            setFixedHeight(600);
        }
    }
    if (!wrong.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("ВНИМАНИЕ!"),
                        QStringLiteral("Некоторые параметры конфигурации имеют значения "
                                       "превышающие допустимые."),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setInformativeText(QStringLiteral(
            "Предлагается установить заводские значения для этих параметров. Другие параметры "
            "исправляться не будут.\n\nИсправить параметры с неправильными значениями?"));
        if (box.exec() == QMessageBox::Yes) {
            for (const int offset : wrong)
                config_image[offset] = ConfigImage::factory()[offset];
        }
    }
    ui_writeback = true;
    Image_To_Ui(-1);
}
