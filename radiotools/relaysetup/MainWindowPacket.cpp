#include "MainWindow.h"

#include "RepeaterAddresses.h"
#include "RepeaterPacket.h"
#include "ui_MainWindow.h"
#include "widgets/SaveFileName.h"
#include "widgets/StoredValues.h"

#include <QFile>
#include <QFileDialog>
#include <QHash>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {
const QString kFileSuffix = QStringLiteral(".CT840D72");
const QString kFileFilter = QStringLiteral("*.CT840D72");

// A value the widget cannot show leaves it as it was (the record keeps the decoded value);
// Qt would otherwise clear a list's selection or clamp a spin box and store that instead.
void showIndex(QComboBox *combo, int index)
{
    if (index >= 0 && index < combo->count()) {
        combo->setCurrentIndex(index);
        return;
    }
    // Shown empty, never as another entry; the page's note names the value.
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(-1);
}

void showText(QComboBox *combo, const QString &text)
{
    if (combo->findText(text) >= 0) {
        combo->setCurrentText(text);
        return;
    }
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(-1);
}

void showValue(QSpinBox *spin, int value)
{
    if (value >= spin->minimum() && value <= spin->maximum())
        spin->setValue(value);
}
} // namespace

void MainWindow::Encoding_Packet(QByteArray *packet)
{
    *packet = RepeaterPacket::encode(m_config, m_packetId);
}

bool MainWindow::Decoding_Packet(QByteArray *packet)
{
    if (!RepeaterPacket::decode(*packet, &m_config, &m_packetId))
        return false;
    showConfig();
    m_config.Clear_Flags();
    return true;
}

bool MainWindow::addressesHold(const RepiterConfig &config, const QString &title,
                               const QString &refusal)
{
    const QList<RepeaterAddresses::Fault> faults = RepeaterAddresses::impossible(config);
    if (faults.isEmpty())
        return true;
    QMessageBox::warning(this, title,
                         refusal + QStringLiteral("\n\n") +
                             RepeaterAddresses::lines(faults).join(QLatin1Char('\n')));
    // The window's own configuration is mended where it was typed.
    if (&config == &m_config) {
        QLineEdit *const field = addressField(faults.first().field);
        QWidget *page = field;
        while (page->parentWidget() && page->parentWidget() != ui->stackedWidget)
            page = page->parentWidget();
        const int index = qMax(0, ui->stackedWidget->indexOf(page));
        pageButton(index)->setChecked(true);
        selectPage(index, true);
        field->setFocus();
        field->selectAll();
    }
    return false;
}

bool MainWindow::packetAddressesHold(const QByteArray &packet, const QString &title,
                                     const QString &refusal)
{
    RepiterConfig looked;
    quint16 id = 0;
    if (!RepeaterPacket::decode(packet, &looked, &id))
        return true; // no configuration at all: the decoder refuses it
    return addressesHold(looked, title, refusal);
}

QLineEdit *MainWindow::addressField(RepeaterAddresses::Field field) const
{
    switch (field) {
    case RepeaterAddresses::Field::Ip:
        return ui->e_IP;
    case RepeaterAddresses::Field::Mask:
        return ui->e_Mask;
    case RepeaterAddresses::Field::Gateway:
        return ui->e_Shluz;
    case RepeaterAddresses::Field::Multicast:
        return ui->e_Multicast;
    case RepeaterAddresses::Field::Console:
        break;
    }
    return ui->e_IP_Pult;
}

void MainWindow::markAddressFields()
{
    QHash<QLineEdit *, QStringList> faults;
    for (const RepeaterAddresses::Fault &f : RepeaterAddresses::impossible(m_config))
        faults[addressField(f.field)] << f.line.mid(3);
    for (QLineEdit *field : {ui->e_IP, ui->e_Mask, ui->e_Shluz, ui->e_Multicast, ui->e_IP_Pult}) {
        const QStringList why = faults.value(field);
        QPalette palette;
        if (!why.isEmpty()) {
            palette = field->palette();
            palette.setColor(QPalette::Base, QColor(255, 128, 128));
            palette.setColor(QPalette::Text, Qt::darkRed);
        }
        field->setPalette(palette);
        field->setToolTip(why.join(QLatin1Char('\n')));
    }
}

