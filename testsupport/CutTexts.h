#pragma once

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

// The texts of a window that are drawn cut as it stands: a label, button, box, list or spin box
// given less room than its whole text needs, a line edit that had to scroll its text, a tab bar
// narrower than its tabs, a column or row heading narrower than its text. Each as "object name:
// what". For the layout tests at the desktop fonts (DesktopFont).
inline QStringList cutTexts(QWidget *window)
{
    QStringList cut;
    const auto note = [&cut](QWidget *w, const QString &what) {
        cut << w->objectName() + QLatin1String(": ") + what;
    };
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        // A button without a caption (an arrow, an icon) has no text to cut.
        const auto *button = qobject_cast<QAbstractButton *>(w);
        if (qobject_cast<QLabel *>(w) || (button && !button->text().isEmpty()) ||
            qobject_cast<QGroupBox *>(w) || qobject_cast<QComboBox *>(w) ||
            qobject_cast<QAbstractSpinBox *>(w)) {
            const QSize need = w->minimumSizeHint();
            if (w->width() < need.width() || w->height() < need.height())
                note(w, QStringLiteral("%1x%2 < %3x%4")
                            .arg(w->width())
                            .arg(w->height())
                            .arg(need.width())
                            .arg(need.height()));
        }
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            // Scrolled text starts left of the field: the distance from the first to the last
            // cursor place falls short of the text's width.
            const QString shown = e->displayText();
            const int was = e->cursorPosition();
            e->setCursorPosition(0);
            const int start = e->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
            e->setCursorPosition(shown.size());
            const int end = e->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
            e->setCursorPosition(was);
            if (end - start < e->fontMetrics().horizontalAdvance(shown))
                note(e, QStringLiteral("scrolls \"%1\"").arg(shown));
        }
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            if (tabs->tabBar()->width() < tabs->tabBar()->sizeHint().width())
                note(tabs, QStringLiteral("tab bar"));
        }
        if (auto *header = qobject_cast<QHeaderView *>(w)) {
            const QString owner = header->parentWidget() ? header->parentWidget()->objectName()
                                                         : header->objectName();
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i) || header->model() == nullptr)
                    continue;
                const int need = header->sectionSizeHint(i);
                if (header->sectionSize(i) < need)
                    cut << owner + QStringLiteral(": heading \"%1\" %2 < %3")
                                       .arg(header->model()
                                                ->headerData(i, header->orientation())
                                                .toString())
                                       .arg(header->sectionSize(i))
                                       .arg(need);
            }
        }
    }
    return cut;
}
