// A station label against the plain text item the map drew before it: the same box and pixels
// for the same text and font, also once its text is written, and a press on it still reaches
// the station's picture under it.
#include "StationLabel.h"

#include "map/MyPixmapItem.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <memory>

namespace {

const QFont kInfoFont(QStringLiteral("Arial"), 6, 75, false);

// A text item given its font and text as the map gave them.
std::unique_ptr<QGraphicsTextItem> plainItem(const QString &text, const QFont &font)
{
    std::unique_ptr<QGraphicsTextItem> item(new QGraphicsTextItem);
    item->setFont(font);
    item->setPlainText(text);
    return item;
}

// The item drawn alone in a scene at a view's scale.
QImage rendered(QGraphicsItem *item, qreal scale)
{
    QGraphicsScene scene;
    scene.addItem(item);
    item->setPos(7.5, 5.25);
    const QRectF area(0, 0, 420, 90);
    QImage image((area.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    scene.render(&painter, QRectF(image.rect()), area);
    painter.end();
    scene.removeItem(item);
    return image;
}

void compareItems(StationLabel *label, QGraphicsTextItem *plain)
{
    QCOMPARE(label->font(), plain->font());
    QCOMPARE(label->boundingRect(), plain->boundingRect());
    const QRectF box = plain->boundingRect();
    for (const QPointF &point : {box.center(), box.topLeft(), box.bottomRight(),
                                 box.bottomRight() + QPointF(1, 1), QPointF(-1, 0)})
        QCOMPARE(label->contains(point), plain->contains(point));
    for (qreal scale : {1.0, 0.5, 1.5})
        QCOMPARE(rendered(label, scale), rendered(plain, scale));
}

} // namespace

class TestStationLabel : public QObject
{
    Q_OBJECT

private slots:
    void looksAsAPlainTextItem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QString>("written");
        const QFont name;
        QTest::newRow("name") << QStringLiteral("Станция 12") << name
                              << QStringLiteral("Станция 12а");
        QTest::newRow("long name") << QStringLiteral("Ст. Берёзовка-Сортировочная 2 (пост ЭЦ)")
                                   << name << QStringLiteral("Пост");
        QTest::newRow("spaces around") << QStringLiteral("  Пост 3 ") << name << QString();
        QTest::newRow("markup shown as it is")
            << QStringLiteral("<b>Пост</b> &amp; 4") << name << QStringLiteral("<i>x</i>");
        QTest::newRow("tab") << QStringLiteral("Пост\t5") << name << QStringLiteral("\t");
        QTest::newRow("empty name") << QString() << name << QStringLiteral("Пост");
        QTest::newRow("empty info") << QString() << kInfoFont << QStringLiteral("Канал 1 | 12 В");
        QTest::newRow("info") << QStringLiteral("основной") << kInfoFont << QString();
        QTest::newRow("new line") << QStringLiteral("Канал 1\n12 В") << kInfoFont
                                  << QStringLiteral("резерв");
        QTest::newRow("carriage return and new line") << QStringLiteral("Канал 1\r\n12 В\r\rрезерв")
                                                      << kInfoFont << QStringLiteral("\n\nx\n");
        QTest::newRow("paragraph and line separators")
            << QStringLiteral("Канал 1\u202912 В\u2028резерв") << name << QStringLiteral("\u2028");
    }

    void looksAsAPlainTextItem()
    {
        QFETCH(QString, text);
        QFETCH(QFont, font);
        QFETCH(QString, written);
        StationLabel label(text, font);
        QCOMPARE(label.text(), text);
        std::unique_ptr<QGraphicsTextItem> plain = plainItem(text, font);
        compareItems(&label, plain.get());

        // Drawn once, then given a new text: nothing of the old one stays.
        label.setText(written);
        QCOMPARE(label.text(), written);
        plain->setPlainText(written);
        compareItems(&label, plain.get());
        // Through a station's item.
        StationLabel::setText(static_cast<QGraphicsItem *>(&label), text);
        QCOMPARE(label.text(), text);
        plain->setPlainText(text);
        compareItems(&label, plain.get());
    }

    // The scene finds a label by the box of its text also after its text was written: a click
    // at the end of a long info text is on the label, and none is beyond a short one.
    void sceneFindsTheLabelByItsNewBox()
    {
        // A scene of a big map, whose index has many parts.
        QGraphicsScene scene(0, 0, 8000, 8000);
        for (int i = 0; i < 2000; ++i)
            scene.addRect(20 + 100 * (i % 70), 20 + 80 * (i / 70), 60, 40);
        auto *label = new StationLabel(QStringLiteral("1"), kInfoFont);
        label->setPos(3000, 3000);
        scene.addItem(label);
        QCoreApplication::processEvents(); // the scene indexes its items
        const QString longText = QStringLiteral("Канал 1 | 12 В | основной | ").repeated(20);
        const QPointF far = label->mapToScene(label->boundingRect().width() + 1500, 5);
        QVERIFY(!scene.items(far).contains(label));
        label->setText(longText);
        QVERIFY(label->sceneBoundingRect().contains(far));
        QVERIFY(scene.items(far).contains(label));
        label->setText(QString());
        QVERIFY(!scene.items(far).contains(label));
    }

    // The info label lies on the foot of the station's picture, above it: a click there opens
    // the station's menu as a click anywhere on the picture does.
    void pressOnALabelReachesThePictureUnderIt()
    {
        QGraphicsScene scene(0, 0, 200, 200);
        auto *picture = new MyPixmapItem;
        QPixmap pixmap(64, 48);
        pixmap.fill(Qt::darkGreen);
        picture->setPixmap(pixmap);
        picture->setFlag(QGraphicsItem::ItemIsSelectable, true);
        picture->setPos(40, 40);
        scene.addItem(picture);
        auto *info = new StationLabel(QStringLiteral("основной"), kInfoFont);
        info->setPos(44, 88 - info->boundingRect().height());
        scene.addItem(info);
        QGraphicsView view(&scene);
        view.setFixedSize(260, 260);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QPointF onLabel = info->sceneBoundingRect().center();
        QCOMPARE(scene.itemAt(onLabel, QTransform()), info);

        int pressed = 0;
        QObject::connect(picture, &MyPixmapItem::myPressEvent, [&pressed] { ++pressed; });
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton})
            QTest::mousePress(view.viewport(), button, Qt::NoModifier, view.mapFromScene(onLabel));
        QCOMPARE(pressed, 2);
    }
};

QTEST_MAIN(TestStationLabel)
#include "tst_stationlabel.moc"
