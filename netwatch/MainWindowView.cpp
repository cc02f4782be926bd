#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "map/MyPixmapItem.h"
#include "map/QRVSMap.h"

#include <QComboBox>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QListWidget>
#include <QSpinBox>

namespace {

void setLinkLine(QSoedStantion *soed, bool shown)
{
    if (soed->Is_Visible() && soed->Get_Line_Item())
        soed->Get_Line_Item()->setVisible(shown);
}

void setStationShown(QStantion *station, bool shown)
{
    station->Get_Pixmap_Item()->setVisible(shown);
    station->Get_Name_Item()->setVisible(shown);
}

} // namespace

void MainWindow::Scene_Selection_Changed()
{
    if (!m_mapOpen)
        return;
    for (int s = 0; s < m_map->Stantion_Count(); ++s) {
        const QStantion *station = m_map->Get_Stantion(s);
        if (station->Get_Pixmap_Item() && station->Get_List_Item())
            station->Get_List_Item()->setSelected(station->Get_Pixmap_Item()->isSelected());
    }
}

void MainWindow::on_SHKrugList_toggled(bool checked)
{
    ui->dockKrugList->setVisible(checked);
}

void MainWindow::on_SHRVSList_toggled(bool checked)
{
    ui->dockRVSList->setVisible(checked);
}

void MainWindow::on_SHRVSProp_toggled(bool checked)
{
    ui->dockRVSProp->setVisible(checked);
}

void MainWindow::on_lstRVS_clicked(const QModelIndex &index)
{
    Q_UNUSED(index)
    showListChoiceOnMap();
}

void MainWindow::showListChoiceOnMap()
{
    if (!m_mapOpen)
        return;
    const QList<QListWidgetItem *> selected = ui->lstRVS->selectedItems();
    if (selected.isEmpty()) {
        for (QGraphicsItem *item : m_scene->selectedItems())
            item->setSelected(false);
        return;
    }
    for (int s = 0; s < m_map->Stantion_Count(); ++s) {
        QStantion *station = m_map->Get_Stantion(s);
        if (station->Is_Removed() || !station->Get_Pixmap_Item())
            continue;
        MyPixmapItem *picture = station->Get_Pixmap_Item();
        const bool chosen = station->Get_List_Item() == selected.first() && picture->isVisible();
        picture->setSelected(chosen);
        station->Get_Name_Item()->setSelected(chosen);
    }
}

// The view's scale follows the box: the zoom applied before is taken back and the new one put
// on, so the view's scale always equals the map's zoom.
void MainWindow::on_spnScaleMAP_valueChanged(int value)
{
    if (!m_mapOpen)
        return;
    logEvent(1, m_map->Get_Name(), 0x105, quint64(value), QString());
    m_map->Set_Scale(value);
    const double zoom = m_map->Get_Zoom();
    ui->gvMAPViewer->scale(1.0 / zoom, 1.0 / zoom);
    m_map->Set_Zoom(value / 100.0);
    ui->gvMAPViewer->scale(m_map->Get_Zoom(), m_map->Get_Zoom());
}

void MainWindow::on_dockRVSProp_visibilityChanged(bool visible)
{
    ui->SHRVSProp->setChecked(visible);
}

void MainWindow::on_comboVisMode_currentIndexChanged(const QString &text)
{
    m_displayMode = text != QStringLiteral("Все");
    on_lstKrugs_clicked();
}

// Shows every station, or only those of the circle chosen in the circle box, with the lines of
// the links between shown stations. Info labels stay as they are.
void MainWindow::on_lstKrugs_clicked()
{
    if (!m_mapOpen)
        return;
    const int soeds = m_map->Soed_Count();
    const int stations = m_map->Stantion_Count();

    if (!m_displayMode) {
        for (int i = 0; i < soeds; ++i)
            setLinkLine(m_map->Get_Soed(i), true);
        for (int s = 0; s < stations; ++s) {
            QStantion *station = m_map->Get_Stantion(s);
            if (station->Get_Pixmap_Item())
                setStationShown(station, !station->Is_Removed());
        }
        return;
    }

    const QString circle = comboKRUG->currentText();
    if (circle.isEmpty()) {
        for (int s = 0; s < stations; ++s) {
            QStantion *station = m_map->Get_Stantion(s);
            if (station->Get_Pixmap_Item())
                setStationShown(station, false);
        }
        for (int i = 0; i < soeds; ++i)
            setLinkLine(m_map->Get_Soed(i), false);
        return;
    }

    const int k = m_map->Krug_Index_By_Name(circle);
    if (k < 0)
        return;
    const QKrug *krug = m_map->Get_Krug(k);
    for (int i = 0; i < soeds; ++i)
        setLinkLine(m_map->Get_Soed(i), true);
    for (int s = 0; s < stations; ++s) {
        QStantion *station = m_map->Get_Stantion(s);
        if (!station->Get_Pixmap_Item())
            continue;
        const bool shown = !station->Is_Removed() && station->In_Krug(krug);
        if (!station->Is_Removed())
            setStationShown(station, shown);
        if (!shown) {
            for (QSoedStantion *soed : m_map->Soed_Of_Stantion(*station))
                setLinkLine(soed, false);
        }
    }
}

void MainWindow::on_comboKRUG_currentIndexChanged(const QString &text)
{
    if (!m_mapOpen)
        return;
    comboRVS->clear();
    comboRVS->addItem(QString());
    comboRVS->setCurrentIndex(0);

    if (text.isEmpty()) {
        for (QListWidgetItem *entry : ui->lstKrugs->selectedItems())
            entry->setSelected(false);
        for (int s = 0; s < m_map->Stantion_Count(); ++s)
            comboRVS->addItem(m_map->Get_Stantion(s)->Get_Name());
    } else {
        for (int k = 0; k < m_map->Krug_Count(); ++k) {
            const QKrug *krug = m_map->Get_Krug(k);
            QListWidgetItem *entry = ui->lstKrugs->item(k);
            if (krug->Get_Name() == text) {
                for (int s = 0; s < m_map->Stantion_Count(); ++s) {
                    const QStantion *station = m_map->Get_Stantion(s);
                    if (station->In_Krug(krug))
                        comboRVS->addItem(station->Get_Name());
                }
                if (entry)
                    entry->setSelected(true);
            } else if (entry) {
                entry->setSelected(false);
            }
        }
    }
    on_lstKrugs_clicked();
}

void MainWindow::on_action_toggled(bool checked)
{
    ui->dockEvents->setVisible(checked);
}
