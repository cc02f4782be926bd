#pragma once

#include <QObject>

// The Russian texts of Qt's own widgets after the start-up call that every program makes
// (QtTranslations::install): the standard buttons of a question box, the accept button and a
// label of the file dialogs, the context menu of a text field, while a button text of the
// program's own stays as set. A program's test derives from it and adds nothing:
//
//     class TestChartmakerQtTexts : public QtRussianTestCase { Q_OBJECT };
//     QTEST_MAIN(TestChartmakerQtTexts)
class QtRussianTestCase : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void qtTexts_data();
    void qtTexts();
};
