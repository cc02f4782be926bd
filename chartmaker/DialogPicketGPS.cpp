#include "DialogPicketGPS.h"
#include "ModernGraphics.h"
#include "ui_DialogPicketGPS.h"
#include "widgets/SceneGrab.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QWheelEvent>
#include <cmath>

namespace {

constexpr int KeyJump = 2000;
constexpr qint64 CoordinateStep = 50000;

const Qt::GlobalColor SectionColours[] = {
    Qt::black,     Qt::yellow,   Qt::blue,      Qt::green,    Qt::red,
    Qt::cyan,      Qt::magenta,  Qt::darkYellow, Qt::darkRed, Qt::darkGreen,
    Qt::darkBlue,  Qt::darkCyan, Qt::darkMagenta};
constexpr int ColourCount = int(sizeof(SectionColours) / sizeof(SectionColours[0]));

QPen linePen(const QColor &colour, int width)
{
    return QPen(QBrush(colour), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

using Wide = unsigned __int128;

qint64 distanceTo(qint64 a, qint64 b)
{
    return a > b ? a - b : b - a;
}

// Squared distance, exact: the squares of two 32-bit differences overflow 64 bits.
Wide squaredDistance(const QWayPoint &a, const QWayPoint &b)
{
    const Wide dLat = quint64(distanceTo(a.latitude, b.latitude));
    const Wide dLon = quint64(distanceTo(a.longitude, b.longitude));
    return dLat * dLat + dLon * dLon;
}

// "55°45.5’": whole degrees, truncated toward zero, and the remaining minutes.
QString degreesText(double value)
{
    const double whole = std::trunc(value);
    return QString::number(qint64(whole)) + QChar(0x00B0) +
           QString::number((value - whole) * 60, 'g', 6) + QChar(0x2019);
}

} // namespace

QVector<QVector<int>> Group_Track_Sectors(const QVector<QWayPoint> &track)
{
    QVector<QVector<int>> sectors;
    for (int i = 0; i < track.size(); ++i) {
        bool opens = i == 0;
        if (!opens) {
            const QWayPoint &p = track.at(i - 1);
            const QWayPoint &q = track.at(i);
            opens = distanceTo(q.picket, p.picket) >= KeyJump ||
                    distanceTo(q.latitude, p.latitude) > CoordinateStep ||
                    distanceTo(q.longitude, p.longitude) > CoordinateStep;
        }
        if (opens)
            sectors.append(QVector<int>());
        sectors.last().append(i);
    }
    return sectors;
}

QVector<NearestTrackPoint> Find_Nearest_Track_Points(const QVector<QWayPoint> &track,
                                                     const QVector<QVector<int>> &sectors,
                                                     const QVector<QWayPoint> &elements)
{
    QVector<NearestTrackPoint> nearest(elements.size());
    // Larger than any distance of 32-bit coordinates: (2^63)^2.
    QVector<Wide> best(elements.size(), Wide(1) << 126);
    for (int s = 0; s < sectors.size(); ++s) {
        for (int m = 0; m < sectors.at(s).size(); ++m) {
            const QWayPoint &point = track.at(sectors.at(s).at(m));
            for (int j = 0; j < elements.size(); ++j) {
                const Wide d = squaredDistance(point, elements.at(j));
                if (d < best.at(j)) {
                    best[j] = d;
                    nearest[j] = {s, m};
                }
            }
        }
    }
    return nearest;
}

TrackMapping::TrackMapping(quint32 minLatitude, quint32 maxLatitude, quint32 minLongitude,
                           quint32 maxLongitude, const QRectF &sceneRect)
    : minLat(degrees(minLatitude)), maxLat(degrees(maxLatitude)), minLon(degrees(minLongitude)),
      maxLon(degrees(maxLongitude)), width(int(sceneRect.width() - 10)),
      height(int(sceneRect.height() - 10))
{
}

double TrackMapping::degrees(double units)
{
    return units * 1e-8 * 180 / 3.141592653589793;
}

QPointF TrackMapping::toScene(qint64 latitude, qint64 longitude) const
{
    const double lonRange = maxLon - minLon;
    const double latRange = maxLat - minLat;
    const double x = lonRange != 0 ? (degrees(longitude) - minLon) * width / lonRange : 0;
    const double y = latRange != 0 ? (degrees(latitude) - minLat) * height / latRange : 0;
    return QPointF(x + 10, (height + 10) - y);
}

QPointF TrackMapping::toDegrees(const QPointF &scenePos) const
{
    const double lon = width != 0 ? minLon + (scenePos.x() - 10) * (maxLon - minLon) / width
                                  : minLon;
    const double lat = height != 0
                           ? minLat + ((height + 10) - scenePos.y()) * (maxLat - minLat) / height
                           : minLat;
    return QPointF(lat, lon);
}

DialogPicketGPS::DialogPicketGPS(QWidget *parent) : QDialog(parent), ui(new Ui::DialogPicketGPS)
{
    ui->setupUi(this);
    scene = new QModernGraphicsScene(ui->graphicsView);
    connect(scene, &QModernGraphicsScene::myPressEvent, this,
            &DialogPicketGPS::Clear_Select_Element);
    ui->graphicsView->setScene(scene);
    scene->setSceneRect(0, 0, 10000, 10000);
    scene->setBackgroundBrush(QBrush(Qt::gray));
    connect(ui->graphicsView, &QModernGraphicsView::myMoveEvent, this,
            &DialogPicketGPS::Set_Coord_Mouse);
    connect(ui->graphicsView, &QModernGraphicsView::MyWheelEvent, this,
            &DialogPicketGPS::ScaleSceneEvent);
    connect(ui->btnApply, &QPushButton::clicked, this, &DialogPicketGPS::on_btnApply_clicked);
    connect(ui->btnCansel, &QPushButton::clicked, this, &DialogPicketGPS::on_btnCansel_clicked);
    connect(ui->spinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &DialogPicketGPS::on_spinBox_valueChanged);
    ui->pushButton->hide();
}

DialogPicketGPS::~DialogPicketGPS()
{
    delete ui;
}

QGraphicsEllipseItem *DialogPicketGPS::addCircle(const QPointF &at)
{
    return scene->addEllipse(at.x() - 2.5, at.y() - 2.5, 5, 5, QPen(Qt::black, 2), Qt::NoBrush);
}

void DialogPicketGPS::Build_Track_Scene(const QVector<QWayPoint> &track,
                                        const QVector<QWayPoint> &elements, uint minLat,
                                        uint maxLat, uint minLon, uint maxLon)
{
    sections.clear();
    mapping = TrackMapping(minLat, maxLat, minLon, maxLon, scene->sceneRect());
    const QVector<QVector<int>> sectors = Group_Track_Sectors(track);
    const QVector<NearestTrackPoint> nearest = Find_Nearest_Track_Points(track, sectors, elements);

    auto at = [&](const QWayPoint &p) { return mapping.toScene(p.latitude, p.longitude); };
    int colour = 0;
    for (int s = 0; s < sectors.size(); ++s) {
        const QVector<int> &sector = sectors.at(s);
        QWaySectorLines section;
        section.startCircle = addCircle(at(track.at(sector.first())));
        for (int m = 1; m < sector.size(); ++m) {
            const QPointF here = at(track.at(sector.at(m)));
            auto *line = new QGraphicsModernLineItem();
            line->setLine(QLineF(here, at(track.at(sector.at(m - 1)))));
            line->setPen(linePen(SectionColours[colour], 2));
            connect(line, &QGraphicsModernLineItem::myPressEvent, this,
                    &DialogPicketGPS::Line_Click);
            scene->addItem(line);
            section.lines.append(line);
            for (const NearestTrackPoint &n : nearest) {
                if (n.sector != s || n.index != m)
                    continue;
                colour = (colour + 1) % ColourCount;
                section.endCircle = addCircle(here);
                sections.append(section);
                section = QWaySectorLines();
                section.startCircle = addCircle(here);
            }
        }
        section.endCircle = addCircle(at(track.at(sector.last())));
        sections.append(section);
        colour = (colour + 1) % ColourCount;
    }
    for (const QWayPoint &e : elements)
        scene->addText(e.text, QFont())->setPos(at(e));
}

void DialogPicketGPS::setSelected(QWaySectorLines &section, bool selected)
{
    for (QGraphicsModernLineItem *line : section.lines) {
        QPen pen = line->pen();
        pen.setWidth(selected ? 5 : 2);
        line->setPen(pen);
    }
    section.selected = selected;
}

void DialogPicketGPS::on_btnApply_clicked()
{
    accept();
}

void DialogPicketGPS::on_btnCansel_clicked()
{
    reject();
}

void DialogPicketGPS::on_spinBox_valueChanged(int value)
{
    ui->graphicsView->scale(1 / scale, 1 / scale);
    scale = value / 100.0;
    ui->graphicsView->scale(scale, scale);
}

void DialogPicketGPS::Line_Click(QGraphicsSceneMouseEvent *event)
{
    auto *clicked = qobject_cast<QGraphicsModernLineItem *>(sender());
    if (!clicked)
        return;
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    const bool right = event->button() == Qt::RightButton;

    int found = -1;
    bool selectedBefore = false;
    for (int i = 0; i < sections.size(); ++i) {
        if (sections.at(i).lines.contains(clicked)) {
            linePressed = true;
            selectedBefore = right && sections.at(i).selected;
            found = i;
            break;
        }
        // A later line of the same press: the first one has chosen already.
        if (linePressed)
            break;
    }
    for (int i = 0; i < sections.size(); ++i) {
        QWaySectorLines &section = sections[i];
        if (i == found) {
            if (!section.selected)
                setSelected(section, true);
        } else if (section.selected && !selectedBefore && modifiers != Qt::ShiftModifier) {
            setSelected(section, false);
        }
    }
    // Lines that meet take the same press one after the other: one menu for the press, opened
    // when the scene has handed it to all of them.
    if (right)
        lineMenuWanted = true;
}

void DialogPicketGPS::showLineMenu(QGraphicsSceneMouseEvent *event)
{
    // No item keeps the pointer while the menu has it (the menu takes the release).
    SceneGrab::end(scene);
    QMenu menu(this);
    QAction *add = new QAction(QStringLiteral("Добавить пункт"), this);
    QAction *join = new QAction(QStringLiteral("Объединить участки"), this);
    QAction *remove = new QAction(QStringLiteral("Удалить участок"), this);
    connect(add, &QAction::triggered, this, &DialogPicketGPS::AddPoint);
    connect(join, &QAction::triggered, this, &DialogPicketGPS::JoinLines);
    connect(remove, &QAction::triggered, this, &DialogPicketGPS::RemoveLine);
    menu.addAction(add);
    menu.addAction(join);
    menu.addAction(remove);
    QGraphicsView *view = ui->graphicsView;
    menu.exec(view->viewport()->mapToGlobal(view->mapFromScene(event->scenePos().toPoint())));
}

void DialogPicketGPS::Set_Coord_Mouse(QMouseEvent *event)
{
    mousePos = ui->graphicsView->mapToScene(event->localPos().toPoint());
    const QPointF degrees = mapping.toDegrees(mousePos);
    mouseLatitude = degrees.x();
    mouseLongitude = degrees.y();
    ui->edtLatitude->setText(degreesText(mouseLatitude));
    ui->edtLongitude->setText(degreesText(mouseLongitude));
}

void DialogPicketGPS::Clear_Select_Element(QGraphicsSceneMouseEvent *event)
{
    const bool menuWanted = lineMenuWanted;
    lineMenuWanted = false;
    if (linePressed) {
        linePressed = false;
        if (menuWanted && event->button() == Qt::RightButton)
            showLineMenu(event);
        return;
    }
    for (QWaySectorLines &section : sections) {
        if (section.selected)
            setSelected(section, false);
    }
}

void DialogPicketGPS::ScaleSceneEvent(QWheelEvent *event)
{
    ui->spinBox->setValue(ui->spinBox->value() + event->angleDelta().y() / 120);
}

int DialogPicketGPS::sectionUnderMouse(int *line) const
{
    for (int i = 0; i < sections.size(); ++i) {
        if (!sections.at(i).selected)
            continue;
        const QVector<QGraphicsModernLineItem *> &lines = sections.at(i).lines;
        for (int k = 0; k < lines.size(); ++k) {
            if (lines.at(k)->boundingRect().contains(mousePos)) {
                *line = k;
                return i;
            }
        }
    }
    return -1;
}

void DialogPicketGPS::AddPoint()
{
    QDialog ask(this);
    ask.setWindowTitle(QStringLiteral("Введите название пукта"));
    auto *grid = new QGridLayout(&ask);
    auto *nameEdit = new QLineEdit(&ask);
    auto *add = new QPushButton(QStringLiteral("Добавить"), &ask);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), &ask);
    grid->addWidget(new QLabel(QStringLiteral("азвание пункта"), &ask), 0, 0);
    grid->addWidget(nameEdit, 0, 1);
    grid->addWidget(add, 1, 0);
    grid->addWidget(cancel, 1, 1);
    connect(add, &QPushButton::clicked, &ask, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &ask, &QDialog::reject);
    if (ask.exec() != QDialog::Accepted)
        return;
    const QString name = nameEdit->text();
    if (QString(name).remove(QLatin1Char(' ')).isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Ошибка"),
                             QStringLiteral("Не указано название пункта"));
        return;
    }
    int line = 0;
    const int found = sectionUnderMouse(&line);
    if (found < 0)
        return;
    const QPointF p = sections.at(found).lines.at(line)->line().p1();
    QWaySectorLines tail;
    tail.startCircle = addCircle(p);
    tail.endCircle = sections.at(found).endCircle;
    tail.lines = sections.at(found).lines.mid(line + 1);
    tail.selected = true;
    QWaySectorLines &head = sections[found];
    head.lines.resize(line + 1);
    head.endCircle = addCircle(p);
    sections.append(tail);
    scene->addText(name, QFont())->setPos(p);
}

