#pragma once

#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

// The global settings of the suite as the administration program stores them in the registry
// group (usually "Zelkon"): seven packed words kept as unsigned decimal texts, plus the
// schedule text of the active control. Each word is a plain value with one member per field;
// a default-constructed word holds what the settings dialog shows when the value is absent.
//
// Every program reads its fields through these types instead of shifting bits on its own:
//   decode()  - the fields exactly as stored, no bounds (what the monitor and the configurator
//               work with);
//   encode()  - the word as the settings dialog writes it (unlisted bits are 0);
//   clamped() - the fields raised or lowered to the ranges the settings dialog offers, as it
//               writes them back after showing them.
// Readers that have their own fallback for an absent value take it from read()'s empty result.

namespace SettingsWords {

// The registry group of the (first) installation.
inline QString defaultGroup()
{
    return QStringLiteral("Zelkon");
}

// A stored text as a word: the low 32 bits of its unsigned 64-bit decimal value; a text that is
// not such a number reads as 0.
quint32 parse(const QString &text);
// The word as it is stored: unsigned decimal, no sign, no leading zeros, no separators.
QString format(quint32 word);

// One value of a group; empty when the group does not hold it.
std::optional<quint32> readRaw(const QString &group, const QString &name);
// False when the store could not take it.
bool writeRaw(const QString &group, const QString &name, quint32 word);

} // namespace SettingsWords

// MainP: language and password policy.
struct MainPWord
{
    static constexpr const char *name = "MainP";
    static constexpr int LifetimeMin = 30, LifetimeMax = 1000;
    static constexpr int HistoryMax = 20;
    static constexpr int ComplexityMax = 4;

    quint8 language = 0;           // bits 0-7, index into the language list (only 0 exists)
    quint16 passwordLifetime = 90; // bits 8-17, days
    quint8 historyDepth = 10;      // bits 18-22, stored passwords a new one is compared with
    quint8 complexity = 2;         // bits 23-25, a new password needs more classes than this

    static MainPWord decode(quint32 word);
    quint32 encode() const;
    MainPWord clamped() const;

    // The complexity entries in index order. Index i asks for i + 1 of the five character
    // classes, so the label, the stored number and the password check always agree.
    static QStringList complexityLabels();
    static int requiredClasses(int complexity) { return complexity + 1; }

    bool operator==(const MainPWord &o) const { return encode() == o.encode(); }
};

// MonP: the monitor.
struct MonPWord
{
    static constexpr const char *name = "MonP";
    static constexpr int PeriodMin = 28, PeriodMax = 3600, PeriodDefault = 28;
    static constexpr int PacketsMin = 1, PacketsMax = 10;
    enum Sound : quint8 { SoundNone = 0, SoundSystem = 1, SoundFile = 2 };

    bool showProperties = true;     // bit 0
    bool showEvents = true;         // bit 1
    bool fullScreen = false;        // bit 2
    bool autoMonitoring = false;    // bit 3, switch monitoring on when a map is opened
    bool autoOpenMap = false;       // bit 4, open the last map at start
    quint8 sound = SoundNone;       // bits 5-6; 3 is never written
    bool forwardEsma1 = false;      // bit 7
    bool forwardEsma2 = false;      // bit 8
    bool relayUnknownTraps = false; // bit 9
    quint16 pollPeriod = 28;        // bits 10-21, seconds
    quint8 packets = 10;            // bits 22-25, silent rounds before "no link"

    static MonPWord decode(quint32 word);
    quint32 encode() const;
    MonPWord clamped() const;

    // The polling period in milliseconds; a period of 0 (only from a hand-edited word) means
    // the default, so the monitor never polls in a tight loop.
    int pollingPeriodMs() const;
    // Silent rounds before a station is judged without link (0 counts as 1), and the mask of
    // that many low bits.
    int silentRounds() const;
    quint32 silentRoundMask() const;
    // The echo scanner's budget: bits 11-21 alone, i.e. half the period rounded down to whole
    // seconds, in milliseconds.
    quint32 echoBudgetMs() const;

    bool operator==(const MonPWord &o) const { return encode() == o.encode(); }
};

