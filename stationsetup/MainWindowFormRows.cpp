#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "FormKeys.h"
#include "QDigitLineWithConst.h"
#include "QDigitScroll.h"

#include "ConfAttributes.h"
#include "params/ParamRows.h"
#include "params/VarbindValue.h"
#include "widgets/QDigitLine.h"
#include "widgets/TypedField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

using ParamRows::Editor;
using ParamRows::Row;

namespace {

using ConfAttribute::Hidden, ConfAttribute::Link, ConfAttribute::AlsoHidden, ConfAttribute::Forced,
    ConfAttribute::CheckBoxValues, ConfAttribute::ValueOffset, ConfAttribute::Radix,
    ConfAttribute::Prefix, ConfAttribute::Suffix, ConfAttribute::LeadingZeros,
    ConfAttribute::attribute;

// A row that has no place on the form: its widgets stay recorded, but none shows.
void hideRow(QLayout *row)
{
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem *item = row->itemAt(i);
        if (QWidget *w = item->widget())
            w->hide();
        else if (QLayout *inner = item->layout())
            hideRow(inner);
    }
}

// The configurator's number line settings beyond the shared range rules.
struct LineFormat
{
    qint64 offset = 0;
    int radix = 10;
    QString prefix;
    QString suffix;
};

LineFormat lineFormat(const Row &row)
{
    LineFormat f;
    if (row.has(ValueOffset))
        f.offset = row.attributeNumber(ValueOffset);
    if (row.has(Radix))
        f.radix = int(row.attributeNumber(Radix));
    f.prefix = row.attribute(Prefix);
    f.suffix = row.attribute(Suffix);
    return f;
}

} // namespace

