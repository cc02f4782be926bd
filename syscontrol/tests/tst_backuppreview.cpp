#include "BackupFile.h"
#include "BackupLoader.h"

#include "ModalAnswerer.h"

#include "BackupTestSupport.h"

#include <QTest>
#include <QCheckBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTextEdit>

namespace {
bool writeBackup(const QString &path, qint32 flags, const QString &comment)
{
    BackupFile b;
    b.CreatedAt = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4));
    b.Comment = comment;
    b.RegistryValues = {{"iphost", "localhost"}};
    b.ContentFlags = flags;
    b.DatabaseDump = "CREATE TABLE t (a int);\n-- Dump completed\n";
    b.ProgramFiles = {{"Zelkon", "launcher"}};
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && b.write(&f) < 0;
}

// The state of the preview: "date|comment|BD checkable,checked|PO checkable,checked|selected".
QString preview(BackupLoader &d)
{
    auto state = [](QCheckBox *b) {
        return QString("%1,%2").arg(int(b->isCheckable())).arg(int(b->isChecked()));
    };
    return QStringList{child<QLabel>(d, "lblDateTime")->text(),
                       child<QTextEdit>(d, "textComments")->toPlainText(),
                       state(child<QCheckBox>(d, "chkBD")), state(child<QCheckBox>(d, "chkPO")),
                       QFileInfo(d.selectedFile()).fileName()}
        .join('|');
}

void click(BackupLoader &d, const QString &path)
{
    auto *model = d.findChild<QFileSystemModel *>();
    QVERIFY(model);
    const QModelIndex index = model->index(path);
    QVERIFY2(index.isValid(), qPrintable(path));
    d.on_treeView_clicked(index);
}
} // namespace

// Picking a backup file in the restore dialog: what it shows and what it offers to restore.
class TestBackupPreview : public QObject
{
    Q_OBJECT
private slots:
    void form()
    {
        BackupLoader d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Восстановление данных из резервной копии"));
        QCOMPARE(d.size(), QSize(967, 483));
        auto *model = d.findChild<QFileSystemModel *>();
        QVERIFY(model);
        QCOMPARE(model->rootPath(), QDir::rootPath());
        QCOMPARE(model->nameFilters(), QStringList{"*.vault"});
        QVERIFY(!child<QCheckBox>(d, "chkBD")->isCheckable());
        QVERIFY(!child<QCheckBox>(d, "chkPO")->isCheckable());
        QCOMPARE(child<QPushButton>(d, "btnOk")->text(), QStringLiteral("Загрузить"));
    }

    // A table of clicks, each after a good file was shown: what the preview then shows and
    // which box, if any, said something.
    void clicks_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("box");
        const QString date = "Дата создания бекапа: 07-03-2026 09:05:04";
        QTest::newRow("database only") << "db.vault" << date + "|Первая|1,1|0,0|db.vault" << "";
        QTest::newRow("programs only") << "po.vault" << date + "||0,0|1,1|po.vault" << "";
        QTest::newRow("both") << "both.vault" << date + "|Обе части\nстрока 2|1,1|1,1|both.vault" << "";
        QTest::newRow("folder") << "sub" << "Дата создания бекапа: ||0,0|0,0|" << "";
        QTest::newRow("capital suffix") << "big.VAULT" << date + "|Первая|1,1|0,0|db.vault" << "";
        QTest::newRow("cannot be opened") << "gone.vault" << date + "|Первая|1,1|0,0|db.vault"
                                          << "Резервн. копирование|Ошибка создания бекапа";
        QTest::newRow("cut short") << "short.vault" << "Дата создания бекапа: ||0,0|0,0|"
                                   << "Резервн. копирование|Файл резервной копии повреждён";
        QTest::newRow("byte flipped") << "flipped.vault" << "Дата создания бекапа: ||0,0|0,0|"
                                      << "Резервн. копирование|Файл резервной копии повреждён";
    }

    void clicks()
    {
        QFETCH(QString, clicked);
        QFETCH(QString, shown);
        QFETCH(QString, box);
        QTemporaryDir dir;
        QVERIFY(writeBackup(dir.filePath("db.vault"), 1, "Первая"));
        QVERIFY(writeBackup(dir.filePath("po.vault"), 2, ""));
        QVERIFY(writeBackup(dir.filePath("both.vault"), 3, "Обе части\nстрока 2"));
        QVERIFY(writeBackup(dir.filePath("big.VAULT"), 3, "Заглавные"));
        QVERIFY(writeBackup(dir.filePath("gone.vault"), 3, "Исчезнет"));
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        QFile whole(dir.filePath("both.vault"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        QFile cut(dir.filePath("short.vault"));
        QVERIFY(cut.open(QIODevice::WriteOnly) && cut.write(bytes.left(bytes.size() - 3)) > 0);
        cut.close();
        // The dump's length byte: the file now claims more than it holds.
        QByteArray flipped = bytes;
        const int dumpLength = bytes.indexOf("CREATE TABLE") - 4;
        flipped[dumpLength] = char(flipped[dumpLength] ^ 0x40);
        QFile f(dir.filePath("flipped.vault"));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(flipped) == flipped.size());
        f.close();

        BackupLoader d;
        d.show();
        ModalAnswerer answerer;
        click(d, dir.filePath("db.vault"));
        QCOMPARE(answerer.seen().size(), 0);
        const QString path = dir.filePath(clicked);
        auto *model = d.findChild<QFileSystemModel *>();
        const QModelIndex index = model->index(path);
        QVERIFY(index.isValid());
        if (clicked == "gone.vault")
            QVERIFY(QFile::remove(path));
        d.on_treeView_clicked(index);
        QCOMPARE(preview(d), shown);
        QCOMPARE(answerer.seen().isEmpty() ? QString()
                                           : answerer.seen().value(0).title + "|"
                                                 + answerer.seen().value(0).text,
                 box);
    }

    // "Загрузить" without a shown file, and with both parts unticked: a box, the dialog open.
    void nothingToRestore()
    {
        QTemporaryDir dir;
        QVERIFY(writeBackup(dir.filePath("both.vault"), 3, ""));
        BackupLoader d;
        d.show();
        ModalAnswerer answerer;
        d.on_btnOk_clicked();
        click(d, dir.filePath("both.vault"));
        child<QCheckBox>(d, "chkBD")->setChecked(false);
        child<QCheckBox>(d, "chkPO")->setChecked(false);
        d.on_btnOk_clicked();
        QVERIFY(d.isVisible());
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().value(0).text, QStringLiteral("Не выбрам файл"));
        QCOMPARE(answerer.seen().value(1).text,
                 QStringLiteral("Не выбраны данные для восстановления"));
    }
};

QTEST_MAIN(TestBackupPreview)
#include "tst_backuppreview.moc"
