#include "WrappingCheckBox.h"

#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>

QString WrappingCheckBox::shownText() const
{
    const QString caption = text();
    const QFontMetrics metrics(font());
    int best = -1;
    int bestWidth = metrics.horizontalAdvance(caption);
    for (int blank = caption.indexOf(QLatin1Char(' ')); blank >= 0;
         blank = caption.indexOf(QLatin1Char(' '), blank + 1)) {
        const int longer = qMax(metrics.horizontalAdvance(caption.left(blank)),
                                metrics.horizontalAdvance(caption.mid(blank + 1)));
        if (longer < bestWidth) {
            bestWidth = longer;
            best = blank;
        }
    }
    if (best < 0)
        return caption;
    return caption.left(best) + QLatin1Char('\n') + caption.mid(best + 1);
}

QStyleOptionButton WrappingCheckBox::shownOption() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shownText();
    return option;
}

QSize WrappingCheckBox::sizeHint() const
{
    const QStyleOptionButton option = shownOption();
    const QSize textSize =
        style()
            ->itemTextRect(fontMetrics(), QRect(), Qt::TextShowMnemonic, false, option.text)
            .size();
    return style()->sizeFromContents(QStyle::CT_CheckBox, &option, textSize, this);
}

QSize WrappingCheckBox::minimumSizeHint() const
{
    return sizeHint();
}

void WrappingCheckBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.drawControl(QStyle::CE_CheckBox, shownOption());
}

bool WrappingCheckBox::hitButton(const QPoint &pos) const
{
    const QStyleOptionButton option = shownOption();
    return style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, this).contains(pos);
}
