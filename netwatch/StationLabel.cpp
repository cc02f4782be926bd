#include "StationLabel.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QStringList>
#include <QTextLayout>

namespace {

// A plain text item's document keeps this margin on every side of its text.
constexpr qreal kMargin = 4;

bool breaksLine(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator ||
           c == QChar::LineSeparator || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1;
}

// The lines of a text as a plain text item breaks them; "\r\n" is one break.
QStringList linesOf(const QString &text)
{
    QStringList lines;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (!breaksLine(text.at(i)))
            continue;
        lines << text.mid(start, i - start);
        if (text.at(i) == QLatin1Char('\r') && i + 1 < text.size() &&
            text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    lines << text.mid(start);
    return lines;
}

} // namespace

StationLabel::StationLabel(const QString &text, const QFont &font) : m_text(text), m_font(font)
{
    measure();
}

void StationLabel::setText(QGraphicsItem *item, const QString &text)
{
    if (StationLabel *label = of(item))
        label->setText(text);
}

void StationLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    prepareGeometryChange();
    m_text = text;
    measure();
    update();
}

// Each line is as wide as its text and as high as a text document makes a line of its font
// (ascent, descent and a leading above 0, rounded up); the box adds the document's margin.
void StationLabel::measure()
{
    m_lines.clear();
    qreal width = 0;
    qreal y = kMargin;
    for (const QString &text : linesOf(m_text)) {
        QTextLayout layout(text, m_font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLeadingIncluded(true);
        layout.endLayout();
        width = qMax(width, line.naturalTextWidth());
        QStaticText glyphs(text);
        glyphs.setTextFormat(Qt::PlainText);
        m_lines.append({glyphs, y});
        y += line.height();
    }
    m_box = QRectF(0, 0, width + 2 * kMargin, y + kMargin);
}

void StationLabel::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setFont(m_font);
    painter->setPen(QGuiApplication::palette().color(QPalette::Text));
    for (const Line &line : qAsConst(m_lines)) {
        if (!line.glyphs.text().isEmpty())
            painter->drawStaticText(QPointF(kMargin, line.y), line.glyphs);
    }
}
