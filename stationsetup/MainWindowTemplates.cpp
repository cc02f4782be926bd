#include "MainWindow.h"

#include "FormKeys.h"
#include "QDigitLineWithConst.h"
#include "QDigitScroll.h"
#include "TemplateFile.h"

#include "ConfAttributes.h"
#include "db/TemplateRows.h"
#include "db/WorkConnection.h"
#include "params/ContainerLayout.h"
#include "params/ParamRows.h"
#include "params/VarbindValue.h"
#include "platform/AtomicFile.h"
#include "widgets/QDigitLine.h"
#include "widgets/TemplateDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTextCodec>

using ParamRows::Row;

namespace {

constexpr uint Saved = 0x203;
constexpr uint Loaded = 0x204;

const QString NumberMask = QStringLiteral("99999999999999999999");
const QString FileSuffix = QStringLiteral(".tpset");

} // namespace

QMap<quint64, QVariant> MainWindow::collectFormValues(Collection collection)
{
    const bool file = collection == Collection::SettingsFile;
    QMap<quint64, QVariant> values = ConfValues;
    QTextCodec *codec = stationCodec();
    for (auto it = ConfWidgets.cbegin(); it != ConfWidgets.cend(); ++it) {
        const quint64 key = it.key();
        // The bit boxes of a bit field and the element widgets of a container count as marked
        // with their parameter, so that a template gives back what the form showed.
        const quint64 rowKey = FormKeys::rowOf(key);
        const QLabel *mark = ConfMarkLabels.value(rowKey);
        if (!mark || mark->text() != QLatin1String("*"))
            continue;
        const int rowIndex = ConfKeys.indexOf(rowKey);
        if (rowIndex < 0)
            continue;
        OIDPrototipe &param = ConfParams[rowIndex];
        // The record of the widget itself: the parameter's for its own editor; an element's
        // editor reads its element's texts, as the form built it.
        const quint32 element = FormKeys::elementOf(key);
        const Row row = element == 0 ? Row::parameter(param) : Row::element(param, element);
        const bool ownEditor = key == rowKey;
        // The bit boxes of a container's bit-group element show one value, the element's,
        // which the form holds as a whole: a box's truth would not go back into them.
        if (element != 0 && ParamRows::isBitGroup(row.type()))
            continue;

        QWidget *w = it.value();
        QVariant value;
        if (auto *check = qobject_cast<QCheckBox *>(w)) {
            // With its two values a check box is stored as the one it shows, in a file as well:
            // a truth value would not go back into it.
            const QString valuesText = row.attribute(ConfAttribute::CheckBoxValues);
            if (valuesText.isEmpty()) {
                value = check->isChecked();
            } else {
                const QStringList fields = ParamRows::fields(valuesText);
                value = int(ParamRows::number(fields.value(check->isChecked() ? 0 : 1)));
            }
        } else if (auto *withConst = qobject_cast<QDigitLineWithConst *>(w)) {
            value = qlonglong(withConst->Get_Value());
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            const QList<qint64> keys = row.valueKeys();
            const QStringList texts = row.valueTexts();
            const int i = texts.indexOf(combo->currentText());
            if (i >= 0)
                value = QVariant::fromValue<qulonglong>(quint64(keys.at(i)));
        } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(w)) {
            value = spin->value();
        } else if (auto *digits = qobject_cast<QDigitLine *>(w)) {
            value = qlonglong(digits->Get_Value());
        } else if (auto *scroll = qobject_cast<QDigitScroll *>(w)) {
            value = scroll->Get_Value();
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            const QString mask = edit->inputMask();
            if (mask.startsWith(ParamRows::AddressMask)) {
                value = uint(VarbindValue::addressNumber(edit->text()));
            } else if (mask.startsWith(NumberMask)) {
                if (file)
                    value = edit->text();
                else
                    value = QVariant::fromValue<qulonglong>(edit->text().toULongLong());
            } else if (mask.startsWith(ParamRows::MacMask)) {
                value = VarbindValue::macOctets(edit->text());
            } else if (file) {
                value = edit->text();
            } else {
                QByteArray octets = codec->fromUnicode(edit->text());
                const int zero = octets.indexOf('\0');
                if (zero >= 0)
                    octets.truncate(zero);
                value = QString::fromLatin1(octets);
            }
        }
        if (value.isValid())
            values.insert(key, value);

        // A parameter whose group is switched off in the group list holds 0.
        if (!file && ownEditor) {
            const QListWidgetItem *item = ConfGroupItems.value(param.Get_OID());
            if (item && item->checkState() == Qt::Unchecked)
                values.insert(key, 0);
        }
    }
    return values;
}

