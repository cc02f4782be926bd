#include "QtRussianTestCase.h"

#include <QtTest>

// Qt's own texts in syscontrol's windows speak Russian after its start-up call.
class TestSyscontrolQtTexts : public QtRussianTestCase
{
    Q_OBJECT
};

QTEST_MAIN(TestSyscontrolQtTexts)
#include "tst_syscontrolqttexts.moc"
