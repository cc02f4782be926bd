#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "ElementItems.h"

#include "map/MapReader.h"
#include "map/MyPixmapItem.h"
#include "map/QRVSMap.h"
#include "text/NameList.h"
#include "widgets/MapViewLimit.h"

#include <QBrush>
#include <QFileDialog>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QHash>
#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <QTransform>
#include <functional>

// The map scene and the view controls. Every scan over the elements passes over an element
// without items (its station type was unknown when the map was read) and every scan over the
// links over a link without a line (an end was missing).

void MainWindow::makeScene()
{
    mapOpen = false;
    miniScaleX = miniScaleY = 1.0;
    scene = new QGraphicsScene(ui->gvMAPViewer);
    connect(scene, &QGraphicsScene::selectionChanged, this, &MainWindow::Scene_Selection_Changed);
    connect(scene, &QGraphicsScene::changed, this, &MainWindow::MovePixMap);
    ui->gvMAPViewer->setScene(scene);
    ui->gvMiniMAPViewer->setScene(scene);
    onlySelectedKrug = false;
    clickPosValid = false;
    linkFromScene = false;
    backgroundShown = false;
}

// ---- Items ----

bool MainWindow::makeElementItems(QStantion &stantion, StationPrototype *type)
{
    auto *entry = new QListWidgetItem(stantion.Get_Name(), ui->lstRVS);
    if (!type)
        return false;
    stantion.Set_List_Item(entry);

    auto *icon = new MyPixmapItem;
    icon->setPixmap(ElementItems::picture(*type, stantion.Get_State()));
    icon->setPos(stantion.Get_Pos());
    icon->setFlag(QGraphicsItem::ItemIsMovable, true);
    icon->setFlag(QGraphicsItem::ItemIsSelectable, true);
    scene->addItem(icon);
    stantion.Set_Pixmap_Item(icon);
    icon->setToolTip(type->Get_Name());
    connect(icon, &MyPixmapItem::myPressEvent, this, &MainWindow::Pixmap_Clicked);

    QGraphicsTextItem *label = scene->addText(stantion.Get_Name(), QFont());
    label->setFlag(QGraphicsItem::ItemIsMovable, true);
    label->setFlag(QGraphicsItem::ItemIsSelectable, true);
    // Placed before its moves are followed: a label not yet stored in its element would only
    // send Move_Name_Stantion over every element for nothing.
    label->setPos(ElementItems::labelPos(icon->pos(), ElementItems::iconSize(icon),
                                         label->boundingRect().width(), stantion.Get_Name_Pos()));
    connect(label, &QGraphicsObject::xChanged, this, &MainWindow::Move_Name_Stantion);
    connect(label, &QGraphicsObject::yChanged, this, &MainWindow::Move_Name_Stantion);
    stantion.Set_Name_Item(label);
    return true;
}

void MainWindow::makeLinkLine(QSoedStantion &soed, MyPixmapItem *first, MyPixmapItem *second)
{
    QGraphicsLineItem *line =
        scene->addLine(ElementItems::linkLine(first, second), ElementItems::linkPen());
    soed.Set_Line_Item(line);
    soed.Set_Item1(first);
    soed.Set_Item2(second);
    line->setZValue(-1);
}

void MainWindow::placeLabel(const QStantion &stantion)
{
    MyPixmapItem *icon = stantion.Get_Pixmap_Item();
    QGraphicsItem *label = stantion.Get_Name_Item();
    label->setPos(ElementItems::labelPos(icon->pos(), ElementItems::iconSize(icon),
                                         label->boundingRect().width(), stantion.Get_Name_Pos()));
}