void DialogPicketGPS::JoinLines()
{
    if (sections.isEmpty())
        return;
    int line = 0;
    int target = sectionUnderMouse(&line);
    QColor colour = Qt::black;
    if (target >= 0)
        colour = sections.at(target).lines.at(line)->pen().color();
    else
        target = 0;
    QVector<QWaySectorLines> kept;
    for (int i = 0; i < sections.size(); ++i) {
        const QWaySectorLines &section = sections.at(i);
        if (i == target || !section.selected)
            continue;
        for (QGraphicsModernLineItem *l : section.lines) {
            QPen pen = l->pen();
            pen.setColor(colour);
            l->setPen(pen);
            sections[target].lines.append(l);
        }
        section.startCircle->hide();
        section.endCircle->hide();
    }
    for (int i = 0; i < sections.size(); ++i) {
        if (i == target || !sections.at(i).selected)
            kept.append(sections.at(i));
    }
    sections = kept;
}

void DialogPicketGPS::RemoveLine()
{
    QVector<QWaySectorLines> kept;
    for (const QWaySectorLines &section : sections) {
        if (!section.selected) {
            kept.append(section);
            continue;
        }
        for (QGraphicsModernLineItem *l : section.lines)
            l->hide();
        section.startCircle->hide();
        section.endCircle->hide();
    }
    sections = kept;
}
