// The start-up every GUI program makes in main() (ProgramStart): Qt's own texts in Russian, the
// Russian locale for what Qt formats on screen, no change to what the suite stores, and every
// program's executable going through it.

#include "startup/ProgramStart.h"

#include "BuildPaths.h"

#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <memory>

namespace {

enum class Shown {
    QuestionYes,
    QuestionNo,
    QuestionCancel,
    OpenAccept,
    SaveAccept,
    FileNameLabel,
    TextFieldMenu,
    DateField,
    DateTimeField,
    FileDialogSizes,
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
    return readable(buttons
                        ->button(mode == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                 : QDialogButtonBox::Save)
                        ->text());
}

// The size column of a file dialog opened on a folder with files of 97 and 191170 bytes.
QString fileDialogSizes()
{
    QTemporaryDir dir;
    for (const auto &file :
         {qMakePair(QStringLiteral("a.txt"), 97), qMakePair(QStringLiteral("b.txt"), 191170)}) {
        QFile f(dir.filePath(file.first));
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(file.second, 'x')) != file.second)
            return QStringLiteral("cannot write ") + f.fileName();
    }
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto *model = dialog.findChild<QFileSystemModel *>();
    if (!model)
        return QStringLiteral("no file model in the dialog");
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    dialog.setDirectory(dir.path());
    if (loaded.isEmpty() && !loaded.wait(30000))
        return QStringLiteral("the folder was not read");
    QStringList sizes;
    for (const QString &name : {QStringLiteral("a.txt"), QStringLiteral("b.txt")}) {
        const QModelIndex index = model->index(dir.filePath(name));
        sizes << model->data(index.sibling(index.row(), 1)).toString();
    }
    return sizes.join(QStringLiteral(", "));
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
    case Shown::DateField:
        return QDateEdit(QDate(2026, 12, 15)).text();
    case Shown::DateTimeField:
        return QDateTimeEdit(QDateTime(QDate(2026, 12, 15), QTime(13, 5, 9))).text();
    case Shown::FileDialogSizes:
        return fileDialogSizes();
    }
    return QString();
}

} // namespace

Q_DECLARE_METATYPE(Shown)

class TestProgramStart : public QObject
{
    Q_OBJECT
public:
    // The process's environment before and after the start-up.
    TestProgramStart(const QStringList &environmentBefore, const QStringList &environmentAfter)
        : m_environmentBefore(environmentBefore), m_environmentAfter(environmentAfter)
    {
    }

private:
    QStringList m_environmentBefore;
    QStringList m_environmentAfter;

private slots:
    void shownInRussian_data()
    {
        QTest::addColumn<Shown>("shown");
        QTest::addColumn<QString>("text");
        QTest::newRow("question box: Yes") << Shown::QuestionYes << QStringLiteral("Да");
        QTest::newRow("question box: No") << Shown::QuestionNo << QStringLiteral("Нет");
        QTest::newRow("question box: Cancel") << Shown::QuestionCancel << QStringLiteral("Отмена");
        QTest::newRow("file dialog to open: accept")
            << Shown::OpenAccept << QStringLiteral("Открыть");
        QTest::newRow("file dialog to save: accept")
            << Shown::SaveAccept << QStringLiteral("Сохранить");
        QTest::newRow("file dialog: name label")
            << Shown::FileNameLabel << QStringLiteral("Имя файла:");
        QTest::newRow("text field: context menu")
            << Shown::TextFieldMenu
            << QStringLiteral("Отменить действие|Повторить действие|Вырезать|Копировать|Вставить|"
                              "Удалить|Выделить всё");
        QTest::newRow("date field") << Shown::DateField << QStringLiteral("15.12.2026");
        QTest::newRow("date and time field")
            << Shown::DateTimeField << QStringLiteral("15.12.2026 13:05");
        QTest::newRow("file dialog: sizes")
            << Shown::FileDialogSizes << QStringLiteral("97 байты, 186,69 KiB");
    }

    void shownInRussian()
    {
        QFETCH(Shown, shown);
        QFETCH(QString, text);
        QCOMPARE(shownText(shown), text);
    }