void MainWindow::Create_Param_Widget(OIDPrototipe &param, QBoxLayout *layout, qint64 key,
                                     int table, QWidget *parent)
{
    const quint64 widgetKey = quint64(key);
    const Row row = table == 0 ? Row::parameter(param) : Row::element(param, quint32(table));
    auto *line = new QHBoxLayout;
    const bool readOnly = row.readOnly();
    const bool hidden = row.has(Hidden) || row.has(AlsoHidden);
    // Address, OID and MAC rows are named by the parameter itself, also as elements.
    const QString ownName = param.Get_Text(qint64(quint64(param.Get_Key()) + ParamRows::Name));

    QLabel *markLabel = nullptr;
    QLabel *nameLabel = nullptr;
    QWidget *editor = nullptr;
    auto mark = [&] {
        markLabel = new QLabel(ParamRows::NoMark, parent);
        ConfMarkLabels.insert(widgetKey, markLabel);
        return markLabel;
    };
    auto name = [&](const QString &text) {
        nameLabel = new QLabel(text, parent);
        ConfNameLabels.insert(widgetKey, nameLabel);
        return nameLabel;
    };
    // Records the editor; a read-only one is disabled and reports no changes (false).
    auto record = [&](QWidget *w) {
        editor = w;
        ConfWidgets.insert(widgetKey, w);
        if (readOnly)
            w->setEnabled(false);
        return !readOnly;
    };
    auto standardRow = [&](const QString &text) {
        line->addWidget(mark(), 0);
        line->addWidget(name(text), 1);
        line->addWidget(editor, 2);
        line->addStretch(3);
    };
    auto textLine = [&](const QString &mask, const QString &text) {
        auto *edit = new QLineEdit(parent);
        if (!mask.isEmpty())
            edit->setInputMask(mask);
        if (record(edit))
            connect(edit, &QLineEdit::textChanged, this, &MainWindow::ChangeConfigData);
        standardRow(text);
        return edit;
    };
    // Addresses and MACs are written, kept and exported only as typed (typedValuesAccepted).
    auto typedLine = [&](const QString &mask, const QString &text, TypedValue::Shape shape) {
        TypedField::attach(textLine(mask, text), shape, text);
    };

    const Editor kind =
        !row.attribute(CheckBoxValues).isEmpty() && ParamRows::isChoiceNumber(row.type())
            ? Editor::ProgramOwn
            : ParamRows::editorFor(row);
    switch (kind) {
    case Editor::Choice: {
        auto *combo = new QComboBox(parent);
        QStringList texts = row.valueTexts();
        // A parameter that switches a group of the group list offers no "off" value here.
        if (ConfGroupItems.contains(param.Get_OID()) && !texts.isEmpty())
            texts.removeFirst();
        combo->addItems(texts);
        if (record(combo))
            connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                    &MainWindow::ChangeConfigData);
        standardRow(row.name());
        break;
    }
    case Editor::NumberLine: {
        const ParamRows::NumberRange range = ParamRows::numberRange(row);
        const LineFormat f = lineFormat(row);
        auto *digits = new QDigitLine(parent, range.minimum, range.maximum, range.step,
                                      range.exponent, f.offset, f.radix, f.prefix, f.suffix, false);
        TypedField::attach(digits, row.name());
        if (record(digits))
            connect(digits, &QLineEdit::textChanged, this, &MainWindow::ChangeConfigData);
        standardRow(row.name());
        break;
    }
    case Editor::RealNumber: {
        auto *spin = new QDoubleSpinBox(parent);
        spin->setDecimals(ParamRows::RealDecimals);
        spin->setRange(ParamRows::RealMinimum, ParamRows::RealMaximum);
        if (record(spin))
            connect(spin, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                    &MainWindow::ChangeConfigData);
        // The spin box stands left of its labels.
        line->addWidget(spin, 2);
        line->addWidget(mark(), 0);
        line->addWidget(name(row.name()), 1);
        line->addStretch(3);
        break;
    }
    case Editor::Text: {
        auto *edit = textLine(QString(), row.name());
        if (!row.attribute(ParamRows::Maximum).isEmpty()) {
            // A length of 0 or no number would refuse every text the station holds: no limit.
            const qint64 length = row.attributeNumber(ParamRows::Maximum);
            if (length > 0)
                edit->setMaxLength(int(std::min<qint64>(length, 32767)));
            connect(edit, &QLineEdit::textChanged, this, &MainWindow::LineEditCorrector);
        }
        break;
    }
    case Editor::Address:
        typedLine(ParamRows::AddressMask, ownName, TypedValue::Shape::Address);
        break;
    case Editor::Oid:
        textLine(QString(), ownName);
        break;
    case Editor::MacAddress:
        typedLine(ParamRows::MacMask, ownName, TypedValue::Shape::Mac);
        break;
    case Editor::Container: {
        auto *box = new QGroupBox(row.name(), parent);
        auto *boxLayout = new QVBoxLayout;
        editor = box;
        ConfWidgets.insert(widgetKey, box);
        if (readOnly)
            box->setEnabled(false);
        for (quint32 k : row.elements())
            Create_Param_Widget(param, boxLayout, qint64(ParamRows::elementKey(widgetKey, k)),
                                int(k), box);
        box->setLayout(boxLayout);
        line->addWidget(mark(), 0);
        line->addWidget(box, 1);
        line->addStretch(2);
        break;
    }
    case Editor::BitGroup: {
        if (row.keys().isEmpty())
            break;
        auto *box = new QGroupBox(row.name(), parent);
        editor = box;
        line->addWidget(box, 1);
        auto *grid = new QGridLayout;
        const QStringList texts = row.valueTexts();
        // The boxes of a bit group whose type writes no ticked bits (no "mask") only show the
        // station's value: ticked, they would promise a value the write does not send.
        const bool boxesReadOnly =
            readOnly || (table == 0 && !bitsWritten(param) && !row.has(Forced));
        for (int j = 0; j < texts.size(); ++j) {
            const quint64 bit = ParamRows::bitKey(widgetKey, j);
            auto *check = new QCheckBox(ParamRows::NoMark, box);
            auto *label = new QLabel(texts.at(j), box);
            if (boxesReadOnly)
                check->setEnabled(false);
            else
                connect(check, &QCheckBox::clicked, this, &MainWindow::ChangeConfigData);
            if (row.has(Hidden))
                label->hide();
            ConfWidgets.insert(bit, check);
            ConfNameLabels.insert(bit, label);
            grid->addWidget(label, j, 0);
            grid->addWidget(check, j, 1);
        }
        box->setLayout(grid);
        line->addWidget(mark(), 0);
        line->addStretch(2);
        break;
    }
    case Editor::ProgramOwn:
        buildOwnRow(param, row, line, widgetKey, parent);
        // Its widgets are hidden there (push buttons) or below.
        markLabel = ConfMarkLabels.value(widgetKey);
        nameLabel = ConfNameLabels.value(widgetKey);
        editor = ConfWidgets.value(widgetKey);
        break;
    case Editor::Nothing:
        break;
    }

    if (hidden) {
        for (QWidget *w : {static_cast<QWidget *>(markLabel), static_cast<QWidget *>(nameLabel),
                           editor}) {
            if (w)
                w->hide();
        }
    }

    placeRow(row, line, layout, widgetKey);
}

