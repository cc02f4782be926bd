#include "QtRussianTestCase.h"

#include <QtTest>

// Qt's own texts in relaysetup's windows speak Russian after its start-up call.
class TestRelaysetupQtTexts : public QtRussianTestCase
{
    Q_OBJECT
};

QTEST_MAIN(TestRelaysetupQtTexts)
#include "tst_relaysetupqttexts.moc"
