#include "account/SettingsWords.h"
#include "platform/Registry.h"

#include "FreshRegistry.h"

#include <QTest>

// The packed settings words: what every program reads and what the settings dialog writes.
class TestSettingsWords : public QObject
{
    Q_OBJECT
private:
    FreshRegistry m_registry;

private slots:
    void init() { m_registry.next(); }

    void storedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("word");
        QTest::newRow("plain") << "19421696" << 19421696u;
        QTest::newRow("zero") << "0" << 0u;
        QTest::newRow("largest word") << "4294967295" << 0xFFFFFFFFu;
        QTest::newRow("64-bit keeps low 32 bits") << "4294967297" << 1u;
        QTest::newRow("largest 64-bit") << "18446744073709551615" << 0xFFFFFFFFu;
        QTest::newRow("beyond 64 bits is no number") << "18446744073709551616" << 0u;
        QTest::newRow("empty") << "" << 0u;
        QTest::newRow("letters") << "abc" << 0u;
        QTest::newRow("negative") << "-1" << 0u;
        QTest::newRow("hexadecimal") << "0x10" << 0u;
        QTest::newRow("surrounding blanks") << " 42 " << 42u;
    }

    void storedText()
    {
        QFETCH(QString, text);
        QFETCH(quint32, word);
        QCOMPARE(SettingsWords::parse(text), word);
    }

    // Apply on a group that holds none of the values writes exactly these texts.
    void defaultsAreTheWorkedExample()
    {
        SettingsWords::write(MainPWord{});
        SettingsWords::write(MonPWord{});
        SettingsWords::write(ConfPWord{});
        SettingsWords::write(MEPWord{});
        SettingsWords::write(UEPWord{});
        SettingsWords::write(PHMWord{});
        SettingsWords::write(PAMWord{});
        Registry::setValue("Zelkon", "MonAC", ActiveControlSchedule{}.text());
        const QList<QPair<QString, QString>> expected = {
            {"MainP", "19421696"}, {"MonP", "41971715"}, {"ConfP", "4124"}, {"MEP", "31"},
            {"UEP", "0"},          {"PHM", "0"},         {"PAM", "5"},      {"MonAC", "00:00:00"},
        };
        for (const auto &e : expected)
            QCOMPARE(Registry::value("Zelkon", e.first), e.second);
    }

    void absentAndPresentValues()
    {
        QVERIFY(!SettingsWords::read<MonPWord>().has_value());
        QCOMPARE(SettingsWords::readOrDefault<MonPWord>().encode(), 41971715u);
        Registry::setValue("Zelkon", "MonP", "not a number");
        QVERIFY(SettingsWords::read<MonPWord>().has_value());
        QCOMPARE(SettingsWords::read<MonPWord>()->encode(), 0u);
        // Each installation has its own group.
        Registry::setValue("Zelkon-2", "MainP", "8388608");
        QCOMPARE(SettingsWords::read<MainPWord>("Zelkon-2")->complexity, quint8(1));
        QVERIFY(!SettingsWords::read<MainPWord>().has_value());
    }

    void mainP_data()
    {
        QTest::addColumn<quint32>("word");
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("lifetime");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("complexity");
        QTest::addColumn<quint32>("clampedWord");
        const quint32 def = 19421696;
        QTest::newRow("defaults") << def << 0 << 90 << 10 << 2 << def;
        QTest::newRow("largest in range") << (1000u << 8 | 20u << 18 | 4u << 23) << 0 << 1000 << 20
                                          << 4 << (1000u << 8 | 20u << 18 | 4u << 23);
        QTest::newRow("every bit")
            << 0xFFFFFFFFu << 255 << 1023 << 31 << 7 << (1000u << 8 | 20u << 18 | 4u << 23);
        QTest::newRow("zero") << 0u << 0 << 0 << 0 << 0 << (30u << 8);
        QTest::newRow("language 3, lifetime 29") << (3u | 29u << 8 | 5u << 18 | 1u << 23) << 3 << 29
                                                 << 5 << 1 << (30u << 8 | 5u << 18 | 1u << 23);
    }

    void mainP()
    {
        QFETCH(quint32, word);
        const MainPWord m = MainPWord::decode(word);
        QTEST(int(m.language), "language");
        QTEST(int(m.passwordLifetime), "lifetime");
        QTEST(int(m.historyDepth), "depth");
        QTEST(int(m.complexity), "complexity");
        QCOMPARE(m.encode(), word & 0x03FFFFFFu);
        QTEST(m.clamped().encode(), "clampedWord");
    }

    void monP_data()
    {
        QTest::addColumn<quint32>("word");
        QTest::addColumn<QString>("flags"); // bits 0-4 and 7-9 as "1"/"0", in bit order
        QTest::addColumn<int>("sound");
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("packets");
        QTest::addColumn<int>("periodMs");
        QTest::addColumn<quint32>("roundMask");
        QTest::addColumn<quint32>("echoBudgetMs");
        QTest::addColumn<quint32>("clampedWord");
        QTest::newRow("defaults") << 41971715u << "11000000" << 0 << 28 << 10 << 28000 << 1023u
                                  << 14000u << 41971715u;
        QTest::newRow("two panels, 3600 s, 10 packets")
            << 45629443u << "11000000" << 0 << 3600 << 10 << 3600000 << 1023u << 1800000u
            << 45629443u;
        QTest::newRow("29 s halves like 28 s")
            << (29u << 10 | 3u << 22) << "00000000" << 0 << 29 << 3 << 29000 << 7u << 14000u
            << (29u << 10 | 3u << 22);
        QTest::newRow("zero: default period, one round")
            << 0u << "00000000" << 0 << 0 << 0 << 28000 << 1u << 0u << (28u << 10 | 1u << 22);
        QTest::newRow("sound from a file, traps")
            << (4u | 8u | 16u | 2u << 5 | 7u << 7 | 60u << 10 | 1u << 22) << "00111111" << 2 << 60
            << 1 << 60000 << 1u << 30000u
            << (4u | 8u | 16u | 2u << 5 | 7u << 7 | 60u << 10 | 1u << 22);
        QTest::newRow("sound 3 and fields above range")
            << (3u << 5 | 4095u << 10 | 15u << 22) << "00000000" << 3 << 4095 << 15 << 4095000
            << 0x7FFFu << 2047000u << (3600u << 10 | 10u << 22);
        QTest::newRow("period below range")
            << (1u | 10u << 10 | 5u << 22) << "10000000" << 0 << 10 << 5 << 10000 << 31u << 5000u
            << (1u | 28u << 10 | 5u << 22);
    }

    void monP()
    {
        QFETCH(quint32, word);
        QFETCH(QString, flags);
        const MonPWord m = MonPWord::decode(word);
        const bool seen[] = {m.showProperties, m.showEvents,   m.fullScreen,   m.autoMonitoring,
                             m.autoOpenMap,    m.forwardEsma1, m.forwardEsma2, m.relayUnknownTraps};
        QString got;
        for (bool b : seen)
            got += b ? '1' : '0';
        QCOMPARE(got, flags);
        QTEST(int(m.sound), "sound");
        QTEST(int(m.pollPeriod), "period");
        QTEST(int(m.packets), "packets");
        QTEST(m.pollingPeriodMs(), "periodMs");
        QTEST(m.silentRoundMask(), "roundMask");
        QTEST(m.echoBudgetMs(), "echoBudgetMs");
        QCOMPARE(m.encode(), word & 0x03FFFFFFu);
        QTEST(m.clamped().encode(), "clampedWord");
        // The echo budget is bits 11-21 alone, as the scanner reads them.
        QCOMPARE(m.echoBudgetMs(), ((word >> 11) & 0x7FFu) * 1000u);
    }

    void confP_data()
    {
        QTest::addColumn<quint32>("word");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("directory");
        QTest::addColumn<quint32>("encoded");
        QTest::addColumn<quint32>("clampedWord");
        QTest::newRow("defaults") << 4124u << 28 << 1 << false << 4124u << 4124u;
        QTest::newRow("10 s, 10 attempts, bit 17 only")
            << (10u | 10u << 12 | 1u << 17) << 10 << 10 << true << (10u | 10u << 12 | 1u << 16)
            << (10u | 10u << 12 | 1u << 16);
        QTest::newRow("0xA00F") << 0xA00Fu << 15 << 10 << false << 0xA00Fu << 0xA00Fu;
        QTest::newRow("0x10005: no attempts")
            << 0x10005u << 5 << 0 << true << 0x10005u << (0x10005u | 1u << 12);
        QTest::newRow("every bit")
            << 0xFFFFFFFFu << 4095 << 15 << true << 0x1FFFFu << (99u | 10u << 12 | 1u << 16);
    }

    void confP()
    {
        QFETCH(quint32, word);
        const ConfPWord c = ConfPWord::decode(word);
        QTEST(int(c.timeout), "timeout");
        QTEST(int(c.attempts), "attempts");
        QTEST(c.directory, "directory");
        QCOMPARE(c.timeoutMs(), int(c.timeout) * 1000);
        QTEST(c.encode(), "encoded");
        QTEST(c.clamped().encode(), "clampedWord");
    }

    void smallWords()
    {
        const MEPWord none = MEPWord::decode(0);
        QVERIFY(!none.showCircleList && !none.showStationList && !none.showStationProperties &&
                !none.showMapProperties && !none.showMiniMap && !none.fullScreen);
        const MEPWord full = MEPWord::decode(0x20);
        QVERIFY(full.fullScreen && !full.showCircleList);
        QCOMPARE(MEPWord::decode(0xFFFFFFFF).encode(), 0x3Fu);
        MEPWord m;
        m.showMiniMap = false;
        QCOMPARE(m.encode(), 0x0Fu);

        QCOMPARE(UEPWord::decode(3).fullScreen, true);
        QCOMPARE(UEPWord::decode(2).fullScreen, false);
        QCOMPARE(UEPWord{true}.encode(), 1u);
        QCOMPARE(PHMWord::decode(0xFFFF).encode(), 1u);

        QCOMPARE(int(PAMWord::decode(0x1FF).period), 255);
        QCOMPARE(PAMWord::decode(0x1FF).encode(), 255u);
        QCOMPARE(int(PAMWord::decode(0x1FF).clamped().period), 99);
        QCOMPARE(int(PAMWord::decode(42).clamped().period), 42);
    }

    // The class minimum is the stored complexity; its label names the classes it asks for.
    void complexityLabelsAgreeWithTheCheck()
    {
        const QStringList labels = MainPWord::complexityLabels();
        QCOMPARE(labels.size(), MainPWord::ComplexityMax + 1);
        QCOMPARE(labels.first(), QStringLiteral("Без проверки конфигураций"));
        for (int i = 1; i < labels.size(); ++i) {
            const int needed = MainPWord::requiredClasses(i);
            QCOMPARE(needed, i + 1);
            QVERIFY2(labels[i].startsWith(QStringLiteral("Наличие %1-х из 5-ти").arg(needed)),
                     qPrintable(labels[i]));
        }
        QCOMPARE(labels[MainPWord{}.complexity],
                 QStringLiteral("Наличие 3-х из 5-ти подмножеств символов в пароле"));
    }

    void activeControl_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("hours");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("written");
        QTest::newRow("off") << "" << int(ActiveControlSchedule::Off) << 1 << QTime(0, 0) << "";
        QTest::newRow("every 12 hours")
            << "12" << int(ActiveControlSchedule::EveryHours) << 12 << QTime(0, 0) << "12";
        QTest::newRow("daily 07:30")
            << "07:30:00" << int(ActiveControlSchedule::Daily) << 1 << QTime(7, 30) << "07:30:00";
        QTest::newRow("no number is hours 0")
            << "abc" << int(ActiveControlSchedule::EveryHours) << 0 << QTime(0, 0) << "0";
        QTest::newRow("bad time") << "25:00:00" << int(ActiveControlSchedule::Daily) << 1 << QTime()
                                  << "";
    }

    void activeControl()
    {
        QFETCH(QString, text);
        const ActiveControlSchedule s = ActiveControlSchedule::parse(text);
        QTEST(int(s.kind), "kind");
        QTEST(s.hours, "hours");
        QTEST(s.time, "time");
        QTEST(s.text(), "written");
        QCOMPARE(ActiveControlSchedule{}.text(), QStringLiteral("00:00:00"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsWords)
#include "tst_settingswords.moc"