// Shows the record in the window. Each widget whose value changes stores its own reading back
// through its field slot, as an edit by the operator would.
void MainWindow::showConfig()
{
    const RepiterConfig &c = m_config;
    ui->l_Year->setText(QStringLiteral("Год: ") + QString::number(c.Get_Year()));
    ui->l_Number->setText(QStringLiteral("№ ") + QString::number(c.Get_Number()));
    ui->e_IP->setText(c.Get_IP());
    ui->e_Mask->setText(c.Get_Mask());
    ui->e_Shluz->setText(c.Get_Gateway());
    showIndex(ui->c_EthSpeed, c.Get_Eth_Speed());
    ui->e_IP_Pult->setText(c.Get_IP_Pult());
    const QString in = RepiterConfig::megahertz(c.Get_Frec_In()) + QStringLiteral(" МГц");
    showText(ui->c_Frec_In, in);
    showText(ui->c_Frec_In_2, in);
    const QString out = RepiterConfig::megahertz(c.Get_Frec_Out()) + QStringLiteral(" МГц");
    showText(ui->c_Frec_Out, out);
    showText(ui->c_Frec_Out_2, out);
    showIndex(ui->c_Power, c.Get_Power());
    showIndex(ui->c_Power_2, c.Get_Power());
    showValue(ui->s_PSh, c.Get_PSh());
    showIndex(ui->c_Attenuator, c.Get_Attenuator());
    ui->horizontalSlider->setValue(c.Get_Mode());
    showValue(ui->s_Color_Code, c.Get_Color_Code());
    showIndex(ui->c_Timeout_Sleep, c.Get_Timeout_Sleep());
    showIndex(ui->c_Timer_Answer, c.Get_Timer_Answer());
    showValue(ui->s_Lat_Grad, c.Get_Lat_Grad());
    showValue(ui->s_Lat_Minute, c.Get_Lat_Minute());
    showValue(ui->s_Lat_Secunde, c.Get_Lat_Secunde());
    showValue(ui->s_Lon_Grad, c.Get_Lon_Grad());
    showValue(ui->s_Lon_Minute, c.Get_Lon_Minute());
    showValue(ui->s_Lon_Secunde, c.Get_Lon_Secunde());
    ui->e_Multicast->setText(c.Get_Multicast());
    showIndex(ui->c_OneFrec, c.Get_One_Frec());
    markAddressFields();
    showUnshown();
}

