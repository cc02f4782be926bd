#pragma once

#include "UpgradeFixture.h"

#include <QObject>

// An upgrade test's frame: the server of the test's own and the shipped folder prepared once,
// a new installation for each case, and the fixture's root connection closed after it, so that
// the next run is free to drop the database. A test that needs more before a case declares its
// own init(), which QTest calls in place of this one.
class UpgradeTest : public QObject, protected UpgradeCase
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString error = prepare();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void init() { QVERIFY(newInstallation()); }

    void cleanup()
    {
        QSqlDatabase c = CarryFixture::root();
        c.close();
    }
};
