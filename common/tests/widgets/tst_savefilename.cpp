#include "widgets/SaveFileName.h"

#include "ModalAnswerer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The extension a save adds when the operator typed none, and the names it refuses.
class TestSaveFileName : public QObject
{
    Q_OBJECT

private slots:
    void withSuffix_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("suffixes");
        QTest::addColumn<QString>("written"); // "" refused
        QTest::newRow("no extension") << "/w/cons1" << QStringList{".ps_kal"} << "/w/cons1.ps_kal";
        QTest::newRow("its extension")
            << "/w/cons1.ps_kal" << QStringList{".ps_kal"} << "/w/cons1.ps_kal";
        QTest::newRow("a trailing dot") << "/w/keys1." << QStringList{".kkp"} << "/w/keys1.kkp";
        QTest::newRow("extension and dots")
            << "/w/keys1.kkp.." << QStringList{".kkp"} << "/w/keys1.kkp";
        QTest::newRow("a proposed title") << "Записано в ПС  (10.0.0.7)" << QStringList{".ps_kal"}
                                          << "Записано в ПС  (10.0.0.7).ps_kal";
        QTest::newRow("extension inside the name")
            << "/w/conf.CT840D72.bak" << QStringList{".CT840D72"} << "/w/conf.CT840D72.bak";
        QTest::newRow("extension spelt otherwise")
            << "/w/cons1.PS_KAL" << QStringList{".ps_kal"} << "/w/cons1.PS_KAL.ps_kal";
        QTest::newRow("a folder with the extension")
            << "/w.kkp/keys" << QStringList{".kkp"} << "/w.kkp/keys.kkp";
        QTest::newRow("only the extension") << "/w/.ps_kal" << QStringList{".ps_kal"} << "";
        QTest::newRow("only another extension") << "/w/.txt" << QStringList{".kkp"} << "";
        QTest::newRow("a dot") << "/w/." << QStringList{".kkp"} << "";
        QTest::newRow("dots") << "/w/..." << QStringList{".kkp"} << "";
        QTest::newRow("a folder") << "/w/" << QStringList{".kkp"} << "";
        QTest::newRow("the first of two added")
            << "/w/book" << QStringList{".txt", ".csv"} << "/w/book.txt";
        QTest::newRow("the second of two typed")
            << "/w/book.csv" << QStringList{".txt", ".csv"} << "/w/book.csv";
    }
    void withSuffix()
    {
        QFETCH(QString, chosen);
        QFETCH(QStringList, suffixes);
        QFETCH(QString, written);
        QCOMPARE(SaveFileName::withSuffix(chosen, suffixes), written);
    }

    // A refused name is said so; a file named only by the added extension is replaced only on
    // the operator's yes. Nothing is asked about the name the dialog already asked about.
    void confirm_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("existing");   // the file with the extension is there
        QTest::addColumn<int>("answer");      // to the question, if one comes
        QTest::addColumn<QString>("box");     // its text, "" none
        QTest::addColumn<QString>("written"); // "" nothing
        QTest::newRow("new file") << "keys1" << false << 0 << ""
                                  << "keys1.kkp";
        QTest::newRow("as typed, existing") << "keys1.kkp" << true << 0 << ""
                                            << "keys1.kkp";
        QTest::newRow("added name exists, kept")
            << "keys1" << true << int(QMessageBox::No)
            << "keys1.kkp уже существует.\nХотите заменить его?"
            << "";
        QTest::newRow("added name exists, replaced")
            << "keys1" << true << int(QMessageBox::Yes)
            << "keys1.kkp уже существует.\nХотите заменить его?"
            << "keys1.kkp";
        QTest::newRow("only the extension")
            << ".kkp" << false << 0
            << "Не задано имя файла: .kkp\nВведите имя перед расширением .kkp."
            << "";
    }
    void confirm()
    {
        QFETCH(QString, typed);
        QFETCH(bool, existing);
        QFETCH(int, answer);
        QFETCH(QString, box);
        QFETCH(QString, written);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        if (existing) {
            QFile file(dir.filePath(QStringLiteral("keys1.kkp")));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        ModalAnswerer answerer;
        if (answer)
            answerer.answerMessageBox(QMessageBox::StandardButton(answer));
        const QString path = SaveFileName::confirm(
            nullptr, dir.filePath(typed), {QStringLiteral(".kkp")}, QStringLiteral("ВНИМАНИЕ!"));
        QCOMPARE(path, written.isEmpty() ? QString() : dir.filePath(written));
        QCOMPARE(answerer.seen().size(), box.isEmpty() ? 0 : 1);
        if (!box.isEmpty()) {
            QCOMPARE(answerer.seen().at(0).title, QStringLiteral("ВНИМАНИЕ!"));
            QCOMPARE(answerer.seen().at(0).text, box);
        }
    }
};

QTEST_MAIN(TestSaveFileName)
#include "tst_savefilename.moc"
