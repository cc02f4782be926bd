#pragma once

#include "map/QWayPoint.h"

#include <QDialog>
#include <QPointF>
#include <QRectF>
#include <QVector>

class QGraphicsEllipseItem;
class QGraphicsModernLineItem;
class QGraphicsSceneMouseEvent;
class QModernGraphicsScene;
class QMouseEvent;
class QWheelEvent;

namespace Ui {
class DialogPicketGPS;
}

// One drawn section of the track.
struct QWaySectorLines
{
    QVector<QGraphicsModernLineItem *> lines; // in track order
    QGraphicsEllipseItem *startCircle = nullptr;
    QGraphicsEllipseItem *endCircle = nullptr;
    bool selected = false;
};

// The track's points split into sectors where the track breaks: a key jump of 2000 or more, or
// a step of more than 50000 units in latitude or longitude. Each sector lists its points'
// indices in `track`, in order.
QVector<QVector<int>> Group_Track_Sectors(const QVector<QWayPoint> &track);

// The track point nearest to one element: its sector and its index within that sector
// (2147483647 each while the track is empty).
struct NearestTrackPoint
{
    int sector = 2147483647;
    int index = 2147483647;
};
// For every element, the first track point (in sector order) at the smallest distance from it,
// measured on the coordinate units.
QVector<NearestTrackPoint> Find_Nearest_Track_Points(const QVector<QWayPoint> &track,
                                                     const QVector<QVector<int>> &sectors,
                                                     const QVector<QWayPoint> &elements);

// Places coordinates (radians × 10^8) between the bounds on the scene rectangle, west left and
// north up, 10 units in from the left and bottom edges; and back, for the mouse readout.
class TrackMapping
{
public:
    TrackMapping() = default;
    TrackMapping(quint32 minLat, quint32 maxLat, quint32 minLon, quint32 maxLon,
                 const QRectF &sceneRect);

    static double degrees(double units);
    QPointF toScene(qint64 latitude, qint64 longitude) const;
    // Latitude (x) and longitude (y) in degrees of a scene position: the exact inverse of
    // toScene. A zero range maps everything to its minimum.
    QPointF toDegrees(const QPointF &scenePos) const;

    double minLat = 0, maxLat = 0, minLon = 0, maxLon = 0; // degrees
    int width = 0, height = 0;                             // scene size less 10
};

// The track of the safety-system map beside the map's elements: sections to select, split, join
// and remove, all in the scene only.
class DialogPicketGPS : public QDialog
{
    Q_OBJECT
    friend class DialogPicketGPSTestAccess;

public:
    explicit DialogPicketGPS(QWidget *parent = nullptr);
    ~DialogPicketGPS() override;

    void Build_Track_Scene(const QVector<QWayPoint> &track, const QVector<QWayPoint> &elements,
                           uint minLat, uint maxLat, uint minLon, uint maxLon);

private slots:
    void on_btnApply_clicked();
    void on_btnCansel_clicked();
    void on_spinBox_valueChanged(int value);
    void Line_Click(QGraphicsSceneMouseEvent *event);
    void Set_Coord_Mouse(QMouseEvent *event);
    void Clear_Select_Element(QGraphicsSceneMouseEvent *event);
    void ScaleSceneEvent(QWheelEvent *event);
    void AddPoint();
    void JoinLines();
    void RemoveLine();

private:
    QGraphicsEllipseItem *addCircle(const QPointF &at);
    void setSelected(QWaySectorLines &section, bool selected);
    // The first selected section with a line under the last mouse position, and that line.
    int sectionUnderMouse(int *line) const;
    void showLineMenu(QGraphicsSceneMouseEvent *event);

    Ui::DialogPicketGPS *ui;
    QModernGraphicsScene *scene;
    TrackMapping mapping;
    QPointF mousePos;
    double mouseLatitude = 0;
    double mouseLongitude = 0;
    double scale = 1.0;
    bool linePressed = false;
    // A right press on a line asks for the section menu, opened once the press has been through
    // every item under the pointer.
    bool lineMenuWanted = false;
    QVector<QWaySectorLines> sections;
};