// The rows of type codes that only the configurator builds: check-box rows, QDigitScroll,
// push buttons and QDigitLineWithConst.
void MainWindow::buildOwnRow(OIDPrototipe &param, const Row &row, QHBoxLayout *line,
                             quint64 widgetKey, QWidget *parent)
{
    const bool readOnly = row.readOnly();
    auto labels = [&](const QString &text) {
        auto *markLabel = new QLabel(ParamRows::NoMark, parent);
        auto *nameLabel = new QLabel(text, parent);
        ConfMarkLabels.insert(widgetKey, markLabel);
        ConfNameLabels.insert(widgetKey, nameLabel);
        line->addWidget(markLabel, 0);
        line->addWidget(nameLabel, 1);
        return nameLabel;
    };
    auto finish = [&](QWidget *editor) {
        ConfWidgets.insert(widgetKey, editor);
        if (readOnly)
            editor->setEnabled(false);
        line->addWidget(editor, 2);
        line->addStretch(3);
    };
    const ParamRows::NumberRange range = ParamRows::numberRange(row);
    // The configurator's own rows take the signed defaults of type code 1 whatever their code.
    const qint64 half = qint64(row.key() >> 1);
    const qint64 minimum = row.has(ParamRows::Minimum) ? range.minimum : -half;
    const qint64 maximum = row.has(ParamRows::Maximum) ? range.maximum : half;

    if (ParamRows::isChoiceNumber(row.type())) {
        // A check box captioned with the value text its attribute names.
        const qint64 captionKey = ParamRows::number(row.attributeFields(CheckBoxValues).value(0));
        auto *check = new QCheckBox(param.Get_Sub_Text(captionKey, row.table()), parent);
        QLabel *nameLabel = labels(QString());
        nameLabel->setMaximumWidth(10);
        if (!readOnly)
            connect(check, &QCheckBox::toggled, this, &MainWindow::ChangeConfigData);
        finish(check);
        return;
    }

    switch (row.type()) {
    case 64: {
        auto *scroll = new QDigitScroll(parent);
        scroll->Set_Range(int(minimum), int(maximum));
        scroll->Set_Step(int(range.step));
        const QList<qint64> keys = row.valueKeys();
        const QStringList texts = row.valueTexts();
        for (int i = 0; i < keys.size(); ++i)
            scroll->Add_Constant(int(keys.at(i)), texts.at(i));
        labels(row.name());
        if (!readOnly)
            connect(scroll, &QDigitScroll::ValueChanged, this, &MainWindow::ChangeConfigData);
        finish(scroll);
        break;
    }
    case 65: {
        auto *markLabel = new QLabel(ParamRows::NoMark, parent);
        auto *nameLabel = new QLabel(row.name(), parent);
        line->addWidget(markLabel, 0);
        line->addWidget(nameLabel, 1);
        // The OID the buttons write: the link attribute's second field, unless it declares a
        // master, else the parameter's own.
        QString target = param.Get_OID();
        const qint64 linkKey = qint64(quint64(param.Get_Key()) + Link);
        if (param.Has_Text(linkKey)) {
            const QStringList link = ParamRows::fields(param.Get_Text(linkKey));
            if (link.value(0) != QLatin1String("1"))
                target = link.value(1);
        }
        const bool hidden = row.has(Hidden) || row.has(AlsoHidden);
        const QList<qint64> keys = row.valueKeys();
        const QStringList texts = row.valueTexts();
        int stretch = 2;
        for (int i = 0; i < keys.size(); ++i) {
            auto *button = new QPushButton(texts.at(i), parent);
            line->addWidget(button, ++stretch);
            connect(button, &QPushButton::clicked, this, &MainWindow::PushBtnControl_clicked);
            ConfButtons.insert(button, target + QStringLiteral("::") +
                                           QString::number(quint64(keys.at(i))));
            if (hidden)
                button->hide();
        }
        line->addStretch(stretch + 1);
        if (hidden) {
            markLabel->hide();
            nameLabel->hide();
        }
        break;
    }
    case 66: {
        QMap<int, QString> constants;
        const QList<qint64> keys = row.valueKeys();
        const QStringList texts = row.valueTexts();
        for (int i = 0; i < keys.size(); ++i)
            constants.insert(int(keys.at(i)), texts.at(i));
        const LineFormat f = lineFormat(row);
        auto *digits = new QDigitLineWithConst(
            parent, int(minimum), int(maximum), int(range.step), range.exponent, int(f.offset),
            f.radix, f.prefix, f.suffix, constants,
            row.attribute(LeadingZeros) == QLatin1String("1"));
        if (auto *line = digits->findChild<QDigitLine *>())
            TypedField::attach(line, row.name());
        labels(row.name());
        if (!readOnly)
            connect(digits, &QDigitLineWithConst::ValueChanged, this,
                    &MainWindow::ChangeConfigData);
        finish(digits);
        break;
    }
    default:
        // Lists of subscribers are the monitor's; the configurator builds nothing for them.
        break;
    }
}

