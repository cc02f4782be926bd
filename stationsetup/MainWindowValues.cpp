#include "MainWindow.h"

#include "FormKeys.h"
#include "QDigitLineWithConst.h"
#include "QDigitScroll.h"

#include "ConfAttributes.h"
#include "params/ContainerLayout.h"
#include "params/ParamRows.h"
#include "params/VarbindValue.h"
#include "platform/LegacyText.h"
#include "text/NameList.h"
#include "widgets/QDigitLine.h"
#include "widgets/StoredValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QScrollArea>
#include <QTextCodec>

using ContainerLayout::Kind;
using ParamRows::Row;

namespace {

using ConfAttribute::CheckBoxValues;

// The number a choice-number row's editor shows.
QVariant shownNumber(QWidget *w, const Row &row)
{
    if (auto *check = qobject_cast<QCheckBox *>(w)) {
        const QStringList values = row.attributeFields(CheckBoxValues);
        return QVariant::fromValue<qulonglong>(
            quint64(ParamRows::number(values.value(check->isChecked() ? 0 : 1))));
    }
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        const QList<qint64> keys = row.valueKeys();
        const QStringList texts = row.valueTexts();
        const int i = texts.indexOf(combo->currentText());
        return QVariant::fromValue<qulonglong>(i < 0 ? 0 : quint64(keys.at(i)));
    }
    if (auto *withConst = qobject_cast<QDigitLineWithConst *>(w))
        return QVariant::fromValue<qulonglong>(quint64(withConst->Get_Value()));
    if (auto *digits = qobject_cast<QDigitLine *>(w))
        return QVariant::fromValue<qulonglong>(quint64(digits->Get_Value()));
    if (auto *scroll = qobject_cast<QDigitScroll *>(w))
        return QVariant::fromValue<qulonglong>(quint64(qint64(scroll->Get_Value())));
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return QVariant::fromValue<qulonglong>(edit->text().toULongLong());
    return QVariant();
}

QString macText(const QByteArray &octets)
{
    QStringList parts;
    for (int i = 0; i < 6; ++i)
        parts << QString::number(i < octets.size() ? quint8(octets.at(i)) : 0, 16);
    return parts.join(QLatin1Char(':')).toUpper();
}

} // namespace

QTextCodec *MainWindow::stationCodec() const
{
    return ContainerLayout::codecFor(ConfPrototype ? ConfPrototype->Get_Codec().toLatin1()
                                                   : QByteArray());
}

void MainWindow::Decode_Container_Value(QByteArray &bytes, OIDPrototipe &param, qint64 key,
                                        int table)
{
    const quint32 t = quint32(table);
    const int type = t == 0 ? param.Get_Type() : Row::element(param, t).type();
    if (!ParamRows::isContainer(type)) {
        const QVariant value = ContainerLayout::readField(ContainerLayout::kindOf(type), bytes);
        if (value.isValid())
            ConfValues.insert(quint64(key), value);
        return;
    }
    for (const ContainerLayout::Value &v : ContainerLayout::decode(bytes, param, quint64(key), t))
        ConfValues.insert(v.key, v.value);
}

void MainWindow::Encode_Container_Value(QByteArray *bytes, OIDPrototipe &param, qint64 key,
                                        int table, int *bitPosition)
{
    const quint8 flag = param.Get_Flag();
    const auto valueOf = [this, flag](const Row &row, quint64 elementKey) {
        return ContainerLayout::shownValue(ConfWidgets, row, elementKey, flag, shownNumber);
    };
    // The fields are packed from the container's first bit; the whole container is appended.
    int bits = 0;
    bytes->append(ContainerLayout::encode(param, quint64(key), valueOf, stationCodec(),
                                          quint32(table), &bits));
    if (bitPosition)
        *bitPosition = bits % 8;
}

