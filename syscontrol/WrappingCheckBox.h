#pragma once

#include <QCheckBox>

class QStyleOptionButton;

// A check box whose caption is laid out on two lines, broken at the blank that makes the longer
// line shortest, so that a long caption fits a narrow page whole. text() stays the caption as
// given; a caption without a blank keeps its one line.
class WrappingCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The caption as it is drawn: one line break at most.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    QStyleOptionButton shownOption() const;
};
