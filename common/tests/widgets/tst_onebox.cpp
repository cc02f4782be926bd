#include "widgets/OneBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QTest>

#include <memory>

class TestOneBox : public QObject
{
    Q_OBJECT

    static int visibleBoxes()
    {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += qobject_cast<QMessageBox *>(w) && w->isVisible();
        return n;
    }

private slots:
    // Whatever it keeps from the operator, the box is up when the call returns (nothing waits
    // for it), later reports replace what it says (the state it tells changed by itself) and are
    // counted, never stacked, and after the operator closed it the next report opens a new one.
    void oneBoxAtATime_data()
    {
        QTest::addColumn<int>("modality");
        QTest::addColumn<bool>("over"); // shown over another window than the owner's
        QTest::newRow("window modal") << int(Qt::WindowModal) << false;
        QTest::newRow("application modal, no parent") << int(Qt::ApplicationModal) << true;
        QTest::newRow("not modal") << int(Qt::NonModal) << false;
    }
    void oneBoxAtATime()
    {
        QFETCH(int, modality);
        QFETCH(bool, over);
        QWidget owner;
        owner.show();
        OneBox one(&owner, Qt::WindowModality(modality));
        QWidget *parent = over ? nullptr : &owner;
        auto show = [&](const QString &text, QMessageBox::Icon icon = QMessageBox::Warning,
                        const QString &title = QStringLiteral("Сбой"),
                        const QString &details = QString()) {
            return over ? one.showOver(nullptr, icon, title, text, details)
                        : one.show(icon, title, text, details);
        };

        QVERIFY(!one.isOpen());
        QVERIFY(show("первый"));
        QPointer<QMessageBox> box = one.box();
        QVERIFY(box && box->isVisible());
        QCOMPARE(int(box->windowModality()), modality);
        QCOMPARE(box->parentWidget(), parent);
        QCOMPARE(box->windowTitle(), QStringLiteral("Сбой"));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(one.unshown(), 0);

        box->setInformativeText(QStringLiteral("Ожидают: 3"));
        QVERIFY(!show("второй", QMessageBox::Critical, "Сбой", "подробно"));
        QCOMPARE(box->text(), QStringLiteral("второй"));
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->detailedText(), QStringLiteral("подробно"));
        // What was added to the earlier state belonged to it.
        QCOMPARE(box->informativeText(), QString());
        QVERIFY(!show("третий", QMessageBox::Information, "Снова"));
        QCOMPARE(one.box(), box.data());
        QCOMPARE(box->text(), QStringLiteral("третий"));
        QCOMPARE(box->icon(), QMessageBox::Information);
        QCOMPARE(box->windowTitle(), QStringLiteral("Снова"));
        QCOMPARE(box->detailedText(), QString());
        QVERIFY(box->isVisible());
        QCOMPARE(one.unshown(), 2);
        QCOMPARE(visibleBoxes(), 1);

        box->button(QMessageBox::Ok)->click();
        QVERIFY(!one.isOpen());
        QCOMPARE(one.unshown(), 0);
        QVERIFY(!one.box());
        QTRY_VERIFY(!box); // closed boxes do not pile up either

