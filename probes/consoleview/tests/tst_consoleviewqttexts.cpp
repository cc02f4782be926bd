#include "QtRussianTestCase.h"

#include <QtTest>

// Qt's own texts in consoleview's windows speak Russian after its start-up call.
class TestConsoleviewQtTexts : public QtRussianTestCase
{
    Q_OBJECT
};

QTEST_MAIN(TestConsoleviewQtTexts)
#include "tst_consoleviewqttexts.moc"
