#include "StationLabel.h"

#include <QChildEvent>
#include <QPainterPath>

StationLabel::StationLabel(const QString &text, const std::optional<QFont> &font,
                           const QFont &shownFont, const QRectF &box,
                           std::shared_ptr<LabelMeasure> measure)
    : m_text(text), m_font(font), m_shownFont(shownFont), m_box(box), m_measure(std::move(measure))
{
    // Given nothing, a text item makes no control either: it is that item already.
    if (!m_font && m_text.isEmpty()) {
        m_built = true;
        m_measure.reset();
    }
}

QString StationLabel::toPlainText() const
{
    return m_built ? QGraphicsTextItem::toPlainText() : m_text;
}

QFont StationLabel::font() const
{
    return m_built ? QGraphicsTextItem::font() : m_shownFont;
}

void StationLabel::setText(QGraphicsTextItem *item, const QString &text)
{
    if (StationLabel *label = of(item))
        label->setPlainText(text);
    else
        item->setPlainText(text);
}

void StationLabel::setPlainText(const QString &text)
{
    // Monitoring's end clears every info label: one not yet made stays so.
    if (!m_built && text == m_text)
        return;
    build();
    QGraphicsTextItem::setPlainText(text);
}

QRectF StationLabel::boundingRect() const
{
    return m_built ? QGraphicsTextItem::boundingRect() : m_box;
}

QPainterPath StationLabel::shape() const
{
    if (m_built)
        return QGraphicsTextItem::shape();
    QPainterPath path;
    path.addRect(m_box);
    return path;
}

bool StationLabel::contains(const QPointF &point) const
{
    return m_built ? QGraphicsTextItem::contains(point) : m_box.contains(point);
}

void StationLabel::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    if (m_built)
        QGraphicsTextItem::paint(painter, option, widget);
    else
        m_measure->paint(m_text, m_font, painter, option, widget);
}

bool StationLabel::sceneEvent(QEvent *event)
{
    // The events a text item hands to its control: the pointer, the keyboard, focus, menus and
    // drops. Notices every item gets (a window activated, the view hidden) leave it as it is.
    switch (event->type()) {
    case QEvent::GraphicsSceneMousePress:
    case QEvent::GraphicsSceneMouseMove:
    case QEvent::GraphicsSceneMouseRelease:
    case QEvent::GraphicsSceneMouseDoubleClick:
    case QEvent::GraphicsSceneHoverEnter:
    case QEvent::GraphicsSceneHoverMove:
    case QEvent::GraphicsSceneHoverLeave:
    case QEvent::GraphicsSceneContextMenu:
    case QEvent::GraphicsSceneDragEnter:
    case QEvent::GraphicsSceneDragMove:
    case QEvent::GraphicsSceneDragLeave:
    case QEvent::GraphicsSceneDrop:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::InputMethod:
        build();
        break;
    default:
        break;
    }
    return QGraphicsTextItem::sceneEvent(event);
}

// The item's only child is its text control: made by QGraphicsTextItem itself, when its text
// was written past this class, it is the label from then on.
void StationLabel::childEvent(QChildEvent *event)
{
    if (event->added() && !m_built) {
        m_built = true;
        m_measure.reset();
    }
    QGraphicsTextItem::childEvent(event);
}

// In the order a plain text item is given them, so that it lays out the same.
void StationLabel::build()
{
    if (m_built)
        return;
    m_built = true;
    m_measure.reset();
    if (m_font)
        QGraphicsTextItem::setFont(*m_font);
    if (!m_text.isEmpty())
        QGraphicsTextItem::setPlainText(m_text);
}

std::shared_ptr<LabelMeasure> LabelMeasure::create()
{
    return std::shared_ptr<LabelMeasure>(new LabelMeasure);
}

LabelMeasure::~LabelMeasure() = default;

// The measurer of a font, made with an empty text: its first text makes its control.
LabelMeasure::Measurer &LabelMeasure::measurer(const std::optional<QFont> &font)
{
    // QFont::key() is never empty, so the empty key stands for the default font.
    Measurer &m = m_measurers[font ? font->key() : QString()];
    if (!m.item) {
        m.item.reset(new QGraphicsTextItem);
        if (font)
            m.item->setFont(*font);
        m.item->setPlainText(QString());
    }
    return m;
}

QGraphicsTextItem &LabelMeasure::holding(Measurer &m, const QString &text)
{
    if (m.text != text) {
        // Its document alone: the text control's own write also places a cursor it never shows.
        m.item->document()->setPlainText(text);
        m.text = text;
    }
    return *m.item;
}

StationLabel *LabelMeasure::make(const QString &text, const std::optional<QFont> &font)
{
    Measurer &m = measurer(font);
    const QPair<QString, QString> key(font ? font->key() : QString(), text);
    auto box = m_boxes.find(key);
    if (box == m_boxes.end())
        box = m_boxes.insert(key, holding(m, text).boundingRect());
    return new StationLabel(text, font, m.item->font(), box.value(), shared_from_this());
}

void LabelMeasure::paint(const QString &text, const std::optional<QFont> &font, QPainter *painter,
                         const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    holding(measurer(font), text).paint(painter, option, widget);
}