void MainWindow::showUnshown()
{
    const RepiterConfig &c = m_config;
    QHash<QWidget *, QStringList> lines;
    // A value of the record that its field cannot show, named by the field's caption on the
    // field's page.
    const auto name = [&](QWidget *field, QWidget *caption, const QString &value) {
        QWidget *page = field;
        while (page->parentWidget() && page->parentWidget() != ui->stackedWidget)
            page = page->parentWidget();
        lines[page] << UnshownNote::line(UnshownNote::captionOf(caption), value);
    };
    const auto index = [&](QComboBox *field, QWidget *caption, int value) {
        if (value < 0 || value >= field->count())
            name(field, caption, QString::number(value));
    };
    const auto frequency = [&](QComboBox *field, QWidget *caption, quint32 hertz) {
        const QString text = RepiterConfig::megahertz(hertz) + QStringLiteral(" МГц");
        if (field->findText(text) < 0)
            name(field, caption, text);
    };
    const auto number = [&](QSpinBox *field, QWidget *caption, int value) {
        if (value < field->minimum() || value > field->maximum())
            name(field, caption, QString::number(value) + field->suffix());
    };
    index(ui->c_EthSpeed, ui->label_16, c.Get_Eth_Speed());
    frequency(ui->c_Frec_In, ui->label_19, c.Get_Frec_In());
    frequency(ui->c_Frec_Out, ui->label_20, c.Get_Frec_Out());
    index(ui->c_Power, ui->label_21, c.Get_Power());
    number(ui->s_PSh, ui->label_22, c.Get_PSh());
    index(ui->c_Attenuator, ui->label_23, c.Get_Attenuator());
    frequency(ui->c_Frec_In_2, ui->label_26, c.Get_Frec_In());
    frequency(ui->c_Frec_Out_2, ui->label_27, c.Get_Frec_Out());
    index(ui->c_Power_2, ui->label_28, c.Get_Power());
    number(ui->s_Color_Code, ui->label_29, c.Get_Color_Code());
    index(ui->c_Timeout_Sleep, ui->label_30, c.Get_Timeout_Sleep());
    index(ui->c_Timer_Answer, ui->label_31, c.Get_Timer_Answer());
    number(ui->s_Lat_Grad, ui->label_32, c.Get_Lat_Grad());
    number(ui->s_Lat_Minute, ui->label_32, c.Get_Lat_Minute());
    number(ui->s_Lat_Secunde, ui->label_32, c.Get_Lat_Secunde());
    number(ui->s_Lon_Grad, ui->label_33, c.Get_Lon_Grad());
    number(ui->s_Lon_Minute, ui->label_33, c.Get_Lon_Minute());
    number(ui->s_Lon_Secunde, ui->label_33, c.Get_Lon_Secunde());
    index(ui->c_OneFrec, ui->label_34, c.Get_One_Frec());
    for (int i = 0; i < ui->stackedWidget->count(); ++i) {
        QWidget *page = ui->stackedWidget->widget(i);
        UnshownNote::show(page, lines.value(page));
    }
}

void MainWindow::on_b_Save_To_File_clicked()
{
    const QString title = QStringLiteral("Сохранение конфигурации");
    if (!addressesHold(m_config, title,
                       QStringLiteral("Файл не сохранён: в нём невозможные адреса")))
        return;
    const QString chosen = QFileDialog::getSaveFileName(
        this, QStringLiteral("Выбрать файл конфигурации"), kFileFilter, kFileFilter);
    if (chosen.isEmpty()) {
        QMessageBox::warning(this, title, QStringLiteral("Не выбран ни один файл"));
        return;
    }
    const QString name = SaveFileName::confirm(this, chosen, {kFileSuffix}, title);
    if (name.isEmpty())
        return;
    // Written aside and put in place only when whole: a failed save leaves an earlier file.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) {
        QMessageBox::warning(this, title, QStringLiteral("Ошибка открытия конфигурации"));
        return;
    }
    QByteArray packet;
    Encoding_Packet(&packet);
    packet[1] = RepeaterPacket::kKindConfig;
    if (file.write(packet) != packet.size() || !file.flush() || !file.commit()) {
        QMessageBox::warning(this, title, QStringLiteral("Ошибка записи конфигурации"));
        return;
    }
    QMessageBox::information(this, title, QStringLiteral("Сохранение прошло успешно"));
}

void MainWindow::on_b_Load_From_File_clicked()
{
    const QString title = QStringLiteral("Загрузка конфигурации");
    const QString name = QFileDialog::getOpenFileName(
        this, QStringLiteral("Выбрать файл конфигурации"), kFileFilter, kFileFilter);
    if (name.isEmpty()) {
        QMessageBox::warning(this, title, QStringLiteral("Не выбран ни один файл"));
        return;
    }
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(this, title, QStringLiteral("Ошибка открытия конфигурации"));
        return;
    }
    // Only the packet's own bytes are read: a large file chosen by mistake costs nothing.
    QByteArray bytes = file.read(RepeaterPacket::kSize);
    file.close();
    if (!packetAddressesHold(bytes, title,
                             QStringLiteral("Файл не загружен: в нём невозможные адреса")))
        return;
    if (!Decoding_Packet(&bytes)) {
        QMessageBox::warning(this, title, QStringLiteral("Неправильный формат файла конфигурации"));
        return;
    }
    QMessageBox::warning(this, title, QStringLiteral("Загрузка прошла успешно"));
}
