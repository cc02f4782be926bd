#include "widgets/TemplateDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QTableWidget>
#include <QScopeGuard>
#include <QTest>

#include <memory>

// The list of stored templates: its columns keep their widths and show their headers whole.
class TestTemplateDialogs : public QObject
{
    Q_OBJECT

private slots:
    void columnsShowTheirHeaders_data()
    {
        QTest::addColumn<int>("pointSize");
        QTest::newRow("the usual font") << 0;
        QTest::newRow("a large font") << 14;
    }

    void columnsShowTheirHeaders()
    {
        QFETCH(int, pointSize);
        // The whole program in a large font: the checks run before it is given back.
        const QFont usual = QApplication::font();
        const auto restore = qScopeGuard([usual] { QApplication::setFont(usual); });
        if (pointSize > 0) {
            QFont large = usual;
            large.setPointSize(pointSize);
            QApplication::setFont(large);
        }
        const TemplateDialogs::List list = TemplateDialogs::makeList(nullptr);
        const std::unique_ptr<QDialog> dialog(list.dialog);
        TemplateDialogs::addRow(list.table, 7, QStringLiteral("2026-03-01 09:30:00"),
                                QStringLiteral("Зимние установки"));
        dialog->show();

        QHeaderView *header = list.table->horizontalHeader();
        const QStringList titles{QStringLiteral("№"), QStringLiteral("Дата и время создания"),
                                 QStringLiteral("Примечания")};
        const int widths[] = {50, 150, 300};
        for (int column = 0; column < 3; ++column) {
            QCOMPARE(list.table->horizontalHeaderItem(column)->text(), titles.at(column));
            const int width = list.table->columnWidth(column);
            QVERIFY2(width >= header->sectionSizeHint(column),
                     qPrintable(QStringLiteral("%1: %2 px for a header of %3 px")
                                    .arg(titles.at(column))
                                    .arg(width)
                                    .arg(header->sectionSizeHint(column))));
            // No column is narrower than it was meant to be, and none wider than its header
            // needs.
            QCOMPARE(width, qMax(widths[column], header->sectionSizeHint(column)));
        }
        QVERIFY(list.table->minimumWidth() >= 550);
    }
};

QTEST_MAIN(TestTemplateDialogs)
#include "tst_templatedialogs.moc"
