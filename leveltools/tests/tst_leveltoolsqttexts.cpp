#include "QtRussianTestCase.h"

#include <QtTest>

// Qt's own texts in leveltools's windows speak Russian after its start-up call.
class TestLeveltoolsQtTexts : public QtRussianTestCase
{
    Q_OBJECT
};

QTEST_MAIN(TestLeveltoolsQtTexts)
#include "tst_leveltoolsqttexts.moc"
