#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "ElementItems.h"
#include "QPicketElement.h"

#include "map/MyPixmapItem.h"
#include "map/QRVSMap.h"
#include "platform/Registry.h"
#include "services/StationSetupStart.h"
#include "text/NameList.h"
#include "text/TypedValue.h"
#include "widgets/SceneGrab.h"
#include "widgets/TypedField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QAction>
#include <QDialog>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

// Circles, elements, links and the context menus. Each command builds its dialog in code and
// checks what was entered after the dialog has closed; a refusal is a warning with the one
// button Ok, and the map stays as it was.

namespace {

const QString kFixedFont = QStringLiteral("Miriam Fixed");

// A row of the element dialog: widgets at the left, a stretch after them.
QHBoxLayout *row(QVBoxLayout *layout, std::initializer_list<QWidget *> widgets)
{
    auto *line = new QHBoxLayout;
    for (QWidget *w : widgets)
        line->addWidget(w);
    line->addStretch();
    layout->addLayout(line);
    return line;
}

QSpinBox *spin(QWidget *parent, const char *name, int from, int to, int value)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(from, to);
    box->setValue(value);
    return box;
}

QLineEdit *edit(QWidget *parent, const char *name, const QString &mask, const QString &text)
{
    auto *line = new QLineEdit(parent);
    line->setObjectName(QLatin1String(name));
    if (!mask.isEmpty())
        line->setInputMask(mask);
    line->setText(text);
    return line;
}

// The element dialog, built in code; the widgets carry object names so that tests can fill it.
struct ElementDialog
{
    QDialog dialog;
    QLineEdit *name;
    QListWidget *circles;
    QVector<int> circleIndex; // the circle of the map that each entry stands for
    QComboBox *type;
    QLineEdit *address;
    QLineEdit *reserve;
    QSpinBox *x, *y, *nameX, *nameY;
    QLineEdit *gps;
    QPicketElement *pickets;
    QCheckBox *monitoringOff;
    QPushButton *accept;

    struct Values
    {
        QString title, name, address, reserve, gps, acceptText;
        QPoint pos, namePos;
        QRect posRange, nameRange;
        QVector<int> pickets;
        bool monitoringOff = false;
        bool editing = false;
    };

