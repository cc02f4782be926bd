#include "ModalAnswerer.h"
#include "proto/PrototipeMenuItem.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestMenuItemProgram : public QObject
{
    Q_OBJECT
private slots:
    void savesAnExecutableProgram()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("tuner.sh");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older and longer program that must vanish");
        old.close();

        PrototipeMenuItem item;
        item.Set_Program("#!/bin/sh\nexit 0\n");
        ModalAnswerer answerer;
        QVERIFY(item.Save_Program(path));
        QVERIFY(answerer.seen().isEmpty());
        QCOMPARE(contentOf(path), QByteArray("#!/bin/sh\nexit 0\n"));
        QVERIFY(QFileInfo(path).isExecutable());
    }

    void saveIntoAMissingFolderFails()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("absent/tuner.sh");
        PrototipeMenuItem item;
        item.Set_Program("x");
        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        QVERIFY(!item.Save_Program(path));
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen()[0].title, QString("Запись данных в файл"));
        QCOMPARE(answerer.seen()[0].text, QString("Ошибка открытия файла"));
        QVERIFY(!QFile::exists(path));
    }

    void loadsAProgram()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("prog");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x7f"
                           "ELF\0\1\2",
                           7));
        f.close();

        PrototipeMenuItem item;
        item.Load_Program(path);
        QCOMPARE(item.Get_Program(), QByteArray("\x7f"
                                                "ELF\0\1\2",
                                                7));
        QCOMPARE(item.Program_Size(), 7);

        ModalAnswerer answerer;
        answerer.answerMessageBox(QMessageBox::Ok);
        item.Load_Program(dir.filePath("absent"));
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen()[0].title, QString("Загрузка данных файла"));
        QCOMPARE(answerer.seen()[0].text, QString("Ошибка открытия файла"));
        QCOMPARE(item.Program_Size(), 7);
    }
};

QTEST_MAIN(TestMenuItemProgram)
#include "tst_menuitemprogram.moc"
