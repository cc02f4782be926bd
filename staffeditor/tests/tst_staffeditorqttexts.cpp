#include "QtRussianTestCase.h"

#include <QtTest>

// Qt's own texts in staffeditor's windows speak Russian after its start-up call.
class TestStaffeditorQtTexts : public QtRussianTestCase
{
    Q_OBJECT
};

QTEST_MAIN(TestStaffeditorQtTexts)
#include "tst_staffeditorqttexts.moc"