    ElementDialog(QWidget *parent, const Values &v, const QListWidget *krugList,
                  const QVector<StationPrototype> &types)
        : dialog(parent)
    {
        dialog.setWindowTitle(v.title);
        auto *layout = new QVBoxLayout(&dialog);

        name = edit(&dialog, "edtName", QString(), v.name);
        name->setFont(QFont(kFixedFont, 8));
        row(layout, {new QLabel(QStringLiteral("Название элемента радиосети"), &dialog), name});

        layout->addWidget(new QLabel(QStringLiteral("Круги:"), &dialog));
        circles = new QListWidget(&dialog);
        circles->setObjectName(QStringLiteral("lstCircles"));
        circles->setSelectionMode(QAbstractItemView::MultiSelection);
        for (int i = 0; i < krugList->count(); ++i) {
            if (krugList->item(i)->isHidden())
                continue;
            circles->addItem(krugList->item(i)->text());
            circleIndex << i;
        }
        layout->addWidget(circles);

        type = new QComboBox(&dialog);
        type->setObjectName(QStringLiteral("cmbType"));
        for (const StationPrototype &t : types)
            type->addItem(t.Get_Name());
        row(layout, {new QLabel(QStringLiteral("Тип элемента радиосети"), &dialog), type});

        address = edit(&dialog, "edtIP", QStringLiteral("000.000.000.000"), v.address);
        TypedField::attach(address, TypedValue::Shape::Address, QStringLiteral("IP"));
        row(layout, {new QLabel(QStringLiteral("IP"), &dialog), address});

        reserve = edit(&dialog, "edtIP2", QStringLiteral("000.000.000.000"), v.reserve);
        TypedField::attach(reserve, TypedValue::Shape::Address, QStringLiteral("Резервный IP"));
        auto *reserveLabel = new QLabel(QStringLiteral("Резервный IP"), &dialog);
        row(layout, {reserveLabel, reserve});

        x = spin(&dialog, "spnX", v.posRange.left(), v.posRange.right(), v.pos.x());
        y = spin(&dialog, "spnY", v.posRange.top(), v.posRange.bottom(), v.pos.y());
        auto *posLabel = new QLabel(QStringLiteral("Координаты объекта X:"), &dialog);
        auto *posY = new QLabel(QStringLiteral("Y:"), &dialog);
        row(layout, {posLabel, x, posY, y});

        nameX = spin(&dialog, "spnNameX", v.nameRange.left(), v.nameRange.right(), v.namePos.x());
        nameY = spin(&dialog, "spnNameY", v.nameRange.top(), v.nameRange.bottom(), v.namePos.y());
        auto *nameLabel = new QLabel(QStringLiteral("Координаты названия X:"), &dialog);
        auto *nameYLabel = new QLabel(QStringLiteral("Y:"), &dialog);
        row(layout, {nameLabel, nameX, nameYLabel, nameY});

        // The reserve address, the position and the label offset travel through the dialog
        // without being shown.
        for (QWidget *hidden : std::initializer_list<QWidget *>{
                 reserveLabel, reserve, posLabel, x, posY, y, nameLabel, nameX, nameYLabel, nameY})
            hidden->hide();

        gps = edit(&dialog, "edtGPS", QStringLiteral("\\N09°09.0000’ E009°09.0000’"), v.gps);
        gps->setMinimumWidth(200);
        row(layout, {new QLabel(QStringLiteral("Координаты  GPS:"), &dialog), gps});

        pickets = new QPicketElement(&dialog);
        pickets->setObjectName(QStringLiteral("pickets"));
        if (v.editing)
            pickets->Set_Pickets(v.pickets);
        layout->addWidget(pickets);

        monitoringOff = new QCheckBox(QStringLiteral("Мониторинг отключен"), &dialog);
        monitoringOff->setObjectName(QStringLiteral("chkMonitoringOff"));
        monitoringOff->setChecked(v.monitoringOff);
        layout->addWidget(monitoringOff);

        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        accept = new QPushButton(v.acceptText, &dialog);
        accept->setObjectName(QStringLiteral("btnAccept"));
        auto *cancel = new QPushButton(QStringLiteral("Отмена"), &dialog);
        cancel->setObjectName(QStringLiteral("btnCancel"));
        buttons->addWidget(accept);
        buttons->addWidget(cancel);
        layout->addLayout(buttons);
        // An address the element cannot hold is named while the dialog stays open with what was
        // typed: closing it would lose the entry, and cutting a group to a byte would store an
        // address nobody typed, which netwatch would then poll.
        QObject::connect(accept, &QPushButton::clicked, &dialog, [this] {
            if (TypedField::accepted(&dialog, dialog.windowTitle(),
                                     TypedField::faults(&dialog)))
                dialog.accept();
        });
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        // No station type, no element: the dialog can only be cancelled.
        accept->setEnabled(type->count() > 0);
    }
};

// The circle dialog, empty when adding and holding `text` when renaming; on acceptance `text`
// is what was typed.
bool runCircleDialog(QWidget *parent, QString &text, bool adding)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(adding ? QStringLiteral("Добавление круга")
                                 : QStringLiteral("Редактирование круга"));
    auto *grid = new QGridLayout(&dialog);
    auto *name = new QLineEdit(adding ? QString() : text, &dialog);
    name->setObjectName(QStringLiteral("edtCircleName"));
    name->setFont(QFont(kFixedFont, 8));
    grid->addWidget(new QLabel(QStringLiteral("Название круга"), &dialog), 0, 0);
    grid->addWidget(name, 0, 1);
    auto *accept =
        new QPushButton(adding ? QStringLiteral("Добавить") : QStringLiteral("Изменить"), &dialog);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), &dialog);
    grid->addWidget(accept, 1, 0);
    grid->addWidget(cancel, 1, 1);
    QObject::connect(accept, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    text = name->text();
    return true;
}

} // namespace

