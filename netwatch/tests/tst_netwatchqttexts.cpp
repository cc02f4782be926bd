#include "QtRussianTestCase.h"

#include <QtTest>

// Qt's own texts in netwatch's windows speak Russian after its start-up call.
class TestNetwatchQtTexts : public QtRussianTestCase
{
    Q_OBJECT
};

QTEST_MAIN(TestNetwatchQtTexts)
#include "tst_netwatchqttexts.moc"
