#include "QtRussianTestCase.h"

#include <QtTest>

// Qt's own texts in hostpick's windows speak Russian after its start-up call.
class TestHostpickQtTexts : public QtRussianTestCase
{
    Q_OBJECT
};

QTEST_MAIN(TestHostpickQtTexts)
#include "tst_hostpickqttexts.moc"