// The first selected entry of a list, or null.
static QListWidgetItem *firstSelected(const QListWidget *list)
{
    const QList<QListWidgetItem *> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// ---- Circles ----

void MainWindow::CreateRound()
{
    QString name;
    if (!runCircleDialog(this, name, true))
        return;
    if (name.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Создание круга"),
                             QStringLiteral("Не введено название круга"));
        return;
    }
    if (rvsMap->Krug_Index_By_Name(name) >= 0) {
        QMessageBox::warning(this, QStringLiteral("Создание круга"),
                             QStringLiteral("Круг с таким названием уже существует"));
        return;
    }
    // A new id never repeats a live circle's, so the circles read from the database keep their
    // members also in a map file.
    quint32 id = quint32(rvsMap->Krug_Count());
    for (int k = 0; k < rvsMap->Krug_Count(); ++k) {
        const QKrug *krug = rvsMap->Get_Krug(k);
        if (!krug->Is_Removed())
            id = qMax(id, krug->Get_Id() + 1);
    }
    QKrug krug;
    krug.Set_Id(id);
    krug.Set_Name(name);
    krug.Set_Angle_Name(0);
    krug.Set_Name_Pos(0, 0);
    auto *entry =
        new QListWidgetItem(QIcon(QPixmap(QStringLiteral("img/krug.xpm"))), name, ui->lstKrugs);
    krug.Set_List_Item(entry);
    rvsMap->Add_Krug(krug);
}

void MainWindow::EditRound()
{
    QListWidgetItem *entry = firstSelected(ui->lstKrugs);
    if (!entry)
        return;
    const int index = rvsMap->Krug_Index_By_Name(entry->text());
    if (index < 0)
        return;
    QKrug *krug = rvsMap->Get_Krug(index);
    QString name = krug->Get_Name();
    if (!runCircleDialog(this, name, false))
        return;
    if (name == krug->Get_Name())
        return;
    if (rvsMap->Krug_Index_By_Name(name) >= 0) {
        QMessageBox::warning(this, QStringLiteral("Редактирование круга"),
                             QStringLiteral("Круг с таким названием уже существует"));
        return;
    }
    krug->Set_Name(name);
    entry->setText(name);
}

void MainWindow::RemoveRound()
{
    QListWidgetItem *entry = firstSelected(ui->lstKrugs);
    if (!entry)
        return;
    const int index = rvsMap->Krug_Index_By_Name(entry->text());
    if (index >= 0)
        rvsMap->Remove_Krug(index);
    entry->setSelected(false);
    entry->setHidden(true);
    if (onlySelectedKrug) {
        for (int i = 0; i < rvsMap->Stantion_Count(); ++i)
            setElementShown(*rvsMap->Get_Stantion(i), false);
        setAllLinksShown(false, false);
    }
}

// ---- Elements ----