QMap<quint64, QVariant> MainWindow::settingsFileValues()
{
    // A parameter's value under its row key: a bit group's as the bits its boxes show ticked,
    // a container's as its octets, so that neither loses what its boxes and elements hold.
    const QMap<quint64, QVariant> collected = collectFormValues(Collection::SettingsFile);
    QMap<quint64, QVariant> values;
    for (int i = 0; i < ConfParams.size() && i < ConfKeys.size(); ++i) {
        const quint64 rowKey = ConfKeys.at(i);
        OIDPrototipe &param = ConfParams[i];
        const Row row = Row::parameter(param);
        if (ParamRows::isBitGroup(param.Get_Type())) {
            if (!collected.contains(rowKey))
                continue;
            const QList<qint64> keys = row.valueKeys();
            quint64 bits = 0;
            for (int j = 0; j < keys.size(); ++j) {
                if (collected.value(ParamRows::bitKey(rowKey, j)).toBool())
                    bits |= quint64(keys.at(j));
            }
            values.insert(rowKey, QVariant::fromValue<qulonglong>(bits));
        } else if (ParamRows::isContainer(param.Get_Type())) {
            bool held = false;
            for (auto it = collected.cbegin(); it != collected.cend() && !held; ++it)
                held = FormKeys::rowOf(it.key()) == rowKey && FormKeys::elementOf(it.key()) != 0;
            if (!held)
                continue;
            QByteArray octets;
            int bit = 0;
            Encode_Container_Value(&octets, param, qint64(rowKey), 0, &bit);
            values.insert(rowKey, octets);
        } else if (collected.contains(rowKey)) {
            values.insert(rowKey, collected.value(rowKey));
        }
    }
    return values;
}

void MainWindow::putSettingsValue(QMap<quint64, QVariant> &values, int index,
                                  const QVariant &value)
{
    const quint64 rowKey = ConfKeys.value(index);
    OIDPrototipe &param = ConfParams[index];
    const int type = param.Get_Type();
    if (ParamRows::isBitGroup(type) && value.userType() != QMetaType::Bool) {
        // The bits ticked; a file that holds a truth value here holds only the first box's.
        const QList<qint64> keys = Row::parameter(param).valueKeys();
        const quint64 bits = value.toULongLong();
        for (int j = 0; j < keys.size(); ++j)
            values.insert(ParamRows::bitKey(rowKey, j), (bits & quint64(keys.at(j))) != 0);
        return;
    }
    if (ParamRows::isContainer(type) && value.userType() == QMetaType::QByteArray) {
        for (const ContainerLayout::Value &v :
             ContainerLayout::decode(value.toByteArray(), param, rowKey))
            values.insert(v.key, v.value);
        return;
    }
    values.insert(rowKey, value);
}

QMap<quint64, QVariant> MainWindow::textsAsOctets(QMap<quint64, QVariant> values)
{
    // A template holds a text as one character per octet; given to the form as such, it would
    // pass through Windows-1251 and lose every octet that code page has no character for.
    // A text with any character above 255 is one the form read (Windows-1251 already).
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it.value().userType() != QMetaType::QString)
            continue;
        QWidget *w = ConfWidgets.value(it.key());
        auto *edit = qobject_cast<QLineEdit *>(w);
        if (!edit || qobject_cast<QDigitLine *>(w) || qobject_cast<QDigitLineWithConst *>(w) ||
            edit->inputMask().startsWith(ParamRows::AddressMask) ||
            edit->inputMask().startsWith(ParamRows::MacMask))
            continue;
        const QString text = it.value().toString();
        bool octets = true;
        for (const QChar c : text)
            octets = octets && c.unicode() <= 0xFF;
        if (octets)
            it.value() = text.toLatin1();
    }
    return values;
}

TemplateDialogs::Store MainWindow::templateStore()
{
    return {this, m_connection, TemplateRows::Owner::Station, quint32(ConfTypeNumber),
            m_logger.get()};
}

void MainWindow::Event_Conf_Save_Shablon()
{
    if (!typedValuesAccepted(QStringLiteral("Сохранение установок")))
        return;
    QString text = m_stationName;
    if (!TemplateDialogs::askNote(this, &text))
        return;

    TemplateFile::ValueMap map;
    const QMap<quint64, QVariant> values = collectFormValues(Collection::Template);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        map.insert(qint64(it.key()), it.value());
    TemplateDialogs::save(templateStore(), text, TemplateFile::encodeMap(map));
}

