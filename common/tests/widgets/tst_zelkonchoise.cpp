#include "widgets/ZelkonChoise.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

QList<QPushButton *> buttonsOf(const ZelkonChoise &dialog)
{
    return dialog.findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
}

QPushButton *buttonWithText(const ZelkonChoise &dialog, const QString &text)
{
    for (QPushButton *b : buttonsOf(dialog))
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

class TestZelkonChoise : public QObject
{
    Q_OBJECT
private slots:
    void frameWithoutTitleBar()
    {
        ZelkonChoise dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("ZelkonChoise"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));
        QCOMPARE(dialog.size(), QSize(93, 70));
        QVERIFY(dialog.windowFlags() & Qt::Window);
        QVERIFY(dialog.windowFlags() & Qt::CustomizeWindowHint);
        QVERIFY(!(dialog.windowFlags() & Qt::WindowTitleHint));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(dialog.Get_Choise(), QStringLiteral("Zelkon"));
        QVERIFY(buttonsOf(dialog).isEmpty());
    }

    void gridAndGeometry_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("one") << 1 << 1 << 1;
        QTest::newRow("two groups") << 2 << 2 << 1;
        QTest::newRow("three: fourth cell empty") << 3 << 2 << 2;
        QTest::newRow("four") << 4 << 2 << 2;
        QTest::newRow("five: 3 + 2") << 5 << 3 << 2;
        QTest::newRow("seven") << 7 << 3 << 3;
        QTest::newRow("ten") << 10 << 4 << 3;
    }

    void gridAndGeometry()
    {
        QFETCH(int, count);
        QFETCH(int, columns);
        QFETCH(int, rows);
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << (i == 0 ? QStringLiteral("Zelkon") : QStringLiteral("Zelkon-%1").arg(i + 1));

        ZelkonChoise dialog;
        dialog.Set_Choise_List(names);

        auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
        QVERIFY(grid);
        QCOMPARE(grid->count(), count);
        QCOMPARE(buttonsOf(dialog).size(), count);
        int usedColumns = 0, usedRows = 0;
        for (int i = 0; i < count; ++i) {
            QPushButton *button = buttonWithText(dialog, names.at(i));
            QVERIFY2(button, qPrintable(names.at(i)));
            int row, column, rowSpan, columnSpan;
            grid->getItemPosition(grid->indexOf(button), &row, &column, &rowSpan, &columnSpan);
            QCOMPARE(row, i / columns);
            QCOMPARE(column, i % columns);
            usedColumns = qMax(usedColumns, column + 1);
            usedRows = qMax(usedRows, row + 1);
        }
        QCOMPARE(usedColumns, columns);
        QCOMPARE(usedRows, rows);

        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(dialog.geometry(),
                 QRect(screen.width() / 2 - 50 * columns, screen.height() / 2 - 15 * rows,
                       70 * columns, 30 * rows));
    }

    void threeNamesGiveA140By60Dialog()
    {
        ZelkonChoise dialog;
        dialog.Set_Choise_List({"A", "B", "C"});
        QCOMPARE(dialog.geometry().size(), QSize(140, 60));
    }

    void clickedButtonBecomesTheChoiceAndCloses()
    {
        QWidget mainWindow;
        auto *dialog = new ZelkonChoise(&mainWindow);
        dialog->Set_Choise_List({"Zelkon", "Zelkon-2"});
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));

        // As the settings reader does: no modal loop, events run until the dialog is hidden.
        QTimer::singleShot(0, dialog, [dialog] {
            QTest::mouseClick(buttonWithText(*dialog, "Zelkon-2"), Qt::LeftButton);
        });
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(dialog->Get_Choise(), QStringLiteral("Zelkon-2"));
        delete dialog;
    }

    void lastPressedButtonWins()
    {
        ZelkonChoise dialog;
        dialog.Set_Choise_List({"Zelkon", "Zelkon-2", "Zelkon-3"});
        dialog.show();
        QTest::mouseClick(buttonWithText(dialog, "Zelkon-3"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        dialog.show();
        QTest::mouseClick(buttonWithText(dialog, "Zelkon"), Qt::LeftButton);
        QCOMPARE(dialog.Get_Choise(), QStringLiteral("Zelkon"));
    }

    void closedWithoutAClickKeepsThePreset_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape key") << true;
        QTest::newRow("closed by the window system") << false;
    }

    void closedWithoutAClickKeepsThePreset()
    {
        QFETCH(bool, escape);
        ZelkonChoise dialog;
        dialog.Set_Choise_List({"Zelkon-2", "Zelkon-3"});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.Get_Choise(), QStringLiteral("Zelkon"));
    }

    void callFromElsewhereOnlyCloses()
    {
        ZelkonChoise dialog;
        dialog.Set_Choise_List({"Zelkon", "Zelkon-2"});
        dialog.show();
        QPushButton stranger(QStringLiteral("Zelkon-2"));
        connect(&stranger, &QPushButton::clicked, &dialog, &ZelkonChoise::btn_Choise_clicked);
        stranger.click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.Get_Choise(), QStringLiteral("Zelkon"));
    }

    void secondListReplacesTheFirst()
    {
        ZelkonChoise dialog;
        dialog.Set_Choise_List({"A", "B", "C", "D", "E"});
        dialog.Set_Choise_List({"Zelkon", "Zelkon-2"});
        QCOMPARE(buttonsOf(dialog).size(), 2);
        QCOMPARE(dialog.layout()->count(), 2);
        QCOMPARE(dialog.geometry().size(), QSize(140, 30));
        dialog.show();
        QTest::mouseClick(buttonWithText(dialog, "Zelkon-2"), Qt::LeftButton);
        QCOMPARE(dialog.Get_Choise(), QStringLiteral("Zelkon-2"));
    }

    void emptyListMakesNoButtons()
    {
        ZelkonChoise dialog;
        dialog.Set_Choise_List({});
        QVERIFY(buttonsOf(dialog).isEmpty());
        QCOMPARE(dialog.Get_Choise(), QStringLiteral("Zelkon"));
    }
};

QTEST_MAIN(TestZelkonChoise)
#include "tst_zelkonchoise.moc"
