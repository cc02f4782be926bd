#include "QtRussianTestCase.h"

#include <QtTest>

// Qt's own texts in consolesetup's windows speak Russian after its start-up call.
class TestConsolesetupQtTexts : public QtRussianTestCase
{
    Q_OBJECT
};

QTEST_MAIN(TestConsolesetupQtTexts)
#include "tst_consolesetupqttexts.moc"
