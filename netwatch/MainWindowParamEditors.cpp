#include "MainWindow.h"

#include "SubscriberLists.h"

#include "params/ParamRows.h"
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
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using ParamRows::Editor;
using ParamRows::Row;

namespace {

const QString kShortAddressMask = QStringLiteral("999.999.99999");
constexpr int kListHeight = 200;

QTableWidget *listTable(int kind, bool second, QWidget *parent)
{
    auto *table = new QTableWidget(parent);
    const QStringList headers = SubscriberLists::headers(kind, second);
    table->setMinimumHeight(kListHeight);
    table->setRowCount(0);
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    return table;
}

// Hides the widgets of a row that has no place in the window; they stay registered.
void hideRow(QLayout *row)
{
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem *item = row->itemAt(i);
        if (item->widget())
            item->widget()->hide();
        else if (item->layout())
            hideRow(item->layout());
    }
}

} // namespace

// No widths are given for a list's columns: each is as wide as its header and its records, and
// the list asks to be as wide as its columns, so that the window opens (and grows) to show every
// column where the screen has the room.
void MainWindow::showAllColumns(QTableWidget *table)
{
    table->resizeColumnsToContents();
    table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
}

void MainWindow::Build_MenuForm_Item(OIDPrototipe *param, QBoxLayout *layout, quint64 key,
                                     int table, QWidget *parent)
{
    const Row row = table == 0 ? Row::parameter(*param) : Row::element(*param, quint32(table));
    auto *line = new QHBoxLayout;
    const bool readOnly = row.readOnly();
    // The editors of addresses, OIDs and lists are named by the parameter itself, also as
    // elements of a container.
    const QString ownName = param->Get_Text(qint64(quint64(param->Get_Key()) + ParamRows::Name));

    auto mark = [&] {
        auto *label = new QLabel(ParamRows::NoMark, parent);
        MenuForm_Marks.insert(key, label);
        return label;
    };
    auto editorRow = [&](QWidget *editor, const QString &name) {
        line->addWidget(mark(), 0);
        line->addWidget(new QLabel(name, parent), 1);
        line->addWidget(editor, 2);
    };
    auto textLine = [&](const QString &mask, const QString &name) {
        auto *edit = new QLineEdit(parent);
        if (!mask.isEmpty())
            edit->setInputMask(mask);
        MenuForm_Widgets.insert(key, edit);
        if (readOnly)
            edit->setEnabled(false);
        else
            connect(edit, &QLineEdit::textChanged, this, &MainWindow::ChangeMenuFormData);
        editorRow(edit, name);
        return edit;
    };
    // Addresses and MACs are written only as typed (Event_MenuForm_Apply).
    auto typedLine = [&](const QString &mask, const QString &name, TypedValue::Shape shape) {
        TypedField::attach(textLine(mask, name), shape, name);
    };

    switch (ParamRows::editorFor(row)) {
    case Editor::Choice: {
        auto *combo = new QComboBox(parent);
        combo->addItems(row.valueTexts());
        MenuForm_Widgets.insert(key, combo);
        if (readOnly)
            combo->setEnabled(false);
        else
            connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    &MainWindow::ChangeMenuFormData);
        editorRow(combo, row.name());
        break;
    }
    case Editor::NumberLine: {
        const ParamRows::NumberRange range = ParamRows::numberRange(row);
        auto *digits = new QDigitLine(parent, range.minimum, range.maximum, range.step,
                                      range.exponent, 0, 10, QString(), QString(), false);
        TypedField::attach(digits, row.name());
        MenuForm_Widgets.insert(key, digits);
        if (readOnly)
            digits->setEnabled(false);
        else
            connect(digits, &QLineEdit::textChanged, this, &MainWindow::ChangeMenuFormData);
        editorRow(digits, row.name());
        break;
    }
    case Editor::RealNumber: {
        auto *spin = new QDoubleSpinBox(parent);
        spin->setDecimals(ParamRows::RealDecimals);
        spin->setRange(ParamRows::RealMinimum, ParamRows::RealMaximum);
        MenuForm_Widgets.insert(key, spin);
        if (readOnly)
            spin->setEnabled(false);
        else
            connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                    &MainWindow::ChangeMenuFormData);
        // The spin box stands left of its name.
        line->addWidget(spin, 2);
        line->addWidget(mark(), 0);
        line->addWidget(new QLabel(row.name(), parent), 1);
        break;
    }
    case Editor::Text:
        textLine(ParamRows::textMask(row), row.name());
        break;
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
        MenuForm_Widgets.insert(key, box);
        if (readOnly)
            box->setEnabled(false);
        for (quint32 k : row.elements())
            Build_MenuForm_Item(param, boxLayout, ParamRows::elementKey(key, k), int(k), box);
        box->setLayout(boxLayout);
        line->addWidget(mark(), 0);
        line->addWidget(box, 1);
        break;
    }
    case Editor::BitGroup: {
        if (row.keys().isEmpty())
            break;
        auto *box = new QGroupBox(row.name(), parent);
        line->addWidget(box, 1);
        auto *grid = new QGridLayout;
        const QStringList texts = row.valueTexts();
        for (int j = 0; j < texts.size(); ++j) {
            auto *check = new QCheckBox(ParamRows::NoMark, box);
            auto *label = new QLabel(texts.at(j), box);
            if (readOnly)
                check->setEnabled(false);
            else
                connect(check, &QCheckBox::clicked, this, &MainWindow::ChangeMenuFormData);
            MenuForm_Widgets.insert(ParamRows::bitKey(key, j), check);
            grid->addWidget(label, j, 0);
            grid->addWidget(check, j, 1);
        }
        box->setLayout(grid);
        line->addWidget(mark(), 0);
        line->addStretch(2);
        break;
    }
    case Editor::ProgramOwn:
        switch (row.type()) {
        case 49:
            typedLine(kShortAddressMask, ownName, TypedValue::Shape::ShortAddress);
            break;
        case 48:
        case 50:
        case 51: {
            auto *box = new QGroupBox(ownName, parent);
            auto *caption = new QLabel(box);
            // A caption of both channels runs to hundreds of characters: it wraps rather than
            // widen the window past the screen.
            caption->setWordWrap(true);
            auto *boxLayout = new QVBoxLayout;
            boxLayout->addWidget(caption);
            // The (first) table is the list's editor.
            QTableWidget *first = listTable(row.type(), false, box);
            showAllColumns(first);
            if (row.type() == 51) {
                boxLayout->addWidget(
                    new QLabel(QStringLiteral("Список возимых радиостанций"), box));
                boxLayout->addWidget(first);
                boxLayout->addWidget(
                    new QLabel(QStringLiteral("Список носимых радиостанций"), box));
                QTableWidget *second = listTable(51, true, box);
                showAllColumns(second);
                boxLayout->addWidget(second);
                MenuForm_Widgets.insert(key | SubscriberLists::SecondTableKey, second);
            } else {
                boxLayout->addWidget(first);
            }
            MenuForm_Widgets.insert(key, first);
            MenuForm_Widgets.insert(key | SubscriberLists::CaptionKey, caption);
            box->setLayout(boxLayout);
            line->addWidget(mark(), 0);
            line->addWidget(box, 2);
            break;
        }
        default:
            // The configurator's own codes: an empty row here.
            break;
        }
        break;
    case Editor::Nothing:
        break;
    }

    placeMenuFormRow(line, row, layout, key, parent);
}

