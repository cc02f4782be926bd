#include "QtRussianTestCase.h"

#include <QtTest>

// Qt's own texts in keykeeper's windows speak Russian after its start-up call.
class TestKeykeeperQtTexts : public QtRussianTestCase
{
    Q_OBJECT
};

QTEST_MAIN(TestKeykeeperQtTexts)
#include "tst_keykeeperqttexts.moc"
