#include "QtRussianTestCase.h"

#include <QtTest>

// Qt's own texts in powertrim's windows speak Russian after its start-up call.
class TestPowertrimQtTexts : public QtRussianTestCase
{
    Q_OBJECT
};

QTEST_MAIN(TestPowertrimQtTexts)
#include "tst_powertrimqttexts.moc"
