#include "DemoArt.h"

#include "DemoNetwork.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRandomGenerator>
#include <cmath>

namespace demo {

namespace {

QColor stateColour(int state)
{
    switch (state) {
    case Waiting:
        return QColor(0xb0, 0x90, 0x00); // dark yellow
    case NoLink:
        return QColor(0x99, 0x00, 0x99); // dark magenta
    case Working:
        return QColor(0x00, 0x80, 0x00); // dark green
    case Faulty:
        return QColor(0xdd, 0x10, 0x10); // red
    default:
        return QColor(0x90, 0x90, 0x90); // not monitored
    }
}

// A lattice mast with its foot at `foot`, `height` tall.
void drawMast(QPainter &p, QPointF foot, qreal height)
{
    const qreal half = height * 0.22;
    const QPointF top(foot.x(), foot.y() - height);
    p.drawLine(QPointF(foot.x() - half, foot.y()), top);
    p.drawLine(QPointF(foot.x() + half, foot.y()), top);
    for (int i = 1; i <= 3; ++i) {
        const qreal f = i / 4.0;
        const qreal y = foot.y() - height * f;
        const qreal w = half * (1 - f);
        p.drawLine(QPointF(foot.x() - w, y), QPointF(foot.x() + w, y));
    }
}

void drawWaves(QPainter &p, QPointF centre, qreal radius)
{
    for (int i = 1; i <= 2; ++i) {
        const qreal r = radius * i;
        const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
        p.drawArc(box, 30 * 16, 120 * 16);
    }
}

} // namespace

QImage stationPicture(quint8 type, int state)
{
    const int s = PictureImageSize;
    QImage image(s, s, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const QColor fill = stateColour(state);
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 2.5));
    p.setBrush(fill);
    const QRectF plate(3, 3, s - 6, s - 6);
    if (type == RepeaterType) {
        p.drawRoundedRect(plate, 10, 10);
    } else if (type == ConsoleType) {
        QPolygonF hexagon;
        for (int i = 0; i < 6; ++i) {
            const qreal a = M_PI / 3 * i;
            hexagon << QPointF(s / 2.0 + (s / 2.0 - 3) * std::cos(a),
                               s / 2.0 + (s / 2.0 - 3) * std::sin(a));
        }
        p.drawPolygon(hexagon);
    } else {
        p.drawEllipse(plate);
    }

    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (type == RepeaterType) {
        drawMast(p, QPointF(s * 0.32, s * 0.80), s * 0.52);
        drawMast(p, QPointF(s * 0.68, s * 0.80), s * 0.52);
        p.drawLine(QPointF(s * 0.32, s * 0.28), QPointF(s * 0.68, s * 0.28));
    } else if (type == ConsoleType) {
        p.drawRoundedRect(QRectF(s * 0.26, s * 0.26, s * 0.48, s * 0.32), 3, 3);
        p.drawLine(QPointF(s * 0.5, s * 0.58), QPointF(s * 0.5, s * 0.68));
        p.drawLine(QPointF(s * 0.34, s * 0.70), QPointF(s * 0.66, s * 0.70));
    } else {
        drawMast(p, QPointF(s * 0.5, s * 0.84), s * 0.56);
        drawWaves(p, QPointF(s * 0.5, s * 0.30), s * 0.13);
    }
    if (state == NoLink) {
        // A crossed-out link reads at a glance, also for the colour-blind.
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.2, s * 0.2), QPointF(s * 0.8, s * 0.8));
    } else if (state == Faulty) {
        p.setPen(QPen(Qt::white, 3));
        p.setBrush(QColor(0xff, 0xd0, 0x00));
        p.drawEllipse(QPointF(s * 0.80, s * 0.20), s * 0.14, s * 0.14);
        p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.80, s * 0.13), QPointF(s * 0.80, s * 0.21));
        p.drawPoint(QPointF(s * 0.80, s * 0.27));
    }
    p.end();
    return image;
}

QImage mapBackground(const QVector<QPoint> &line)
{
    QImage image(MapWidth, MapHeight, QImage::Format_RGB32);
    image.fill(QColor(0xee, 0xf0, 0xdc));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A fixed seed: the same map on every run.
    QRandomGenerator random(1520);

    // Woods.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 46; ++i) {
        const QPointF c(random.bounded(MapWidth), random.bounded(MapHeight));
        p.setBrush(QColor(0xc4, 0xda, 0xa6, 200));
        for (int k = 0; k < 5; ++k) {
            const qreal r = 18 + random.bounded(30);
            p.drawEllipse(c + QPointF(random.bounded(60) - 30, random.bounded(40) - 20), r,
                          r * 0.8);
        }
    }

    // The river and a lake.
    QPainterPath river(QPointF(-20, 520));
    river.cubicTo(QPointF(200, 430), QPointF(330, 640), QPointF(560, 560));
    river.cubicTo(QPointF(760, 490), QPointF(880, 700), QPointF(1220, 610));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x8e, 0xbb, 0xe0), 16, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(river);
    p.setPen(QPen(QColor(0x6f, 0xa3, 0xd2), 1.5));
    p.setBrush(QColor(0xa6, 0xcb, 0xec));
    p.drawEllipse(QPointF(360, 330), 70, 38);

    // Villages near the stations on the line.
    for (const QPoint &c : line) {
        p.setPen(QPen(QColor(0xa0, 0xa0, 0x98), 1));
        p.setBrush(QColor(0xd8, 0xd4, 0xcc));
        for (int k = 0; k < 7; ++k) {
            const QPointF at = c + QPointF(random.bounded(120) - 60, random.bounded(70) + 30);
            p.drawRect(QRectF(at, QSizeF(10 + random.bounded(10), 8 + random.bounded(8))));
        }
    }

    // The railway: a dark band with the white dashes of a map's track symbol.
    QPainterPath track;
    if (!line.isEmpty()) {
        track.moveTo(QPointF(-20, line.first().y() - 30));
        for (const QPoint &c : line)
            track.lineTo(c);
        track.lineTo(QPointF(MapWidth + 20, line.last().y() + 30));
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(track);
    QPen dashes(Qt::white, 3, Qt::CustomDashLine, Qt::FlatCap, Qt::RoundJoin);
    dashes.setDashPattern({4, 4});
    p.setPen(dashes);
    p.drawPath(track);
    p.end();
    return image;
}

} // namespace demo