void MainWindow::showLoadedMap()
{
    mapOpen = true;
    ui->spnScaleMAP->setValue(rvsMap->Get_Scale());
    ui->spnWidth->setValue(rvsMap->Get_Width());
    ui->spnHeight->setValue(rvsMap->Get_Height());
    rvsMap->Set_Zoom(rvsMap->Get_Scale() / 100.0);
    applyZoom();

    const int width = rvsMap->Get_Width();
    const int height = rvsMap->Get_Height();
    scene->setSceneRect(0, 0, width, height);
    ui->gvMAPViewer->setMaximumSize(MapViewLimit::forMap(width, height));
    fitMiniMap(width, height);
    backgroundShown = rvsMap->Get_Image_Visible() == 1;
    if (backgroundShown)
        showBackground();
    else
        showPlainBackground();
    ui->chkBackground->setChecked(backgroundShown);
    ui->gvMAPViewer->show();
    ui->gvMiniMAPViewer->show();
    Enable_Edit_Actions(true);

    ui->lstKrugs->clear();
    ui->lstRVS->clear();
    for (int k = 0; k < rvsMap->Krug_Count(); ++k) {
        QKrug *krug = rvsMap->Get_Krug(k);
        krug->Set_List_Item(new QListWidgetItem(krug->Get_Name(), ui->lstKrugs));
    }

    // Elements of no known type are told of in one box, however many there are.
    QStringList undrawn;
    for (int i = 0; i < rvsMap->Stantion_Count(); ++i) {
        QStantion *stantion = rvsMap->Get_Stantion(i);
        if (!makeElementItems(*stantion, ElementItems::typeOf(prototypes, stantion->Get_Type())))
            undrawn << stantion->Get_Name();
    }
    if (undrawn.size() == 1)
        QMessageBox::warning(this, QStringLiteral("Открытие карты"),
                             QStringLiteral("Неизвестный тип данных у станции '") +
                                 NameList::shown(undrawn.first()) +
                                 QStringLiteral("'. Станция не отображена"));
    else if (undrawn.size() > 1)
        QMessageBox::warning(
            this, QStringLiteral("Открытие карты"),
            QStringLiteral("Неизвестный тип данных у станций (%1): %2. Станции не отображены")
                .arg(QString::number(undrawn.size()),
                     NameList::brief(undrawn, QStringLiteral("'"))));

    // Live elements by uid, or for a map file by first address (its link ends are addresses);
    // where two share one, the later one in map order counts.
    QHash<qint64, const QStantion *> byUid;
    byUid.reserve(rvsMap->Stantion_Count());
    for (int i = 0; i < rvsMap->Stantion_Count(); ++i) {
        const QStantion *stantion = rvsMap->Get_Stantion(i);
        if (!stantion->Is_Removed())
            byUid.insert(mapFromFile ? qint64(qint32(stantion->Get_IP1())) : stantion->Get_Uid(),
                         stantion);
    }
    for (int l = 0; l < rvsMap->Soed_Count(); ++l) {
        QSoedStantion *soed = rvsMap->Get_Soed(l);
        const QStantion *first = byUid.value(qint64(soed->Get_Stantion1()));
        const QStantion *second = byUid.value(qint64(soed->Get_Stantion2()));
        if (first && second && first->Get_Pixmap_Item() && second->Get_Pixmap_Item()) {
            soed->Set_Visible(1);
            makeLinkLine(*soed, first->Get_Pixmap_Item(), second->Get_Pixmap_Item());
        } else {
            soed->Set_Visible(0);
        }
    }
}

// ---- Size, scale, background, mini-map ----

// The zoom and the mini-map factors are set as whole transforms rather than undone and applied
// again, so no sequence of changes can compound them or divide by a zoom of 0.
void MainWindow::applyZoom()
{
    ui->gvMAPViewer->setTransform(QTransform::fromScale(rvsMap->Get_Zoom(), rvsMap->Get_Zoom()));
}

void MainWindow::fitMiniMap(int width, int height)
{
    const QRect g = ui->gvMiniMAPViewer->geometry();
    const double viewWidth = g.right() - g.left() - 4;
    const double viewHeight = g.bottom() - g.top() - 4;
    if (viewWidth <= 0 || viewHeight <= 0 || width <= 0 || height <= 0)
        return;
    miniScaleX = viewWidth / width;
    miniScaleY = viewHeight / height;
    ui->gvMiniMAPViewer->setTransform(QTransform::fromScale(miniScaleX, miniScaleY));
}

