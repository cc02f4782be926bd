// A station label against the plain text item the map drew before: the same box, shape, font,
// text and pixels while it is not yet made, after it is made, and when its text is written.
#include "StationLabel.h"

#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtTest>
#include <memory>
#include <optional>

Q_DECLARE_METATYPE(std::optional<QFont>)

namespace {

const QFont kInfoFont(QStringLiteral("Arial"), 6, 75, false);

// A text item given its font and text as the map gave them.
std::unique_ptr<QGraphicsTextItem> plainItem(const QString &text, const std::optional<QFont> &font)
{
    std::unique_ptr<QGraphicsTextItem> item(new QGraphicsTextItem);
    if (font)
        item->setFont(*font);
    if (!text.isEmpty())
        item->setPlainText(text);
    return item;
}

// The item drawn alone in a scene, as selected or not.
QImage rendered(QGraphicsItem *item, bool selected)
{
    QGraphicsScene scene;
    scene.addItem(item);
    item->setFlag(QGraphicsItem::ItemIsSelectable, selected);
    item->setSelected(selected);
    item->setPos(7.5, 5.25);
    QImage image(260, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.render(&painter, QRectF(image.rect()), QRectF(image.rect()));
    painter.end();
    scene.removeItem(item);
    return image;
}

void compareItems(QGraphicsTextItem *label, QGraphicsTextItem *plain)
{
    const StationLabel *own = StationLabel::of(label);
    QVERIFY(own);
    QCOMPARE(own->toPlainText(), plain->toPlainText());
    QCOMPARE(own->font(), plain->font());
    QCOMPARE(label->boundingRect(), plain->boundingRect());
    QCOMPARE(label->shape(), plain->shape());
    const QRectF box = plain->boundingRect();
    for (const QPointF &point : {box.center(), box.topLeft(), box.bottomRight(),
                                 box.bottomRight() + QPointF(1, 1), QPointF(-1, 0)})
        QCOMPARE(label->contains(point), plain->contains(point));
    QCOMPARE(label->type(), plain->type());
    QCOMPARE(label->flags(), plain->flags());
    QCOMPARE(label->acceptHoverEvents(), plain->acceptHoverEvents());
    QCOMPARE(label->textInteractionFlags(), plain->textInteractionFlags());
    for (bool selected : {false, true})
        QCOMPARE(rendered(label, selected), rendered(plain, selected));
}

} // namespace

class TestStationLabel : public QObject
{
    Q_OBJECT

private slots:
    void looksAsAPlainTextItem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QFont>>("font");
        QTest::addColumn<QString>("written");
        QTest::newRow("name") << QStringLiteral("Станция 12") << std::optional<QFont>()
                              << QStringLiteral("Станция 12а");
        QTest::newRow("long name") << QStringLiteral("Ст. Берёзовка-Сортировочная 2 (пост ЭЦ)")
                                   << std::optional<QFont>() << QStringLiteral("Пост");
        QTest::newRow("empty name")
            << QString() << std::optional<QFont>() << QStringLiteral("Пост");
        QTest::newRow("empty info")
            << QString() << std::optional<QFont>(kInfoFont) << QStringLiteral("Канал 1 | 12 В");
        QTest::newRow("info") << QStringLiteral("основной") << std::optional<QFont>(kInfoFont)
                              << QString();
        QTest::newRow("two lines") << QStringLiteral("Канал 1\n12 В")
                                   << std::optional<QFont>(kInfoFont) << QStringLiteral("резерв");
    }

    void looksAsAPlainTextItem()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QFont>, font);
        QFETCH(QString, written);
        const std::shared_ptr<LabelMeasure> measure = LabelMeasure::create();
        // Another text of the font first: the measuring item is reused.
        std::unique_ptr<QGraphicsTextItem> other(measure->make(QStringLiteral("W"), font));
        std::unique_ptr<QGraphicsTextItem> label(measure->make(text, font));
        std::unique_ptr<QGraphicsTextItem> plain = plainItem(text, font);

        // Painting makes nothing; a label given neither text nor font has nothing to make.
        const bool plainAlready = text.isEmpty() && !font;
        compareItems(label.get(), plain.get());
        QCOMPARE(StationLabel::of(label.get())->isBuilt(), plainAlready);

        StationLabel::setText(label.get(), written);
        plain->setPlainText(written);
        compareItems(label.get(), plain.get());
        QCOMPARE(StationLabel::of(label.get())->isBuilt(), plainAlready || written != text);

        // Through the plain item's own calls once made.
        StationLabel::setText(label.get(), text + QStringLiteral("!"));
        plain->setPlainText(text + QStringLiteral("!"));
        QCOMPARE(label->toPlainText(), plain->toPlainText());
        QCOMPARE(label->font(), plain->font());
        compareItems(label.get(), plain.get());
    }

    // What makes a label's text control, and what leaves it unmade.
    void madeOnlyWhenNeeded_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("made");
        enum { Hide, Select, Move, Deactivate, SameText, Hover, Press, NewText, PastClass };
        QTest::newRow("hidden and shown") << int(Hide) << false;
        QTest::newRow("selected") << int(Select) << false;
        QTest::newRow("moved") << int(Move) << false;
        QTest::newRow("window deactivated") << int(Deactivate) << false;
        QTest::newRow("same text written") << int(SameText) << false;
        QTest::newRow("pointer over it") << int(Hover) << true;
        QTest::newRow("pressed") << int(Press) << true;
        QTest::newRow("new text written") << int(NewText) << true;
        QTest::newRow("written as a text item") << int(PastClass) << true;
    }

    void madeOnlyWhenNeeded()
    {
        QFETCH(int, step);
        QFETCH(bool, made);
        const std::shared_ptr<LabelMeasure> measure = LabelMeasure::create();
        QGraphicsScene scene;
        StationLabel *label = measure->make(QString(), kInfoFont);
        scene.addItem(label);
        const QRectF box = label->boundingRect();
        switch (step) {
        case 0:
            label->setVisible(false);
            label->setVisible(true);
            break;
        case 1:
            label->setSelected(true);
            break;
        case 2:
            label->setPos(100, 200);
            break;
        case 3: {
            QEvent event(QEvent::WindowDeactivate);
            scene.sendEvent(label, &event);
            break;
        }
        case 4:
            StationLabel::setText(label, QString());
            break;
        case 5: {
            QGraphicsSceneHoverEvent event(QEvent::GraphicsSceneHoverEnter);
            scene.sendEvent(label, &event);
            break;
        }
        case 6: {
            QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMousePress);
            event.setButton(Qt::LeftButton);
            event.setButtons(Qt::LeftButton);
            scene.sendEvent(label, &event);
            break;
        }
        case 7:
            StationLabel::setText(label, QStringLiteral("резерв"));
            StationLabel::setText(label, QString());
            break;
        case 8:
            // Past the class the font is Qt's default; the label follows what it was given.
            label->QGraphicsTextItem::setPlainText(QStringLiteral("резерв"));
            QCOMPARE(label->toPlainText(), QStringLiteral("резерв"));
            QCOMPARE(label->font(), label->QGraphicsTextItem::font());
            label->QGraphicsTextItem::setFont(kInfoFont);
            label->QGraphicsTextItem::setPlainText(QString());
            break;
        }
        QCOMPARE(label->isBuilt(), made);
        QCOMPARE(label->font(), kInfoFont);
        QCOMPARE(label->toPlainText(), QString());
        QCOMPARE(label->boundingRect(), box);
    }
};

QTEST_MAIN(TestStationLabel)
#include "tst_stationlabel.moc"