    // What goes to files, the database, devices and the event log is written as before: the
    // patterns of digits the suite stores dates with read back, numbers keep their point, and
    // the environment, which the C library's locale and every started program take, is the
    // machine's.
    void storedTextsStayAsBefore_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::newRow("event log") << "yyyy-MM-dd hh:mm:ss" << "2026-12-15 13:05:09";
        QTest::newRow("archives and reports") << "dd-MM-yyyy hh:mm:ss" << "15-12-2026 13:05:09";
        QTest::newRow("settings word time") << "HH:mm:ss" << "13:05:09";
    }

    void storedTextsStayAsBefore()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        const QDateTime when(QDate(2026, 12, 15), QTime(13, 5, 9));
        QCOMPARE(when.toString(pattern), text);
        const QDateTime read = QDateTime::fromString(text, pattern);
        QVERIFY(read.isValid());
        QCOMPARE(read.toString(pattern), text);
    }

    void numbersAndEnvironmentStayAsBefore()
    {
        QString written;
        QTextStream(&written) << 1.5 << ' ' << QString::number(-2.25) << ' '
                              << QStringLiteral("%1").arg(1234567.5, 0, 'f', 1);
        QCOMPARE(written, QStringLiteral("1.5 -2.25 1234567.5"));
        QCOMPARE(m_environmentAfter, m_environmentBefore);
    }

    // What the probe reports is what the call set up here.
    void reportsWhatItSetUp()
    {
        const QStringList report = ProgramStart::report();
        QCOMPARE(report.mid(1), (QStringList{
                                    QStringLiteral("Qt's texts: Да|Нет|Отмена"),
                                    QStringLiteral("display locale: ru_RU"),
                                    QStringLiteral("date field: 15.12.2026"),
                                    QStringLiteral("file sizes: 97 байты, 186,69 KiB"),
                                    QStringLiteral("ended as closed by: SIGTERM SIGHUP SIGINT"),
                                    QStringLiteral("core dumps: none"),
                                }));
    }

    // Each GUI program's executable, started with the probe, reports what this test's own
    // start-up set up, before any window or database work.
    void everyProgramStartsThroughIt_data()
    {
        QTest::addColumn<QString>("program");
        const QStringList programs =
            qEnvironmentVariable("ZELKON_GUI_PROGRAMS").split(QLatin1Char(','), Qt::SkipEmptyParts);
        QVERIFY2(!programs.isEmpty(), "ZELKON_GUI_PROGRAMS names no program");
        for (const QString &program : programs)
            QTest::newRow(qPrintable(program)) << program;
    }

    void everyProgramStartsThroughIt()
    {
        QFETCH(QString, program);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString probe = dir.filePath(QStringLiteral("probe"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZELKON_STARTUP_PROBE"), probe);
        // Should the program not answer, it finds no installation and meets no other copy,
        // and the demo's driver, with no step to play, tells once its event loop runs.
        env.insert(QStringLiteral("ZELKON_REGISTRY"), dir.filePath(QStringLiteral("registry.ini")));
        env.insert(QStringLiteral("TMPDIR"), dir.path());
        const QString loop = dir.filePath(QStringLiteral("event-loop"));
        env.insert(QStringLiteral("QT_PLUGIN_PATH"),
                   BuildPaths::buildRoot() + QStringLiteral("/bin/plugins"));
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("demodrive"));
        env.insert(QStringLiteral("ZELKON_DEMO_DRIVE"), QString());
        env.insert(QStringLiteral("ZELKON_DEMO_DRIVE_LOG"), loop);
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(BuildPaths::buildRoot() + QStringLiteral("/bin/") + program, QStringList());
        QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
        // It ends once it has written the probe, before its event loop would run.
        while (!p.waitForFinished(100)) {
            QFile ran(loop);
            if (ran.open(QIODevice::ReadOnly) && ran.readAll().contains("done")) {
                p.kill();
                p.waitForFinished();
                QFAIL(qPrintable(program + QStringLiteral(" runs its event loop without answering "
                                                          "the start-up probe: its main() does "
                                                          "not start through ProgramStart")));
            }
        }
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QFile file(probe);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(program + " wrote no probe"));
        const QStringList lines =
            QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), QStringLiteral("program: ") + program);
        QCOMPARE(lines.mid(1), ProgramStart::report().mid(1));
    }
};

int main(int argc, char *argv[])
{
    const QStringList before = QProcessEnvironment::systemEnvironment().toStringList();
    ProgramStart start(argc, argv);
    if (start.ended())
        return start.exitCode();
    TestProgramStart test(before, QProcessEnvironment::systemEnvironment().toStringList());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_programstart.moc"