void MainWindow::showBackground()
{
    const QImage image = rvsMap->Get_Background();
    // An unreadable picture, or one too big once stretched, gives an empty texture.
    scene->setBackgroundBrush(QBrush(MapReader::stretchedBackground(
        image, QSize(ui->spnWidth->value(), ui->spnHeight->value()))));
}

void MainWindow::showPlainBackground()
{
    scene->setBackgroundBrush(QBrush(Qt::gray, Qt::SolidPattern));
}

void MainWindow::on_spnScaleMAP_valueChanged(int value)
{
    if (!mapOpen)
        return;
    rvsMap->Set_Scale(value);
    rvsMap->Set_Zoom(value / 100.0);
    applyZoom();
}

void MainWindow::on_spnWidth_valueChanged(int value)
{
    if (!mapOpen)
        return;
    scene->setSceneRect(0, 0, value, ui->spnHeight->value());
    ui->gvMAPViewer->setMaximumSize(MapViewLimit::forMap(value, ui->spnHeight->value()));
    rvsMap->Set_Width(value);
    if (backgroundShown)
        showBackground();
}

void MainWindow::on_spnHeight_valueChanged(int value)
{
    if (!mapOpen)
        return;
    scene->setSceneRect(0, 0, ui->spnWidth->value(), value);
    ui->gvMAPViewer->setMaximumSize(MapViewLimit::forMap(ui->spnWidth->value(), value));
    rvsMap->Set_Height(value);
    if (backgroundShown)
        showBackground();
}

void MainWindow::on_chkBackground_clicked(bool checked)
{
    backgroundShown = checked;
    if (!mapOpen)
        return;
    if (rvsMap->Has_Background() && checked)
        showBackground();
    else
        showPlainBackground();
}

void MainWindow::on_toolButton_clicked()
{
    if (!mapOpen)
        return;
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("Загрузка фона карты"), QString(),
        QStringLiteral("Images (*.png *.xpm *.jpg);;Images (*.png);;Images (*.xpm);;"
                       "Images (*.jpg)"));
    if (file.isEmpty())
        return;
    // A file that cannot be read is stored as an empty picture, without a word.
    rvsMap->Set_Background(QImage(file));
    if (backgroundShown)
        showBackground();
    fitMiniMap(ui->spnWidth->value(), ui->spnHeight->value());
}

void MainWindow::p_ControlSizeTimer_Event()
{
    if (sizeTimer)
        sizeTimer->stop();
    if (mapOpen && backgroundShown)
        fitMiniMap(ui->spnWidth->value(), ui->spnHeight->value());
    if (sizeTimer)
        sizeTimer->start(500);
}

// ---- Selection ----

void MainWindow::Pixmap_Clicked(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // A right press selects the element under the pointer before any menu opens, on the map
        // and on the mini-map alike, so that nothing acts on an element selected before.
        auto *icon = qobject_cast<MyPixmapItem *>(sender());
        if (!icon)
            return;
        // While a button pressed on an icon is held, the scene hands every further press to that
        // icon wherever the pointer is: only a press on the icon itself is its element's.
        if ((event->buttons() & ~event->button()) &&
            !icon->contains(icon->mapFromScene(event->scenePos())))
            return;
        const int index = rvsMap->Stantion_Index_By_Item(icon);
        if (index >= 0)
            selectPointed(index);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // The icon has handled the press already, so its selection is current.
    for (int i = 0; i < rvsMap->Stantion_Count(); ++i) {
        const QStantion *stantion = rvsMap->Get_Stantion(i);
        if (stantion->Get_Pixmap_Item() && stantion->Get_Pixmap_Item()->isSelected()) {
            if (stantion->Get_List_Item())
                stantion->Get_List_Item()->setSelected(true);
            return;
        }
    }
}

void MainWindow::Scene_Selection_Changed()
{
    for (int i = 0; i < rvsMap->Stantion_Count(); ++i) {
        const QStantion *stantion = rvsMap->Get_Stantion(i);
        if (stantion->Get_Pixmap_Item() && stantion->Get_Pixmap_Item()->isSelected())
            return;
    }
    const QList<QListWidgetItem *> selected = ui->lstRVS->selectedItems();
    if (!selected.isEmpty())
        selected.first()->setSelected(false);
}