void MainWindow::Event_Conf_Load_Shablon()
{
    const QString title = QStringLiteral("Загрузка установок");
    // The repeater tool keeps its packets in the same table, possibly under the same number:
    // they are no templates of a station type.
    const TemplateDialogs::Choice choice = TemplateDialogs::chooseStored(
        templateStore(), &pShablonDialog, &pShablonTable, [this] { Delete_Selected_Shablon(); });
    if (!choice.accepted || !choice.selected)
        return;
    const quint32 id = choice.id;
    const QString note = choice.note;

    bool ran = false;
    bool found = false;
    QByteArray blob;
    QString error = TemplateRows::noConnection();
    if (m_connection) {
        ran = m_connection->exec(
            QStringLiteral("select shablon_data from rvsprototipeshablon where id_shablon=? and "
                           "num_rvsprototipe=? and ") +
                TemplateRows::otherCondition(),
            {id, ConfTypeNumber}, WorkConnection::Repeatable);
        error = m_connection->statementError();
        found = ran && m_connection->query()->next();
        if (found)
            blob = m_connection->query()->value(0).toByteArray();
    }
    if (!ran) {
        TemplateDialogs::logFailure(templateStore(), error);
        QMessageBox::information(this, title, QStringLiteral("Ошибка в получении данных с сервера"));
        return;
    }
    // A template removed since the list was read, or one that is not whole, loads nothing:
    // half a template would mark values nobody chose.
    TemplateFile::ValueMap map;
    if (!found || !TemplateFile::decodeMap(blob, &map)) {
        QMessageBox::warning(this, title,
                             QStringLiteral("Ошибка загрузки установок. Данные не загружены"));
        return;
    }
    QMap<quint64, QVariant> values;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        values.insert(quint64(it.key()), it.value());
    Apply_Values_To_Form(textsAsOctets(values), false);
    TemplateDialogs::loaded(templateStore(), title, note);
}

void MainWindow::Delete_Selected_Shablon()
{
    TemplateDialogs::removeChosen(templateStore(), pShablonDialog, pShablonTable);
}

void MainWindow::Event_Exp_Shablon()
{
    const QString title = QStringLiteral("Сохранение установок");
    if (!typedValuesAccepted(title))
        return;
    QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Выбрать файл конфигурации"),
                                                QStringLiteral("*.tpset"),
                                                QStringLiteral("*.tpset"));
    if (name.isEmpty()) {
        QMessageBox::warning(this, title, QStringLiteral("Не выбран ни один файл"));
        return;
    }
    if (!name.contains(FileSuffix))
        name += FileSuffix;
    const QMap<quint64, QVariant> values = settingsFileValues();
    QList<TemplateFile::SettingsPair> pairs;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int index = ConfKeys.indexOf(it.key());
        if (index >= 0)
            pairs << TemplateFile::SettingsPair(ConfParams.at(index).Get_OID(), it.value());
    }
    const QByteArray bytes =
        TemplateFile::encodeSettings(ConfPrototype ? ConfPrototype->Get_Name() : QString(), pairs);
    // Written aside and put in place only when whole: a failed export leaves an earlier file.
    switch (AtomicFile::write(name, bytes)) {
    case AtomicFile::Written:
        break;
    case AtomicFile::OpenFailed:
        QMessageBox::warning(this, title, QStringLiteral("Ошибка открытия конфигурации"));
        return;
    case AtomicFile::WriteFailed:
        QMessageBox::warning(this, title, QStringLiteral("Ошибка записи данных в файл"));
        return;
    }
    if (m_logger)
        m_logger->Write_Event(1, name, Saved, 0, QString());
    QMessageBox::information(this, title, QStringLiteral("Данные успешно сохранены в файл ") + name);
}

void MainWindow::Event_Imp_Shablon()
{
    const QString title = QStringLiteral("Загрузка установок");
    const QString name = QFileDialog::getOpenFileName(
        this, QStringLiteral("Выбрать файл установок"), QStringLiteral("*.tpset"),
        QStringLiteral("*.tpset"));
    if (name.isEmpty()) {
        QMessageBox::warning(this, title, QStringLiteral("Не выбран ни один файл"));
        return;
    }
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(this, title, QStringLiteral("Ошибка открытия конфигурации"));
        return;
    }
    const QByteArray bytes = file.readAll();
    const bool read = file.error() == QFileDevice::NoError;
    file.close();

    QString typeName;
    int pos = 0;
    const bool named = read && TemplateFile::readSettingsName(bytes, &typeName, &pos);
    if (named && typeName != (ConfPrototype ? ConfPrototype->Get_Name() : QString())) {
        QMessageBox::information(this, title,
                                 QStringLiteral("Данные файла для другого типа объекта"));
        return;
    }
    // A file that ends early or holds what no form wrote changes nothing.
    QList<TemplateFile::SettingsPair> pairs;
    if (!named || !TemplateFile::readSettingsPairs(bytes, pos, &pairs)) {
        QMessageBox::warning(this, title, QStringLiteral("Ошибка чтения конфигурации"));
        return;
    }
    QMap<quint64, QVariant> values;
    for (const TemplateFile::SettingsPair &pair : qAsConst(pairs)) {
        for (int i = 0; i < ConfParams.size(); ++i) {
            if (ConfParams.at(i).Get_OID() == pair.first) {
                putSettingsValue(values, i, pair.second);
                break;
            }
        }
    }
    Apply_Values_To_Form(values, false);
    if (m_logger)
        m_logger->Write_Event(1, name, Loaded, 0, QString());
    QMessageBox::information(this, title, QStringLiteral("Установки успешно загружены"));
}