// A row goes into its framed box, onto its tab page, or into the page's column.
void MainWindow::placeRow(const Row &row, QHBoxLayout *line, QBoxLayout *parentLayout,
                          quint64 widgetKey)
{
    QBoxLayout *placed = line;
    const ParamRows::FramePlacement frame = ParamRows::framePlacement(row.attribute(ParamRows::Frame));
    // A box that no row declared leaves the row in its column.
    if (frame.valid && ConfBoxes.contains(frame.number) && ConfBoxLayouts.contains(frame.number)) {
        QBoxLayout *boxLayout = ConfBoxLayouts.value(frame.number);
        boxLayout->addLayout(line, 0);
        ConfBoxes.value(frame.number)->setLayout(boxLayout);
        if (!frame.declaring)
            return;
        // The declaring row keeps the box in its own place.
        auto *holder = new QHBoxLayout;
        auto *column = new QVBoxLayout;
        column->addWidget(new QLabel);
        column->addWidget(ConfBoxes.value(frame.number));
        holder->addLayout(column);
        placed = holder;
    }

    const ParamRows::TabPlacement tab = ParamRows::tabPlacement(row.attribute(ParamRows::TabSet));
    if (tab.valid && ConfTabWidgets.contains(tab.set)) {
        QTabWidget *tabs = ConfTabWidgets.value(tab.set);
        if (tab.declaring) {
            auto *column = new QVBoxLayout;
            column->addLayout(placed, 0);
            column->addWidget(tabs, 1);
            parentLayout->addLayout(column, ParamRows::stretch(widgetKey));
            return;
        }
        const quint64 pageKey = FormKeys::tabPageKey(tab.page, tab.set);
        QWidget *page = tabs->widget(tab.page);
        QBoxLayout *pageLayout = ConfTabLayouts.value(pageKey);
        if (page && pageLayout) {
            pageLayout->addLayout(placed, 0);
            page->setLayout(pageLayout);
        } else {
            // A tab the set does not have: the row is built and recorded but shown nowhere.
            hideRow(placed);
            delete placed;
        }
        return;
    }
    parentLayout->addLayout(placed, ParamRows::stretch(widgetKey));
}

