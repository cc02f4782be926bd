#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

// Keys typed into a field as an operator types them: Home first, then the text, where "→" is
// Right, "⇧" Shift+Right (a selection growing) and "⌦" Delete; every other character is typed.
// In a masked field the cursor steps over a separator, and a group typed full moves it past
// the separator that follows.
inline void typeOverFromHome(QWidget *field, const QString &keys)
{
    QTest::keyClick(field, Qt::Key_Home);
    for (const QChar c : keys) {
        if (c == QChar(0x2192))
            QTest::keyClick(field, Qt::Key_Right);
        else if (c == QChar(0x21E7))
            QTest::keyClick(field, Qt::Key_Right, Qt::ShiftModifier);
        else if (c == QChar(0x2326))
            QTest::keyClick(field, Qt::Key_Delete);
        else
            QTest::keyClicks(field, QString(c));
    }
}