void MainWindow::on_lstRVS_clicked(const QModelIndex &)
{
    const QList<QListWidgetItem *> selected = ui->lstRVS->selectedItems();
    if (selected.isEmpty()) {
        for (QGraphicsItem *item : scene->selectedItems())
            item->setSelected(false);
        return;
    }
    const QListWidgetItem *entry = selected.first();
    for (int i = 0; i < rvsMap->Stantion_Count(); ++i) {
        const QStantion *stantion = rvsMap->Get_Stantion(i);
        if (stantion->Is_Removed() || !stantion->Get_Pixmap_Item())
            continue;
        // An element hidden by a view mode is never selected from the list.
        const bool select =
            stantion->Get_List_Item() == entry && stantion->Get_Pixmap_Item()->isVisible();
        stantion->Get_Pixmap_Item()->setSelected(select);
        stantion->Get_Name_Item()->setSelected(select);
    }
}

void MainWindow::on_lstRVS_itemSelectionChanged()
{
    if (!mapOpen)
        return;
    ui->lstRVSProp->clear();
    const QList<QListWidgetItem *> selected = ui->lstRVS->selectedItems();
    if (selected.isEmpty())
        return;
    const int index = rvsMap->Stantion_Index_By_Name(selected.first()->text());
    if (index < 0)
        return;
    const QStantion *stantion = rvsMap->Get_Stantion(index);
    ui->lstRVSProp->addItem(QStringLiteral("Название:") + stantion->Get_Name());
    if (const StationPrototype *type = ElementItems::typeOf(prototypes, stantion->Get_Type()))
        ui->lstRVSProp->addItem(QStringLiteral("Тип:") + type->Get_Name());
    ui->lstRVSProp->addItem(QStringLiteral("IP:") + stantion->Get_IP1_Text());
    if (!stantion->Has_Krugs()) {
        ui->lstRVSProp->addItem(QStringLiteral("К кругам не принадлежит"));
        return;
    }
    ui->lstRVSProp->addItem(QStringLiteral("Входит в круги:"));
    int ordinal = 0;
    for (const QKrug *krug : stantion->Get_Krug_List())
        ui->lstRVSProp->addItem(QString::number(++ordinal) + QStringLiteral(") ") +
                                krug->Get_Name());
}

// ---- Moving ----

void MainWindow::Move_Name_Stantion()
{
    for (int i = 0; i < rvsMap->Stantion_Count(); ++i) {
        QStantion *stantion = rvsMap->Get_Stantion(i);
        const auto *label = qgraphicsitem_cast<QGraphicsTextItem *>(stantion->Get_Name_Item());
        if (!label || label != sender())
            continue;
        const MyPixmapItem *icon = stantion->Get_Pixmap_Item();
        const QPoint offset = ElementItems::labelOffset(
            icon->pos(), ElementItems::iconSize(icon), label->boundingRect().width(), label->pos());
        stantion->Set_Name_Pos(offset.x(), offset.y());
        return;
    }
}

void MainWindow::MovePixMap()
{
    if (!qobject_cast<QGraphicsScene *>(sender()))
        return;
    for (QGraphicsItem *item : scene->selectedItems()) {
        const int index = rvsMap->Stantion_Index_By_Item(item);
        if (index < 0)
            continue;
        QStantion *stantion = rvsMap->Get_Stantion(index);
        QGraphicsItem *label = stantion->Get_Name_Item();
        if (!label->isSelected()) {
            placeLabel(*stantion);
        } else {
            // Icon and label were dragged together: the offset is read again from both, since
            // the drag may have moved the label before its icon.
            const MyPixmapItem *icon = stantion->Get_Pixmap_Item();
            const QPoint offset =
                ElementItems::labelOffset(icon->pos(), ElementItems::iconSize(icon),
                                          label->boundingRect().width(), label->pos());
            stantion->Set_Name_Pos(offset.x(), offset.y());
        }
        for (QSoedStantion *soed : rvsMap->Soed_Of_Stantion(*stantion)) {
            if (soed->Get_Line_Item() && soed->Get_Item1() && soed->Get_Item2())
                soed->Get_Line_Item()->setLine(
                    ElementItems::linkLine(soed->Get_Item1(), soed->Get_Item2()));
        }
    }
}

