#pragma once

#include <QFont>
#include <QGraphicsItem>
#include <QRectF>
#include <QStaticText>
#include <QString>
#include <QVector>

// A station's name or info label on the monitor's map: a line of plain text in one font, boxed
// and drawn as a plain text item (QGraphicsTextItem) of that text and font would be, without the
// text control and document every such item carries. A big map holds thousands of labels, and
// those controls were most of the time its opening took, and made every repaint slower.
//
// The box is measured when the text is given; the glyphs are laid out on the label's first
// paint and kept until the text changes. Each line break of the text (as a plain text item
// takes them: new line, carriage return, paragraph and line separators) starts a line of its
// own under the one before. The label takes no pointer, keyboard or drop event: a press on it
// goes to the station's picture under it.
class StationLabel : public QGraphicsItem
{
public:
    enum { Type = UserType + 1 };

    explicit StationLabel(const QString &text = QString(), const QFont &font = QFont());

    // The label a map's station keeps, or null when the item is none.
    static StationLabel *of(QGraphicsItem *item)
    {
        return qgraphicsitem_cast<StationLabel *>(item);
    }
    static const StationLabel *of(const QGraphicsItem *item)
    {
        return qgraphicsitem_cast<const StationLabel *>(item);
    }
    // Writes the text of a label a station keeps (the monitor's stations keep only labels).
    static void setText(QGraphicsItem *item, const QString &text);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QFont font() const { return m_font; }

    int type() const override { return Type; }
    QRectF boundingRect() const override { return m_box; }
    bool contains(const QPointF &point) const override { return m_box.contains(point); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    struct Line
    {
        QStaticText glyphs;
        qreal y = 0;
    };

    void measure();

    QString m_text;
    QFont m_font;
    QRectF m_box;
    QVector<Line> m_lines;
};