void MainWindow::LineEditCorrector(const QString &text)
{
    auto *edit = qobject_cast<QLineEdit *>(sender());
    if (!edit)
        return;
    const int maximum = edit->maxLength();
    const int cursor = edit->cursorPosition();
    if (maximum >= 1 && text.size() == maximum && text.endsWith(QLatin1Char(' '))) {
        edit->setText(text.left(maximum - 1));
        edit->setCursorPosition(cursor);
    }
}

void MainWindow::ChangeConfigData()
{
    QObject *from = sender();
    quint64 widgetKey = 0;
    bool found = false;
    for (auto it = ConfWidgets.cbegin(); it != ConfWidgets.cend(); ++it) {
        if (it.value() == from) {
            widgetKey = it.key();
            found = true;
            break;
        }
    }
    if (!found)
        return;
    const quint64 rowKey = FormKeys::rowOf(widgetKey);
    const int index = std::max(0, int(ConfKeys.indexOf(rowKey)));
    if (index >= ConfParams.size())
        return;
    const OIDPrototipe &param = ConfParams.at(index);

    // An OID is digits and dots: anything else typed is taken out again at once.
    if (auto *edit = qobject_cast<QLineEdit *>(from)) {
        int kind = param.Get_Type();
        if (ParamRows::isContainer(kind))
            kind = Row::element(param, FormKeys::elementOf(widgetKey)).type();
        if (kind == 10) {
            QString text = edit->text();
            text.remove(QRegularExpression(QStringLiteral("[^0-9.]")));
            if (text != edit->text())
                edit->setText(text);
        }
    }

    // The reactions of dependent parameters and the value propagation come with the opening of
    // a station (they need its pages and group list).
    applyDependents(index, widgetKey);

    if (QLabel *markLabel = ConfMarkLabels.value(rowKey))
        markLabel->setText(ParamRows::ChangeMark);
}

bool MainWindow::typedValuesAccepted(const QString &title)
{
    QList<const QWidget *> fields;
    for (auto it = ConfWidgets.cbegin(); it != ConfWidgets.cend(); ++it) {
        const QLabel *mark = ConfMarkLabels.value(FormKeys::rowOf(it.key()));
        if (mark && mark->text() == ParamRows::ChangeMark)
            fields << it.value();
    }
    QWidget *over = ConfDialog ? static_cast<QWidget *>(ConfDialog.data()) : this;
    return TypedField::accepted(over, title, TypedField::faults(fields));
}

void MainWindow::Clear_Write_Marks()
{
    if (QLabel *markLabel = ConfMarkLabels.value(ConfKey))
        markLabel->setText(ParamRows::NoMark);
    if (ConfIndex < 0 || ConfIndex >= ConfParams.size())
        return;
    const OIDPrototipe &param = ConfParams.at(ConfIndex);
    const qint64 linkKey = qint64(quint64(param.Get_Key()) + Link);
    if (!param.Has_Text(linkKey))
        return;
    const QStringList link = ParamRows::fields(param.Get_Text(linkKey));
    if (link.value(0) != QLatin1String("1"))
        return;
    for (int f = 1; f < link.size(); ++f) {
        for (int i = 0; i < ConfParams.size(); ++i) {
            if (ConfParams.at(i).Get_OID() == link.at(f)) {
                if (QLabel *markLabel = ConfMarkLabels.value(ConfKeys.value(i)))
                    markLabel->setText(ParamRows::NoMark);
                break;
            }
        }
    }
}