        QVERIFY(show("четвёртый"));
        QCOMPARE(one.box()->text(), QStringLiteral("четвёртый"));
        QCOMPARE(one.unshown(), 0);
        QCOMPARE(visibleBoxes(), 1);
        one.box()->button(QMessageBox::Ok)->click();
    }

    // A report over another window than the open box's moves the box there, saying the latest.
    void laterReportOverAnotherWindow()
    {
        QWidget first, second;
        first.show();
        second.show();
        OneBox one(nullptr, Qt::NonModal);
        QVERIFY(one.showOver(&first, QMessageBox::Information, "Готово", "Все установлены"));
        QPointer<QMessageBox> before = one.box();
        QVERIFY(!one.showOver(&second, QMessageBox::Warning, "Готово", "Не установлены: П1"));
        QTRY_VERIFY(!before);
        QCOMPARE(one.box()->parentWidget(), &second);
        QCOMPARE(one.box()->text(), QStringLiteral("Не установлены: П1"));
        QCOMPARE(one.box()->icon(), QMessageBox::Warning);
        QVERIFY(one.box()->isVisible());
        QCOMPARE(one.unshown(), 1);
        QCOMPARE(visibleBoxes(), 1);
    }

    // A report while the operator has a menu open waits until the last open menu has closed:
    // a window that appears closes every open menu, and the choice the operator was making
    // would land on whatever lay beneath it. Later reports go into the waiting box; a hold that
    // ends while the menu is open does not let the box through.
    void waitsForTheOpenMenu_data()
    {
        QTest::addColumn<bool>("choose");  // an entry chosen, else the menu dismissed
        QTest::addColumn<bool>("submenu"); // a second menu over the first, closed first
        QTest::addColumn<bool>("hold");    // a hold lives at the report, ends in the menu
        QTest::newRow("entry chosen") << true << false << false;
        QTest::newRow("dismissed") << false << false << false;
        QTest::newRow("submenu closed first") << true << true << false;
        QTest::newRow("hold ends in the menu") << false << false << true;
    }
    void waitsForTheOpenMenu()
    {
        QFETCH(bool, choose);
        QFETCH(bool, submenu);
        QFETCH(bool, hold);
        QWidget owner;
        owner.show();
        OneBox one(&owner, Qt::NonModal);
        QMenu menu;
        QAction *page = menu.addAction(QStringLiteral("Страница 1"));
        QMenu *more = menu.addMenu(QStringLiteral("Ещё"));
        more->addAction(QStringLiteral("Страница 2"));

        // What was seen while the menu was open, checked once it has closed.
        QStringList seen;
        auto look = [&](const QString &when) {
            seen << QStringLiteral("%1: menu %2, submenu %3, box %4, open %5")
                        .arg(when, menu.isVisible() ? "shown" : "gone",
                             more->isVisible() ? "shown" : "gone",
                             one.box() && one.box()->isVisible() ? "shown" : "waits",
                             one.isOpen() ? "yes" : "no");
        };
        auto held = std::make_unique<OneBox::Hold>();
        if (!hold)
            held.reset();
        QTimer::singleShot(0, &menu, [&] {
            if (submenu)
                more->popup(menu.mapToGlobal(menu.actionGeometry(more->menuAction()).topRight()));
            one.show(QMessageBox::Critical, QStringLiteral("Сбой"), QStringLiteral("первый"));
            one.show(QMessageBox::Critical, QStringLiteral("Сбой"), QStringLiteral("второй"));
            look(QStringLiteral("reported"));
            held.reset();
            if (submenu)
                more->close();
            // Whatever the closing of the hold or the submenu let run.
            QTest::qWait(50);
            look(QStringLiteral("later"));
            if (choose) {
                menu.setActiveAction(page);
                QTest::keyClick(&menu, Qt::Key_Return);
            } else {
                QTest::keyClick(&menu, Qt::Key_Escape);
            }
        });
        QAction *chosen = menu.exec(owner.mapToGlobal(QPoint(10, 10)));
        QCOMPARE(chosen, choose ? page : nullptr);
        const QString submenuSeen = submenu ? QStringLiteral("shown") : QStringLiteral("gone");
        QCOMPARE(seen, QStringList({QStringLiteral("reported: menu shown, submenu %1, box waits, "
                                                   "open yes")
                                        .arg(submenuSeen),
                                    QStringLiteral("later: menu shown, submenu gone, box waits, "
                                                   "open yes")}));
        QTRY_VERIFY(one.box() && one.box()->isVisible());
        QCOMPARE(one.box()->text(), QStringLiteral("второй"));
        QCOMPARE(one.unshown(), 1);
        QCOMPARE(visibleBoxes(), 1);
    }

    // A box left open goes with its owner.
    void ownerTakesItsBox()
    {
        QPointer<QMessageBox> box;
        {
            OneBox one;
            QVERIFY(one.show(QMessageBox::Critical, "Сбой", "текст"));
            box = one.box();
            QVERIFY(box);
        }
        QVERIFY(!box);
        QCOMPARE(visibleBoxes(), 0);
    }
};

QTEST_MAIN(TestOneBox)
#include "tst_onebox.moc"
