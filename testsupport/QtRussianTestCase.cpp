#include "QtRussianTestCase.h"

#include "startup/QtTranslations.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {
enum class Shown {
    QuestionYes,
    QuestionNo,
    QuestionCancel,
    OwnButton,
    OpenAccept,
    SaveAccept,
    FileNameLabel,
    TextFieldMenu,
};

// A text as a person reads it: without the ampersand of the shortcut letter and the shortcut
// after a tab.
QString readable(QString text)
{
    text = text.section(QLatin1Char('\t'), 0, 0);
    return text.remove(QLatin1Char('&'));
}

QString questionButton(QMessageBox::StandardButton which)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Выход"), QStringLiteral("Закончить?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    return readable(box.button(which)->text());
}

QString fileDialogText(QFileDialog::AcceptMode mode, bool label)
{
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    if (label)
        return readable(dialog.findChild<QLabel *>(QStringLiteral("fileNameLabel"))->text());
    auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    return readable(buttons->button(mode == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                    : QDialogButtonBox::Save)
                        ->text());
}

QString shownText(Shown shown)
{
    switch (shown) {
    case Shown::QuestionYes:
        return questionButton(QMessageBox::Yes);
    case Shown::QuestionNo:
        return questionButton(QMessageBox::No);
    case Shown::QuestionCancel:
        return questionButton(QMessageBox::Cancel);
    case Shown::OwnButton: {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Связь"), QStringLiteral("Нет ответа"));
        return readable(box.addButton(QStringLiteral("Повторить"), QMessageBox::AcceptRole)->text());
    }
    case Shown::OpenAccept:
        return fileDialogText(QFileDialog::AcceptOpen, false);
    case Shown::SaveAccept:
        return fileDialogText(QFileDialog::AcceptSave, false);
    case Shown::FileNameLabel:
        return fileDialogText(QFileDialog::AcceptOpen, true);
    case Shown::TextFieldMenu: {
        QLineEdit edit(QStringLiteral("10.0.0.1"));
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        for (const QAction *action : menu->actions()) {
            if (!action->isSeparator())
                texts << readable(action->text());
        }
        return texts.join(QLatin1Char('|'));
    }
    }
    return QString();
}
} // namespace

Q_DECLARE_METATYPE(Shown)

void QtRussianTestCase::initTestCase()
{
    QVERIFY2(QtTranslations::install(), "Qt's Russian translations are not installed");
    // Once is enough: the start-up may run twice in one process.
    QVERIFY(QtTranslations::install());
}

void QtRussianTestCase::qtTexts_data()
{
    QTest::addColumn<Shown>("shown");
    QTest::addColumn<QString>("text");
    QTest::newRow("question box: Yes") << Shown::QuestionYes << QStringLiteral("Да");
    QTest::newRow("question box: No") << Shown::QuestionNo << QStringLiteral("Нет");
    QTest::newRow("question box: Cancel") << Shown::QuestionCancel << QStringLiteral("Отмена");
    QTest::newRow("question box: the program's own button")
        << Shown::OwnButton << QStringLiteral("Повторить");
    QTest::newRow("file dialog to open: accept") << Shown::OpenAccept << QStringLiteral("Открыть");
    QTest::newRow("file dialog to save: accept")
        << Shown::SaveAccept << QStringLiteral("Сохранить");
    QTest::newRow("file dialog: name label") << Shown::FileNameLabel
                                             << QStringLiteral("Имя файла:");
    QTest::newRow("text field: context menu")
        << Shown::TextFieldMenu
        << QStringLiteral("Отменить действие|Повторить действие|Вырезать|Копировать|Вставить|"
                          "Удалить|Выделить всё");
}

void QtRussianTestCase::qtTexts()
{
    QFETCH(Shown, shown);
    QFETCH(QString, text);
    QCOMPARE(shownText(shown), text);
}