namespace {

// An address field of an accepted dialog, which holds only whole addresses.
quint32 typedWord(const QLineEdit *field)
{
    return TypedValue::stationWord(
        TypedValue::read(TypedField::shown(field), TypedValue::Shape::Address));
}

// The element's fields from an accepted dialog, the same for adding and changing.
void writeElement(QStantion &s, const ElementDialog &d, QRVSMap &map,
                  const QVector<StationPrototype> &types)
{
    s.Set_Name(d.name->text());
    s.Clear_Krugs();
    for (int i = 0; i < d.circles->count(); ++i) {
        if (!d.circles->item(i)->isSelected())
            continue;
        const int k = map.Krug_Index_By_Name(d.circles->item(i)->text());
        if (k >= 0)
            s.Add_Krug(map.Get_Krug(k));
    }
    s.Set_Type(quint8(types.at(d.type->currentIndex()).Get_Type_Number() & 0xFF));
    s.Set_IP1(typedWord(d.address));
    s.Set_IP2(typedWord(d.reserve));
    s.Set_Mask_Av(0);
    const bool off = d.monitoringOff->isChecked();
    s.Set_Dis_Monitor(off ? 1 : 0);
    s.Set_State(off ? 0 : 1);
    s.Set_Count_Diap(0);
    s.Set_Pos(d.x->value(), d.y->value());
    s.Set_Angle_Name(0);
    s.Set_Name_Pos(d.nameX->value(), d.nameY->value());
    s.Set_Code(0);
    s.Set_Ref_Geo_El(0);
    s.Set_GPS(d.gps->text());
    s.Clear_Pikets();
    for (int piket : d.pickets->Get_Pickets())
        s.Add_Piket(piket);
}

} // namespace

// Warnings 1-3 for a name and an address, `self` (an element being changed) left out of the
// comparison. True when they pass.
bool MainWindow::elementChecksPass(const QString &name, quint32 address, const QStantion *self)
{
    if (name.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Добавление радиостанции"),
                             QStringLiteral("Ошибка ввода данных. Название  не должно быть "
                                            "пустым"));
        return false;
    }
    for (int i = 0; i < rvsMap->Stantion_Count(); ++i) {
        const QStantion *other = rvsMap->Get_Stantion(i);
        if (other != self && other->Get_Name() == name) {
            QMessageBox::warning(this, QStringLiteral("Создание радиостанции"),
                                 QStringLiteral("Радиостанция с таким названием уже существует"));
            return false;
        }
    }
    for (int i = 0; i < rvsMap->Stantion_Count(); ++i) {
        const QStantion *other = rvsMap->Get_Stantion(i);
        if (other != self && other->Get_IP1() == address) {
            QMessageBox::warning(this, QStringLiteral("Создание радиостанции"),
                                 QStringLiteral("Радиостанция с таким IP уже существует"));
            return false;
        }
    }
    return true;
}

int MainWindow::selectedElement() const
{
    return rvsMap->Stantion_Index_By_List_Item(firstSelected(ui->lstRVS));
}

void MainWindow::CreateRVS()
{
    const int width = ui->spnWidth->value();
    const int height = ui->spnHeight->value();
    ElementDialog::Values v;
    v.title = QStringLiteral("Добавление элемента радиосети");
    v.name = QStringLiteral("РВС");
    v.address = QStringLiteral("192.168.0.1");
    v.reserve = QStringLiteral("192.168.0.2");
    v.posRange = v.nameRange = QRect(QPoint(0, 0), QPoint(width, height));
    v.pos = clickPosValid ? QPoint(clickPosX, clickPosY) : QPoint(width / 2, height / 2);
    clickPosValid = false;
    v.gps = QStantion::defaultGps();
    v.acceptText = QStringLiteral("Добавить");
    ElementDialog d(this, v, ui->lstKrugs, prototypes);
    if (!lastTypeName.isEmpty()) {
        const int current = d.type->findText(lastTypeName);
        if (current >= 0)
            d.type->setCurrentIndex(current);
    }
    if (d.dialog.exec() != QDialog::Accepted || d.type->currentIndex() < 0)
        return;

    const QString name = d.name->text();
    if (!elementChecksPass(name, typedWord(d.address), nullptr))
        return;
    lastTypeName = d.type->currentText();
    QStantion stantion;
    writeElement(stantion, d, *rvsMap, prototypes);
    makeElementItems(stantion, &prototypes[d.type->currentIndex()]);
    rvsMap->Add_New_Stantion(stantion);
}

void MainWindow::EditRVS()
{
    editElement(selectedElement());
}