// Attribute +15 puts a row into a frame (the declaring row also leaves the frame in its own
// place), +8 onto a page of a tab set (the declaring row stands above the tab set). A frame or
// tab set that the opening did not declare puts nothing anywhere: the row goes into the parent
// layout. A page the tab set does not have leaves the row out.
void MainWindow::placeMenuFormRow(QBoxLayout *line, const ParamRows::Row &row, QBoxLayout *layout,
                                  quint64 key, QWidget *parent)
{
    QBoxLayout *placed = line;
    if (row.has(ParamRows::Frame)) {
        const ParamRows::FramePlacement frame =
            ParamRows::framePlacement(row.attribute(ParamRows::Frame));
        QBoxLayout *frameLayout = MenuForm_Frame_Layouts.value(frame.number);
        QGroupBox *box = MenuForm_Frames.value(frame.number);
        if (frame.valid && frameLayout && box) {
            frameLayout->addLayout(line);
            box->setLayout(frameLayout);
            if (!frame.declaring)
                return;
            placed = new QHBoxLayout;
            auto *column = new QVBoxLayout;
            column->addWidget(new QLabel(parent));
            column->addWidget(box);
            placed->addLayout(column);
        }
    }

    if (row.has(ParamRows::TabSet)) {
        const ParamRows::TabPlacement tab =
            ParamRows::tabPlacement(row.attribute(ParamRows::TabSet));
        QTabWidget *tabs = MenuForm_Tabs.value(tab.set);
        if (tab.valid && tabs && tab.declaring) {
            auto *column = new QVBoxLayout;
            column->addLayout(placed, 0);
            column->addWidget(tabs, 1);
            layout->addLayout(column, ParamRows::stretch(key));
            return;
        }
        if (tab.valid && tabs) {
            QWidget *page = tab.page >= 0 ? tabs->widget(tab.page) : nullptr;
            QVBoxLayout *pageLayout =
                page ? MenuForm_Tab_Layouts.value((tab.page << 8) | tab.set) : nullptr;
            if (!page || !pageLayout) {
                hideRow(placed);
                delete placed;
                return;
            }
            pageLayout->addLayout(placed);
            page->setLayout(pageLayout);
            return;
        }
    }

    layout->addLayout(placed, ParamRows::stretch(key));
}