// ---- View modes ----

void MainWindow::setElementShown(const QStantion &stantion, bool shown)
{
    if (!stantion.Get_Pixmap_Item())
        return;
    stantion.Get_Pixmap_Item()->setVisible(shown);
    stantion.Get_Name_Item()->setVisible(shown);
}

void MainWindow::setLinksShown(const QStantion &stantion, bool shown, bool onlyMarked)
{
    for (QSoedStantion *soed : rvsMap->Soed_Of_Stantion(stantion)) {
        if (soed->Get_Line_Item() && (!onlyMarked || soed->Is_Visible()))
            soed->Get_Line_Item()->setVisible(shown);
    }
}

void MainWindow::setAllLinksShown(bool shown, bool onlyMarked)
{
    for (int l = 0; l < rvsMap->Soed_Count(); ++l) {
        const QSoedStantion *soed = rvsMap->Get_Soed(l);
        if (soed->Get_Line_Item() && (!onlyMarked || soed->Is_Visible()))
            soed->Get_Line_Item()->setVisible(shown);
    }
}

void MainWindow::on_comboBox_currentIndexChanged(const QString &text)
{
    if (!mapOpen)
        return;
    onlySelectedKrug = false;
    setAllLinksShown(true, true);

    // Which live elements stay shown; null for a text that is no mode.
    std::function<bool(const QStantion &)> shows;
    if (text == QStringLiteral("Всё")) {
        shows = [](const QStantion &) { return true; };
    } else if (text == QStringLiteral("Включенные в круги")) {
        shows = [](const QStantion &s) { return s.Has_Krugs(); };
    } else if (text == QStringLiteral("Не включенные в круги")) {
        shows = [](const QStantion &s) { return !s.Has_Krugs(); };
    } else if (text == QStringLiteral("Только выделенный круг")) {
        onlySelectedKrug = true;
        const QList<QListWidgetItem *> selected = ui->lstKrugs->selectedItems();
        if (selected.isEmpty()) {
            shows = [](const QStantion &) { return false; };
            setAllLinksShown(false, false);
        } else {
            const int index = rvsMap->Krug_Index_By_Name(selected.first()->text());
            if (index < 0)
                return;
            const QKrug *krug = rvsMap->Get_Krug(index);
            shows = [krug](const QStantion &s) { return s.In_Krug(krug); };
        }
    } else {
        return;
    }

    for (int i = 0; i < rvsMap->Stantion_Count(); ++i) {
        const QStantion *stantion = rvsMap->Get_Stantion(i);
        if (stantion->Is_Removed())
            continue;
        const bool shown = shows(*stantion);
        setElementShown(*stantion, shown);
        if (!shown)
            setLinksShown(*stantion, false, true);
    }
}

void MainWindow::on_lstKrugs_clicked(const QModelIndex &)
{
    if (!onlySelectedKrug)
        return;
    const QList<QListWidgetItem *> selected = ui->lstKrugs->selectedItems();
    if (selected.isEmpty()) {
        for (int i = 0; i < rvsMap->Stantion_Count(); ++i) {
            const QStantion *stantion = rvsMap->Get_Stantion(i);
            if (!stantion->Is_Removed())
                setElementShown(*stantion, false);
        }
        setAllLinksShown(false, false);
        return;
    }
    const int index = rvsMap->Krug_Index_By_Name(selected.first()->text());
    if (index < 0)
        return;
    const QKrug *krug = rvsMap->Get_Krug(index);
    setAllLinksShown(true, true);
    for (int i = 0; i < rvsMap->Stantion_Count(); ++i) {
        const QStantion *stantion = rvsMap->Get_Stantion(i);
        if (stantion->Is_Removed())
            continue;
        const bool member = stantion->In_Krug(krug);
        setElementShown(*stantion, member);
        if (!member)
            setLinksShown(*stantion, false, false);
    }
}