namespace {

// The live element at `index` that has its items, or null.
QStantion *drawnElement(QRVSMap &map, int index)
{
    if (index < 0 || index >= map.Stantion_Count())
        return nullptr;
    QStantion *s = map.Get_Stantion(index);
    if (s->Is_Removed() || !s->Get_Pixmap_Item() || !s->Get_Name_Item() || !s->Get_List_Item())
        return nullptr;
    return s;
}

// The name of an element as a title or a question names it.
QString quoted(const QStantion &s)
{
    return QStringLiteral("«") + NameList::shown(s.Get_Name()) + QStringLiteral("»");
}

} // namespace

void MainWindow::editElement(int index)
{
    QStantion *const chosen = drawnElement(*rvsMap, index);
    if (!chosen)
        return;
    QStantion &s = *chosen;
    MyPixmapItem *icon = s.Get_Pixmap_Item();
    auto *label = qgraphicsitem_cast<QGraphicsTextItem *>(s.Get_Name_Item());
    if (!label)
        return;

    const int width = ui->spnWidth->value();
    const int height = ui->spnHeight->value();
    ElementDialog::Values v;
    // The operator sees which element the dialog changes.
    v.title = QStringLiteral("Редактирование элемента радиосети ") + quoted(s);
    v.name = s.Get_Name();
    v.address = s.Get_IP1_Text();
    v.reserve = s.Get_IP2_Text();
    v.posRange = QRect(QPoint(0, 0), QPoint(width, height));
    v.nameRange = QRect(QPoint(-width, -height), QPoint(width, height));
    // Spin boxes hold a position off the map inside it.
    v.pos = QPoint(int(std::trunc(icon->x())), int(std::trunc(icon->y())));
    v.namePos = ElementItems::labelOffset(icon->pos(), ElementItems::iconSize(icon),
                                          label->boundingRect().width(), label->pos());
    v.gps = s.Get_GPS();
    for (int i = 0; i < s.Piket_Count(); ++i)
        v.pickets << s.Get_Piket(i);
    v.monitoringOff = s.Get_Dis_Monitor() == 1;
    v.acceptText = QStringLiteral("Изменить");
    v.editing = true;
    ElementDialog d(this, v, ui->lstKrugs, prototypes);
    for (int i = 0; i < d.circles->count(); ++i) {
        const QKrug *krug = rvsMap->Get_Krug(d.circleIndex.at(i));
        d.circles->item(i)->setSelected(krug && s.In_Krug(krug));
    }
    int current = 0;
    for (int t = 0; t < prototypes.size(); ++t) {
        if (prototypes.at(t).Get_Type_Number() == qint32(s.Get_Type()))
            current = t;
    }
    d.type->setCurrentIndex(prototypes.isEmpty() ? -1 : current);
    if (d.dialog.exec() != QDialog::Accepted || d.type->currentIndex() < 0)
        return;

    if (!elementChecksPass(d.name->text(), typedWord(d.address), &s))
        return;
    lastTypeName = d.type->currentText();
    writeElement(s, d, *rvsMap, prototypes);

    StationPrototype &type = prototypes[d.type->currentIndex()];
    s.Get_List_Item()->setText(s.Get_Name());
    icon->setPixmap(ElementItems::picture(type, s.Get_State()));
    icon->setPos(s.Get_Pos());
    icon->setToolTip(type.Get_Name());
    label->setPlainText(s.Get_Name());
    placeLabel(s);
}

void MainWindow::RemoveRVS()
{
    removeElement(selectedElement());
}

