#include "MainWindow.h"

#include "SubscriberLists.h"

#include "params/ParamRows.h"
#include "platform/LegacyText.h"
#include "widgets/QDigitLine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTextCodec>

namespace {

// The 32-bit number that address values carry as decimal text.
quint32 addressNumber(const QVariant &value)
{
    return value.toByteArray().toUInt();
}

QString addressText(quint32 u)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(u >> 24)
        .arg((u >> 16) & 0xFF)
        .arg((u >> 8) & 0xFF)
        .arg(u & 0xFF);
}

QString shortAddressText(quint32 u)
{
    return QStringLiteral("%1.%2.%3").arg(u >> 24).arg((u >> 16) & 0xFF).arg(u & 0xFFFF);
}

QString macText(const QByteArray &octets)
{
    QStringList parts;
    for (int i = 0; i < 6; ++i)
        parts << QString::number(i < octets.size() ? quint8(octets.at(i)) : 0, 16);
    return parts.join(QLatin1Char(':')).toUpper();
}

void fill(QTableWidget *table, int row, const QStringList &texts)
{
    for (int column = 0; column < texts.size() && column < table->columnCount(); ++column) {
        if (texts.at(column).isEmpty())
            continue;
        auto *item = new QTableWidgetItem(texts.at(column));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        table->setItem(row, column, item);
    }
}

} // namespace

// A list parameter's value: its caption and its records in the table(s). Only a top-level list
// finds its caption and second table.
void MainWindow::showSubscriberList(quint64 key, QTableWidget *table, const QVariant &value)
{
    if (key >> 24)
        return;
    const SubscriberLists::ListValue list = SubscriberLists::readList(value.toByteArray());
    if (auto *caption = qobject_cast<QLabel *>(
            MenuForm_Widgets.value((key & 0xFFFF) | SubscriberLists::CaptionKey)))
        caption->setText(list.caption);

    auto *second = qobject_cast<QTableWidget *>(
        MenuForm_Widgets.value((key & 0xFFFF) | SubscriberLists::SecondTableKey));
    int records = 0;
    switch (table->columnCount()) {
    case 12:
    case 14: {
        const SubscriberLists::Rows rows = table->columnCount() == 12
                                               ? SubscriberLists::decode48(list.records)
                                               : SubscriberLists::decode50(list.records);
        table->clearContents();
        table->setRowCount(rows.size());
        for (int i = 0; i < rows.size(); ++i)
            fill(table, i, rows.at(i));
        records = rows.size();
        break;
    }
    case 13: {
        const SubscriberLists::Rows51 rows = SubscriberLists::decode51(list.records);
        table->clearContents();
        table->setRowCount(0);
        table->setRowCount(rows.carried.size());
        for (int i = 0; i < rows.carried.size(); ++i)
            fill(table, i, rows.carried.at(i));
        if (second) {
            second->clearContents();
            second->setRowCount(0);
            second->setRowCount(rows.handHeld.size());
            for (int i = 0; i < rows.handHeld.size(); ++i)
                fill(second, i, rows.handHeld.at(i));
        }
        records = rows.carried.size() + rows.handHeld.size();
        break;
    }
    default:
        return;
    }

    showAllColumns(table);
    if (second)
        showAllColumns(second);

    // A list without records hides its box and its mark until records come again.
    const bool shown = records > 0;
    if (QWidget *box = table->parentWidget())
        box->setVisible(shown);
    if (QLabel *mark = MenuForm_Marks.value(key & 0xFFFFFF))
        mark->setVisible(shown);
}

void MainWindow::Update_MenuForm_Data(QMap<quint64, QVariant> *values, bool clearMarks)
{
    if (!values)
        return;
    QTextCodec *codec = nullptr;
    if (MenuForm_Prototype)
        codec = QTextCodec::codecForName(MenuForm_Prototype->Get_Codec().toLatin1());

    for (auto it = values->constBegin(); it != values->constEnd(); ++it) {
        const quint64 key = it.key();
        const QVariant &value = it.value();
        QWidget *editor = MenuForm_Widgets.value(key);
        if (!editor)
            continue;
        // The mark of a check box is its bit group's; of any other editor its row's.
        quint64 markKey = key & 0xFFFFFF;
        if (auto *check = qobject_cast<QCheckBox *>(editor)) {
            check->setChecked(value.toBool());
            markKey = key & 0xFFFF;
        } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            combo->setCurrentIndex(choiceIndex(key, value.toULongLong()));
        } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor)) {
            spin->setValue(value.toDouble());
        } else if (auto *digits = qobject_cast<QDigitLine *>(editor)) {
            digits->Set_Value(value.toLongLong());
        } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            const QString mask = line->inputMask().section(QLatin1Char(';'), 0, 0);
            if (mask == ParamRows::AddressMask) {
                line->setText(addressText(addressNumber(value)));
            } else if (mask == QLatin1String("999.999.99999")) {
                line->setText(shortAddressText(addressNumber(value)));
            } else if (mask == ParamRows::MacMask) {
                line->setText(macText(value.toByteArray()));
            } else {
                // Read again in the station type's own code page; a codec name that names none
                // leaves the suite's 8-bit text.
                const QByteArray bytes = LegacyText::encode(value.toString());
                line->setText(codec ? codec->toUnicode(bytes) : LegacyText::decode(bytes));
            }
        } else if (auto *table = qobject_cast<QTableWidget *>(editor)) {
            showSubscriberList(key, table, value);
            continue;
        } else {
            continue;
        }
        if (clearMarks) {
            if (QLabel *mark = MenuForm_Marks.value(markKey))
                mark->setText(ParamRows::NoMark);
        }
    }
    fitMenuFormWidth(false);
}

// The item of a choice that shows `value`: the one whose value text lies under that key; none
// when no value text does. (The position of the value among the texts would show the wrong
// item for keys with gaps, and a write would then send another key.)
int MainWindow::choiceIndex(quint64 key, quint64 value) const
{
    const int index = int((key >> 8) & 0xFF);
    if (index >= MenuForm_Params.size())
        return -1;
    const OIDPrototipe &p = MenuForm_Params.at(index);
    const quint32 element = quint32((key >> 24) & 0xFF);
    const ParamRows::Row row =
        element == 0 ? ParamRows::Row::parameter(p) : ParamRows::Row::element(p, element);
    return row.valueKeys().indexOf(qint64(value));
}