void MainWindow::Clear_Change_Marks(QObject *root)
{
    for (QObject *child : root->children()) {
        if (!child->children().isEmpty()) {
            for (QObject *grandchild : child->children())
                Clear_Change_Marks(grandchild);
            continue;
        }
        auto *label = qobject_cast<QLabel *>(child);
        if (label && label->text() == ParamRows::ChangeMark)
            label->setText(ParamRows::NoMark);
    }
}

QString MainWindow::Widget_Value_Text(const QString &oid)
{
    int index = -1;
    for (int i = 0; i < ConfParams.size(); ++i) {
        if (ConfParams.at(i).Get_OID() == oid) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return QString();
    const OIDPrototipe &param = ConfParams.at(index);
    QWidget *widget = ConfWidgets.value(ConfKeys.value(index));
    const quint64 key = quint64(param.Get_Key());

    QString out;
    if (!ui->comboNameRVS->currentText().isEmpty())
        out += ui->comboNameRVS->currentText() + QLatin1Char('>');
    // A form's rows always have their type; rows built without one name no group.
    const StationPrototype &type = ConfPrototype ? *ConfPrototype : m_emptyType;
    out += type.Get_Group_Name(param.Get_Group()) + QLatin1Char('>');

    QVector<OIDPrototipe> group;
    type.Parameters_Of_Group(quint8(param.Get_Group()), group);
    // The declaring parameter of a tab set or box, found by its attribute under this
    // parameter's key.
    auto declaring = [&](int offset, int idField, qint64 id) -> QStringList {
        for (const OIDPrototipe &other : qAsConst(group)) {
            const QStringList f = ParamRows::fields(other.Get_Text(qint64(key + quint64(offset))));
            if (f.value(0) == QLatin1String("1") && ParamRows::number(f.value(idField)) == id)
                return f;
        }
        return QStringList();
    };

    const qint64 tabKey = qint64(key + ParamRows::TabSet);
    if (param.Has_Text(tabKey)) {
        const QStringList f = ParamRows::fields(param.Get_Text(tabKey));
        if (f.value(0) != QLatin1String("1")) {
            const QStringList set =
                declaring(ParamRows::TabSet, 2, ParamRows::number(f.value(1)));
            const qint64 tab = ParamRows::number(f.value(2));
            if (!set.isEmpty())
                out += set.value(int(tab) + 3) + QLatin1Char('>');
        }
    }
    const qint64 frameKey = qint64(key + ParamRows::Frame);
    if (param.Has_Text(frameKey)) {
        const QStringList f = ParamRows::fields(param.Get_Text(frameKey));
        if (f.value(0) == QLatin1String("1")) {
            out += f.value(2) + QLatin1Char('>');
        } else {
            const QStringList box = declaring(ParamRows::Frame, 1, ParamRows::number(f.value(1)));
            if (!box.isEmpty())
                out += box.value(2) + QLatin1Char('>');
        }
    }
    out += param.Get_Text(qint64(key + ParamRows::Name)) + QLatin1Char('=');

    if (!widget)
        return out;
    // A bit group's first box stands under the row key, and a container is a box of elements:
    // neither tells its value. They, and the number editors that show no text, are named by the
    // value they are written with: a bit group's number, a container's octets.
    const int kind = param.Get_Type();
    auto *check = qobject_cast<QCheckBox *>(widget);
    if (check && !ParamRows::isBitGroup(kind)) {
        out += check->isChecked() ? QStringLiteral("check; ") : QStringLiteral("uncheck; ");
    } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        out += combo->currentText() + QStringLiteral("; ");
    } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        out += edit->text() + QStringLiteral("; ");
    } else {
        SentValue written;
        if (writtenValue(ConfParams[index], ConfKeys.value(index), written))
            out += VarbindValue::loggedText(kind, written.sent) + QStringLiteral("; ");
    }
    return out;
}
