#include "QtRussianTestCase.h"

#include <QtTest>

// Qt's own texts in stationsetup's windows speak Russian after its start-up call.
class TestStationsetupQtTexts : public QtRussianTestCase
{
    Q_OBJECT
};

QTEST_MAIN(TestStationsetupQtTexts)
#include "tst_stationsetupqttexts.moc"