void MainWindow::removeElement(int index)
{
    QStantion *const chosen = drawnElement(*rvsMap, index);
    if (!chosen)
        return;
    QStantion &s = *chosen;
    // Nothing of a removed element can be got back but by reopening the map: the operator
    // confirms which one goes, and "Нет" (also Escape, the default) keeps it.
    if (QMessageBox::question(this, QStringLiteral("Удаление элемента радиосети"),
                              QStringLiteral("Удалить элемент радиосети %1?").arg(quoted(s)),
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return;
    // The question's loop may have seen the map closed or replaced.
    if (drawnElement(*rvsMap, index) != chosen)
        return;
    s.Reset();
    s.Get_Pixmap_Item()->hide();
    s.Get_Name_Item()->hide();
    s.Get_List_Item()->setSelected(false);
    s.Get_List_Item()->setHidden(true);
    rvsMap->Remove_Stantion(index);
}

// ---- Links ----

void MainWindow::Config_Link()
{
    int index = -1;
    if (linkFromScene) {
        const QList<QGraphicsItem *> selected = scene->selectedItems();
        if (selected.isEmpty())
            return;
        // The selection may hold a label before its icon: the first selected icon counts.
        for (QGraphicsItem *item : selected) {
            index = rvsMap->Stantion_Index_By_Item(item);
            if (index >= 0)
                break;
        }
        linkFromScene = false;
    } else {
        if (!firstSelected(ui->lstRVS))
            return;
        index = selectedElement();
    }
    if (index < 0) {
        QMessageBox::warning(this, QStringLiteral("Установка связи"),
                             QStringLiteral("Ошибка установки связи. Ни один элемент не выбран"));
        return;
    }
    const QStantion &chosen = *rvsMap->Get_Stantion(index);

    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Уст. Связи ") + quoted(chosen));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Выделите станции,\n с которыми нужно установить "
                                                "связь \n и снимите выделение,  \n если нужно "
                                                "разорвать связь"),
                                 &dialog));
    auto *others = new QListWidget(&dialog);
    others->setObjectName(QStringLiteral("lstLinks"));
    others->setSelectionMode(QAbstractItemView::MultiSelection);
    for (int i = 0; i < rvsMap->Stantion_Count(); ++i) {
        const QStantion *other = rvsMap->Get_Stantion(i);
        if (i == index || other->Is_Removed())
            continue;
        auto *entry = new QListWidgetItem(other->Get_Name(), others);
        const QSoedStantion *soed = rvsMap->Find_Soed(chosen, *other);
        entry->setSelected(soed && soed->Is_Visible());
    }
    layout->addWidget(others);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *accept = new QPushButton(QStringLiteral("Установить"), &dialog);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), &dialog);
    buttons->addWidget(accept);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(accept, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return;

    for (int e = 0; e < others->count(); ++e) {
        const bool selected = others->item(e)->isSelected();
        const int o = rvsMap->Stantion_Index_By_Name(others->item(e)->text());
        if (o < 0)
            continue;
        const QStantion &other = *rvsMap->Get_Stantion(o);
        // An element without an icon can be listed but never joined.
        if (!chosen.Get_Pixmap_Item() || !other.Get_Pixmap_Item())
            continue;
        if (QSoedStantion *soed = rvsMap->Find_Soed(chosen, other)) {
            QGraphicsLineItem *line = soed->Get_Line_Item();
            soed->Set_Visible(selected ? 1 : 0);
            if (!line)
                continue;
            if (selected && soed->Get_Item1()->isVisible() && soed->Get_Item2()->isVisible()) {
                line->setLine(ElementItems::linkLine(soed->Get_Item1(), soed->Get_Item2()));
                line->show();
            } else {
                line->hide();
            }
        } else if (selected) {
            // Id, element references and map id stay 0 until the map is saved.
            QSoedStantion soed;
            makeLinkLine(soed, chosen.Get_Pixmap_Item(), other.Get_Pixmap_Item());
            rvsMap->Add_Soed(soed);
        }
    }
}

// ---- Context menus and the configurator ----

bool MainWindow::configuratorAllowed(const QStantion &stantion)
{
    if (!userAccount.Has_Right(UserAccount::StationConfiguration) &&
        login != QLatin1String("root"))
        return false;
    const StationPrototype *type = ElementItems::typeOf(prototypes, stantion.Get_Type());
    return type && type->Parameter_Count() > 0;
}

