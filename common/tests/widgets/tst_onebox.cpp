#include "widgets/OneBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QTest>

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
    // for it), later failures are counted into it, and after the operator closed it the next
    // failure opens a new one.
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
        auto show = [&](const QString &text) {
            return over ? one.showOver(nullptr, QMessageBox::Warning, "Сбой", text)
                        : one.show(QMessageBox::Warning, "Сбой", text);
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

        QVERIFY(!show("второй"));
        QVERIFY(!show("третий"));
        QCOMPARE(one.box(), box.data());
        QCOMPARE(box->text(), QStringLiteral("первый"));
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