// ConfP: the configurator.
struct ConfPWord
{
    static constexpr const char *name = "ConfP";
    static constexpr int TimeoutMin = 0, TimeoutMax = 99;
    static constexpr int AttemptsMin = 1, AttemptsMax = 10;

    quint16 timeout = 28;   // bits 0-11, seconds a station is waited for
    quint8 attempts = 1;    // bits 12-15
    bool directory = false; // bit 16 written; any of bits 16-19 reads as set

    static ConfPWord decode(quint32 word);
    quint32 encode() const;
    ConfPWord clamped() const;

    int timeoutMs() const { return int(timeout) * 1000; }

    bool operator==(const ConfPWord &o) const { return encode() == o.encode(); }
};

// MEP: the map editor's panels at start.
struct MEPWord
{
    static constexpr const char *name = "MEP";

    bool showCircleList = true;        // bit 0
    bool showStationList = true;       // bit 1
    bool showStationProperties = true; // bit 2
    bool showMapProperties = true;     // bit 3
    bool showMiniMap = true;           // bit 4
    bool fullScreen = false;           // bit 5

    static MEPWord decode(quint32 word);
    quint32 encode() const;
    MEPWord clamped() const { return *this; }

    bool operator==(const MEPWord &o) const { return encode() == o.encode(); }
};

// UEP: the user editor.
struct UEPWord
{
    static constexpr const char *name = "UEP";
    bool fullScreen = false; // bit 0

    static UEPWord decode(quint32 word) { return UEPWord{(word & 1) != 0}; }
    quint32 encode() const { return fullScreen ? 1 : 0; }
    UEPWord clamped() const { return *this; }

    bool operator==(const UEPWord &o) const { return encode() == o.encode(); }
};

// PHM: background monitoring and registration of subscribers.
struct PHMWord
{
    static constexpr const char *name = "PHM";
    bool backgroundMonitoring = false; // bit 0

    static PHMWord decode(quint32 word) { return PHMWord{(word & 1) != 0}; }
    quint32 encode() const { return backgroundMonitoring ? 1 : 0; }
    PHMWord clamped() const { return *this; }

    bool operator==(const PHMWord &o) const { return encode() == o.encode(); }
};

// PAM: registration of audio conversations.
struct PAMWord
{
    static constexpr const char *name = "PAM";
    static constexpr int PeriodMin = 0, PeriodMax = 99;
    quint8 period = 5; // bits 0-7, minutes

    static PAMWord decode(quint32 word) { return PAMWord{quint8(word & 0xFF)}; }
    quint32 encode() const { return period; }
    PAMWord clamped() const;

    bool operator==(const PAMWord &o) const { return encode() == o.encode(); }
};

// MonAC: when the monitor runs its extended polling round. The stored text is empty (off), a
// time of day "HH:mm:ss" (every day at that time) or a decimal number of hours.
struct ActiveControlSchedule
{
    static constexpr const char *name = "MonAC";
    static constexpr int HoursMin = 1, HoursMax = 100;
    enum Kind { Off, EveryHours, Daily };

    Kind kind = Daily;
    int hours = 1;            // EveryHours: the text as a decimal number (0 when it is none)
    QTime time = QTime(0, 0); // Daily: invalid when the text does not read as "HH:mm:ss"

    // Tells the forms apart in this order: empty is off, a text with ":" a daily time, any
    // other text a number of hours.
    static ActiveControlSchedule parse(const QString &text);
    QString text() const;

    bool operator==(const ActiveControlSchedule &o) const { return text() == o.text(); }
};

namespace SettingsWords {

// A word of the group, decoded; empty when the group does not hold the value.
template <typename Word> std::optional<Word> read(const QString &group = defaultGroup())
{
    const std::optional<quint32> raw = readRaw(group, QString::fromLatin1(Word::name));
    if (!raw)
        return std::nullopt;
    return Word::decode(*raw);
}

// A word of the group, or the settings dialog's default when the value is absent.
template <typename Word> Word readOrDefault(const QString &group = defaultGroup())
{
    return read<Word>(group).value_or(Word{});
}

template <typename Word> bool write(const Word &word, const QString &group = defaultGroup())
{
    return writeRaw(group, QString::fromLatin1(Word::name), word.encode());
}

} // namespace SettingsWords
