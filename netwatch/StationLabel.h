#pragma once

#include <QFont>
#include <QGraphicsTextItem>
#include <QHash>
#include <QPair>
#include <map>
#include <memory>
#include <optional>

// A station's name or info label on the monitor's map. A big map holds thousands of them and
// most are never read, written or even shown, while the text control Qt gives every text item
// costs tens of microseconds and some 14 KB. So a label makes its text control only when its
// text is written or a pointer, keyboard or focus event reaches it; until then it answers with
// the text, font and box it will have, and `LabelMeasure` measures and paints it with a hidden
// text item of its font, as Qt lays out and draws it. Once made, it is a plain text item.
//
// Read and write its text and font through this class (`StationLabel::of`, `setText`):
// QGraphicsTextItem's own toPlainText(), font() and setPlainText() are not virtual and know
// nothing of a label not yet made. The first two answer as for an empty item; the third makes
// it a plain text item with the default font (the label then follows what it was given).
class LabelMeasure;

class StationLabel : public QGraphicsTextItem
{
public:
    // `font`: the label's own font, or none for a text item's default; `shownFont` the font it
    // has then; `box` its bounding rectangle; `measure` what laid it out, which paints it until
    // it is made.
    StationLabel(const QString &text, const std::optional<QFont> &font, const QFont &shownFont,
                 const QRectF &box, std::shared_ptr<LabelMeasure> measure);

    // The label behind a text item the map keeps, or null when the item is none.
    static StationLabel *of(QGraphicsTextItem *item) { return dynamic_cast<StationLabel *>(item); }
    static const StationLabel *of(const QGraphicsTextItem *item)
    {
        return dynamic_cast<const StationLabel *>(item);
    }
    // Writes the text of a label the map keeps, whether a station label or another text item.
    static void setText(QGraphicsTextItem *item, const QString &text);

    QString toPlainText() const;
    QFont font() const;
    void setPlainText(const QString &text);
    // Whether the text control is made (for the tests).
    bool isBuilt() const { return m_built; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    bool contains(const QPointF &point) const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    bool sceneEvent(QEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    void build();

    QString m_text;
    std::optional<QFont> m_font;
    QFont m_shownFont;
    QRectF m_box;
    std::shared_ptr<LabelMeasure> m_measure;
    bool m_built = false;
};

// Makes a map's labels: their boxes are measured by one hidden text item per font, once per
// text and font, and that item paints a label not yet made, so it looks as Qt would draw it.
class LabelMeasure : public std::enable_shared_from_this<LabelMeasure>
{
public:
    static std::shared_ptr<LabelMeasure> create();
    ~LabelMeasure();

    StationLabel *make(const QString &text, const std::optional<QFont> &font = std::nullopt);
    void paint(const QString &text, const std::optional<QFont> &font, QPainter *painter,
               const QStyleOptionGraphicsItem *option, QWidget *widget);

private:
    // The hidden item of one font and the text it holds.
    struct Measurer
    {
        std::unique_ptr<QGraphicsTextItem> item;
        QString text;
    };

    LabelMeasure() = default;
    Measurer &measurer(const std::optional<QFont> &font);
    QGraphicsTextItem &holding(Measurer &measurer, const QString &text);

    std::map<QString, Measurer> m_measurers;
    QHash<QPair<QString, QString>, QRectF> m_boxes;
};
