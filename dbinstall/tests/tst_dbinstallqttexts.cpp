#include "QtRussianTestCase.h"

#include <QtTest>

// Qt's own texts in dbinstall's windows speak Russian after its start-up call.
class TestDbinstallQtTexts : public QtRussianTestCase
{
    Q_OBJECT
};

QTEST_MAIN(TestDbinstallQtTexts)
#include "tst_dbinstallqttexts.moc"