QAction *MainWindow::addMenuEntry(QMenu &menu, const QString &text, void (MainWindow::*slot)())
{
    return addMenuEntry(menu, text, [this, slot] { (this->*slot)(); });
}

QAction *MainWindow::addMenuEntry(QMenu &menu, const QString &text,
                                  const std::function<void()> &run)
{
    // The window owns the entry while the menu runs; the menu's owner frees it afterwards, so
    // menus built on every request do not pile up actions in the window.
    auto *action = new QAction(text, this);
    connect(action, &QAction::triggered, this, run);
    menu.addAction(action);
    return action;
}

int MainWindow::elementAt(const QGraphicsView *view, const QPoint &pos) const
{
    // The press goes to the topmost item that takes it. Icons and labels move, so they take
    // every button; a link's line takes none and lets the press through to what lies below.
    for (const QGraphicsItem *item : view->items(pos)) {
        if (!item->isVisible())
            continue;
        const int index = rvsMap->Stantion_Index_By_Item(item);
        if (index >= 0)
            return index;
        if (item->flags() & QGraphicsItem::ItemIsMovable)
            return -1;
    }
    return -1;
}

void MainWindow::selectPointed(int index)
{
    // The scene first: emptying it empties the list's selection too.
    scene->clearSelection();
    ui->lstRVS->clearSelection();
    if (index < 0 || index >= rvsMap->Stantion_Count())
        return;
    const QStantion *s = rvsMap->Get_Stantion(index);
    // An element hidden by a view mode is selected in the list only, as a click there does.
    if (s->Get_Pixmap_Item() && s->Get_Pixmap_Item()->isVisible())
        s->Get_Pixmap_Item()->setSelected(true);
    if (s->Get_List_Item())
        s->Get_List_Item()->setSelected(true);
}

namespace {

// Runs a menu built on request at a point of the sender's viewport, then frees its entries.
// The right press that asked for the map view's menu went to the icon or label under it, which
// moves with the left button and so took the press and the scene's pointer grab. The menu takes
// the release, so the scene would keep that item as its grabber until the pointer next moves
// without a button, and hand it a press that came before: the grab ends first.
QAction *runMenu(QMenu &menu, QAbstractScrollArea *sender, const QPoint &pos)
{
    if (auto *view = qobject_cast<QGraphicsView *>(sender))
        SceneGrab::end(view->scene());
    QAction *chosen = menu.exec(sender->viewport()->mapToGlobal(pos));
    for (QAction *action : menu.actions())
        action->deleteLater();
    return chosen;
}

} // namespace

void MainWindow::on_lstKrugs_customContextMenuRequested(const QPoint &pos)
{
    if (!mapOpen)
        return;
    auto *list = qobject_cast<QListWidget *>(sender());
    if (!list)
        return;
    QMenu menu;
    addMenuEntry(menu, QStringLiteral("Добавить круг"), &MainWindow::CreateRound);
    if (firstSelected(ui->lstKrugs)) {
        addMenuEntry(menu, QStringLiteral("Редактировать круг"), &MainWindow::EditRound);
        addMenuEntry(menu, QStringLiteral("Удалить круг"), &MainWindow::RemoveRound);
    }
    runMenu(menu, list, pos);
}

