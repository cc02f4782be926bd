#include "QtRussianTestCase.h"

#include <QtTest>

// Qt's own texts in freshen's windows speak Russian after its start-up call.
class TestFreshenQtTexts : public QtRussianTestCase
{
    Q_OBJECT
};

QTEST_MAIN(TestFreshenQtTexts)
#include "tst_freshenqttexts.moc"
