#include "QtRussianTestCase.h"

#include <QtTest>

// Qt's own texts in journalview's windows speak Russian after its start-up call.
class TestJournalviewQtTexts : public QtRussianTestCase
{
    Q_OBJECT
};

QTEST_MAIN(TestJournalviewQtTexts)
#include "tst_journalviewqttexts.moc"
