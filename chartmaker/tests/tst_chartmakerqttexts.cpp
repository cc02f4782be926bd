#include "QtRussianTestCase.h"

#include <QtTest>

// Qt's own texts in chartmaker's windows speak Russian after its start-up call.
class TestChartmakerQtTexts : public QtRussianTestCase
{
    Q_OBJECT
};

QTEST_MAIN(TestChartmakerQtTexts)
#include "tst_chartmakerqttexts.moc"