void MainWindow::Apply_Values_To_Form(const QMap<quint64, QVariant> &values, bool clearMarks)
{
    // The change reactions may add to the map passed (the form's own): the entries are those it
    // held when the application began.
    const QMap<quint64, QVariant> entries = values;
    QTextCodec *codec = stationCodec();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const quint64 key = it.key();
        const QVariant &value = it.value();
        const int rowIndex = ConfKeys.indexOf(key);

        if (rowIndex >= 0) {
            if (QListWidgetItem *item = ConfGroupItems.value(ConfParams.at(rowIndex).Get_OID())) {
                if (pConfList)
                    disconnect(pConfList, &QListWidget::itemChanged, this,
                               &MainWindow::pConfList_Change_Check);
                item->setCheckState(value.toULongLong() != 0 ? Qt::Checked : Qt::Unchecked);
                if (pConfList)
                    connect(pConfList, &QListWidget::itemChanged, this,
                            &MainWindow::pConfList_Change_Check, Qt::UniqueConnection);
            }
        }

        QWidget *w = ConfWidgets.value(key);
        if (!w)
            continue;
        const quint64 rowKey = FormKeys::rowOf(key);
        const int index = ConfKeys.indexOf(rowKey);
        if (index < 0)
            continue;
        OIDPrototipe &param = ConfParams[index];
        const quint32 element = FormKeys::elementOf(key);
        // The row whose texts the widget shows: the parameter's, or its container element's.
        const Row row = element == 0 ? Row::parameter(param) : Row::element(param, element);
        // A bit of a bit group, the first one's box standing under the row key itself.
        const bool bitBox = ((key >> 16) & 0xFF) != 0 ||
                            (element == 0 && ParamRows::isBitGroup(row.type()));

        bool applied = true;
        QString unshownValue; // the stored value when the field cannot show it
        // Bit boxes mark their row only when clicked, so a value put in by a template would
        // otherwise never be written; other editors mark through their change signals.
        bool bitsChanged = false;
        QString invalidText; // the warning's text when the value cannot be shown
        if (auto *check = qobject_cast<QCheckBox *>(w)) {
            if (bitBox && element == 0) {
                // A bit of a bit field: the read stored whether its box shows checked.
                bitsChanged = check->isChecked() != value.toBool();
                check->setChecked(value.toBool());
            } else if (element != 0 && ParamRows::isBitGroup(row.type())) {
                // A bit-group element: its value holds every bit.
                const quint64 bits = value.toULongLong();
                const QList<qint64> keys = row.valueKeys();
                for (int j = 0; j < keys.size(); ++j) {
                    auto *box = qobject_cast<QCheckBox *>(ConfWidgets.value(ParamRows::bitKey(key, j)));
                    const bool set = (bits & quint64(keys.at(j))) != 0;
                    if (box && box->isChecked() != (param.Get_Flag() != 0 ? set : !set)) {
                        bitsChanged = true;
                        box->setChecked(param.Get_Flag() != 0 ? set : !set);
                    }
                }
            } else if (bitBox) {
                applied = false;
            } else {
                const QString valuesText = row.attribute(CheckBoxValues);
                if (valuesText.isEmpty()) {
                    check->setChecked(value.toBool());
                } else {
                    const QStringList fields = ParamRows::fields(valuesText);
                    const qint64 checked = ParamRows::number(fields.value(0));
                    const int v = value.toInt();
                    if (v == checked) {
                        check->setChecked(true);
                    } else if (fields.size() > 1 && v == ParamRows::number(fields.at(1))) {
                        check->setChecked(false);
                    } else {
                        applied = false;
                        invalidText =
                            QStringLiteral("Параметр ") +
                            NameList::quoted(param.Get_Sub_Text(checked, row.table())) +
                            QStringLiteral(" имеет не корректное значение.\n Значение параметра "
                                           "изменено на корректное \n и помечено ") +
                            NameList::quoted(ParamRows::ChangeMark);
                    }
                }
            }
        } else if (auto *withConst = qobject_cast<QDigitLineWithConst *>(w)) {
            withConst->Set_Value(value.toLongLong());
            if (!withConst->Holds(value.toLongLong()))
                unshownValue = QString::number(value.toLongLong());
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            const QString text = param.Get_Sub_Text(qint64(value.toULongLong()), row.table());
            if (!text.isEmpty()) {
                combo->setCurrentText(text);
            } else {
                applied = false;
                const QLabel *name = ConfNameLabels.value(element == 0 ? rowKey : key);
                invalidText = QStringLiteral("Параметр ") +
                              NameList::quoted(name ? name->text() : QString()) +
                              QStringLiteral(" имеет не корректное значение.\n Значение параметра "
                                             "изменено на корректное и помечено ") +
                              NameList::quoted(ParamRows::ChangeMark);
            }
        } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(w)) {
            spin->setValue(value.toDouble());
            if (value.toDouble() < spin->minimum() || value.toDouble() > spin->maximum())
                unshownValue = QString::number(value.toDouble());
        } else if (auto *digits = qobject_cast<QDigitLine *>(w)) {
            digits->Set_Value(value.toLongLong());
            if (!digits->Holds(value.toLongLong()))
                unshownValue = QString::number(value.toLongLong());
        } else if (auto *scroll = qobject_cast<QDigitScroll *>(w)) {
            const int number = int(qint32(quint32(value.toULongLong())));
            scroll->Set_Value(number);
            if (!scroll->Holds(number))
                unshownValue = QString::number(number);
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            if (edit->inputMask().startsWith(ParamRows::AddressMask)) {
                const quint32 n = value.toByteArray().toUInt();
                edit->setText(QStringLiteral("%1.%2.%3.%4")
                                  .arg(n >> 24)
                                  .arg((n >> 16) & 0xFF)
                                  .arg((n >> 8) & 0xFF)
                                  .arg(n & 0xFF));
            } else if (edit->inputMask().startsWith(ParamRows::MacMask)) {
                edit->setText(macText(value.toByteArray()));
            } else {
                // The octets the station holds, in the type's codec (a value read as text holds
                // them as Windows-1251 characters).
                const QByteArray octets = value.userType() == QMetaType::QByteArray
                                              ? value.toByteArray()
                                              : LegacyText::encode(value.toString());
                edit->setText(codec->toUnicode(octets));
                edit->setCursorPosition(0);
            }
        } else {
            applied = false;
        }

        ConfUnshown.remove(key);
        if (!unshownValue.isEmpty()) {
            const QLabel *name = ConfNameLabels.value(element == 0 ? rowKey : key);
            ConfUnshown.insert(key, UnshownNote::line(UnshownNote::captionOf(name), unshownValue));
        }

        if (applied) {
            if (QLabel *mark = ConfMarkLabels.value(rowKey)) {
                if (clearMarks)
                    mark->setText(ParamRows::NoMark);
                else if (bitsChanged)
                    mark->setText(ParamRows::ChangeMark);
            }
            continue;
        }
        if (invalidText.isEmpty())
            continue;
        // A value the widget cannot show is replaced at the station by what it shows, for the
        // scalar parameters (OIDs ending in ".0") only.
        if (ParamRows::number(param.Get_OID().split(QLatin1Char('.')).last()) != 0)
            continue;
        QMessageBox::warning(this, QStringLiteral("Некорректные данные"), invalidText,
                             QMessageBox::Ok, QMessageBox::NoButton);
        if (QLabel *mark = ConfMarkLabels.value(rowKey))
            mark->setText(ParamRows::ChangeMark);
    }
    // Every page names what its fields cannot show; a note whose values show again goes.
    QHash<QWidget *, QStringList> lines;
    for (auto it = ConfUnshown.cbegin(); it != ConfUnshown.cend(); ++it) {
        const QWidget *field = ConfWidgets.value(it.key());
        for (QScrollArea *area : qAsConst(ConfPageAreas)) {
            if (field && area->widget() && area->widget()->isAncestorOf(field)) {
                lines[area->widget()] << it.value();
                break;
            }
        }
    }
    for (QScrollArea *area : qAsConst(ConfPageAreas))
        if (area->widget())
            UnshownNote::show(area->widget(), lines.value(area->widget()));
}

void MainWindow::Event_Conf_Update()
{
    Apply_Values_To_Form(ConfValues, true);
}