void MainWindow::on_lstRVS_customContextMenuRequested(const QPoint &pos)
{
    if (!mapOpen)
        return;
    auto *list = qobject_cast<QListWidget *>(sender());
    if (!list)
        return;
    linkFromScene = false;
    // The menu is the entry's under the pointer, which the press has selected; a press beside
    // the entries selects none. The map shows the same selection.
    QListWidgetItem *entry = list->itemAt(pos);
    const int index = rvsMap->Stantion_Index_By_List_Item(entry);
    selectPointed(index);
    if (entry && index < 0)
        entry->setSelected(true);
    QMenu menu;
    addMenuEntry(menu, QStringLiteral("Добавить элемент радиосети"), &MainWindow::CreateRVS);
    if (entry) {
        addMenuEntry(menu, QStringLiteral("Редактировать элемент радиосети"),
                     [this, index] { editElement(index); });
        addMenuEntry(menu, QStringLiteral("Удалить элемент радиосети"),
                     [this, index] { removeElement(index); });
        addMenuEntry(menu, QStringLiteral("Настроить связи"), &MainWindow::Config_Link);
        if (index >= 0 && configuratorAllowed(*rvsMap->Get_Stantion(index)))
            addMenuEntry(menu, QStringLiteral("Конфигуратор"),
                         [this, index] { startConfigurator(index); });
    }
    runMenu(menu, list, pos);
}

void MainWindow::on_gvMAPViewer_customContextMenuRequested(const QPoint &pos)
{
    auto *view = qobject_cast<QGraphicsView *>(sender());
    if (!view)
        return;
    // The menu is the element's whose icon the right press fell on, whatever was selected
    // before; a press on empty ground, on a label or on a link's line is no element's, and
    // leaves none selected.
    const int index = elementAt(view, pos);
    selectPointed(index);
    mapMenu(view, pos, index);
}

void MainWindow::mapMenuFromKeyboard(QGraphicsView *view)
{
    if (!mapOpen)
        return;
    const int index = selectedElement();
    QPoint pos = view->viewport()->rect().center();
    const QGraphicsItem *icon = drawnElement(*rvsMap, index)
                                    ? rvsMap->Get_Stantion(index)->Get_Pixmap_Item()
                                    : nullptr;
    // An element hidden by a view mode has its menu at the view's middle.
    if (icon && icon->isVisible()) {
        view->ensureVisible(icon);
        pos = view->mapFromScene(icon->sceneBoundingRect().center());
    }
    mapMenu(view, pos, index);
}

void MainWindow::mapMenu(QGraphicsView *view, const QPoint &pos, int index)
{
    linkFromScene = true;
    const QPointF at = view->mapToScene(pos);
    clickPosX = ElementItems::roundHalfUp(at.x());
    clickPosY = ElementItems::roundHalfUp(at.y());
    clickPosValid = true;

    QMenu menu;
    QAction *add = nullptr;
    if (index < 0) {
        add = addMenuEntry(menu, QStringLiteral("Добавить элемент радиосети"),
                           &MainWindow::CreateRVS);
    } else {
        addMenuEntry(menu, QStringLiteral("Редактировать элемент радиосети"),
                     [this, index] { editElement(index); });
        addMenuEntry(menu, QStringLiteral("Удалить элемент радиосети"),
                     [this, index] { removeElement(index); });
        addMenuEntry(menu, QStringLiteral("Настроить связи"), &MainWindow::Config_Link);
        if (configuratorAllowed(*rvsMap->Get_Stantion(index)))
            addMenuEntry(menu, QStringLiteral("Конфигуратор"),
                         [this, index] { startConfigurator(index); });
    }
    if (runMenu(menu, view, pos) != add || !add)
        clickPosValid = false;
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A keyboard's request comes to the focused view with a point near its corner, which no
    // element's menu is about.
    if ((watched == ui->gvMAPViewer || watched == ui->gvMAPViewer->viewport()) &&
        event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard) {
        mapMenuFromKeyboard(ui->gvMAPViewer);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::Exec_Configurator()
{
    startConfigurator(selectedElement());
}

void MainWindow::startConfigurator(int index)
{
    if (!drawnElement(*rvsMap, index))
        return;
    // Read afresh: the installation may have moved since start-up.
    StationSetupStart::start(Registry::value(QStringLiteral("Zelkon"), QStringLiteral("Location")),
                             login, password, *rvsMap->Get_Stantion(index));
}
