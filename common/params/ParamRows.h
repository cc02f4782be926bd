#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "proto/OIDPrototipe.h"

// The rules by which a station type's parameter becomes one editor row, shared by the monitor's
// parameter window and the configurator's forms. A row reads its texts from one text table of
// the parameter: table 0 for the parameter itself, table k for element k of a container. Its
// base key K is both the base of its attribute keys (attribute +n is the text under K + n) and
// its value mask (its value texts lie under keys not above K). What the two programs do
// differently (defaults, names, hiding, placement details) stays with each program.
namespace ParamRows {

// Attribute offsets read by the row rules.
enum Attribute {
    Name = 1,
    Minimum = 3,
    Maximum = 4,
    ElementType = 5,
    ReadOnly = 7,
    TabSet = 8,
    Frame = 15,
    Exponent = 21,
    Step = 22,
};

// Elements per container level, and the highest element number a widget key can carry (bits
// 24 to 31); deeper elements are not built.
constexpr quint32 ElementsPerLevel = 15;
constexpr quint32 HighestElement = 255;

// The fields of an attribute text: the parts split at ":", empty parts kept.
QStringList fields(const QString &text);
// A decimal number; a text that is no number (also an empty one) reads as 0.
qint64 number(const QString &text);
quint64 unsignedNumber(const QString &text);

// The element walk and type codes.
bool isContainer(int type);    // 4, 11, 33 to 38
bool isBitGroup(int type);     // 13, 14, 17 to 21
bool isChoiceNumber(int type); // 1, 6 to 9, 15: value-text choice or number line

// One row: where its texts come from, its base key and its type code.
class Row
{
public:
    // The row of a parameter itself (table 0).
    static Row parameter(const OIDPrototipe &p);
    // The row of element k of `p`: its base key is the text of table 0 under k (unsigned), its
    // type code attribute +5 of table k.
    static Row element(const OIDPrototipe &p, quint32 k);
    // A row refers to its parameter, which must outlive it.
    static Row parameter(OIDPrototipe &&) = delete;
    static Row element(OIDPrototipe &&, quint32) = delete;

    const OIDPrototipe &param() const { return *m_param; }
    // The table the row reads: its own, or the next one when K has all 64 bits set.
    quint32 table() const { return m_table; }
    quint64 key() const { return m_key; }
    int type() const { return m_type; }

    bool has(int offset) const;
    QString attribute(int offset) const;
    QStringList attributeFields(int offset) const;
    qint64 attributeNumber(int offset) const;
    // Attribute +7 is "1".
    bool readOnly() const;
    // Attribute +1 of the row's table.
    QString name() const;

    // Every key of the row's table, in ascending unsigned order.
    QList<qint64> keys() const;
    // The value texts: entries under keys not above K (unsigned), in ascending key order. A bit
    // group's bit j is the j-th of them; a choice's item n the n-th.
    QList<qint64> valueKeys() const;
    QStringList valueTexts() const;

    // The elements of a container row whose table is t: k = 16·t + 1 … 16·t + 15 that the
    // row's table holds as keys, ascending, none above HighestElement.
    QList<quint32> elements() const;

private:
    Row(const OIDPrototipe &p, quint32 table, quint64 key, int type);

    const OIDPrototipe *m_param;
    quint32 m_table;
    quint64 m_key;
    int m_type;
};

// Widget keys. An element's: (k << 24) taken as a 32-bit number and sign-extended to 64 bits,
// ORed with the low 24 bits of its container's key. Bit j of a bit group: (j << 16) | key.
quint64 elementKey(quint64 containerKey, quint32 k);
quint64 bitKey(quint64 key, int j);
// The stretch factor with which a row goes into its parent layout: bits 8 to 11 of its key.
int stretch(quint64 key);

// What a type code builds where both programs build the same.
enum class Editor {
    Nothing,    // the row stays empty
    Choice,     // combo box of the value texts
    NumberLine, // QDigitLine
    RealNumber, // QDoubleSpinBox
    Text,       // QLineEdit, a mask of attribute +4 "X" characters
    Container,  // group box with the element rows
    Address,    // QLineEdit with AddressMask
    Oid,        // QLineEdit without mask
    MacAddress, // QLineEdit with MacMask
    BitGroup,   // group box with one check box per value text
    ProgramOwn, // a code only one of the programs builds (lists, scrolls, buttons ...)
};
Editor editorFor(const Row &row);

// What goes before a row's caption: nothing, or the mark of a value changed on the form and not
// yet written.
const QString NoMark = QStringLiteral(" ");
const QString ChangeMark = QStringLiteral("*");

const QString AddressMask = QStringLiteral("999.999.999.999");
const QString MacMask = QStringLiteral("HH:HH:HH:HH:HH:HH");

// The range of a real-number spin box. The widget's own default (0 to 99.99, two decimals)
// would clamp a station's value, and a write would then send the clamped number.
constexpr double RealMinimum = -1e9;
constexpr double RealMaximum = 1e9;
constexpr int RealDecimals = 6;

// The number line of a choice-number row without value texts: minimum and maximum default to
// -(K >> 1) and K >> 1 for type code 1 and to 0 and K otherwise; attributes +3 and +4 override
// them, +22 gives the step (default 1), +21 the exponent (default 0).
struct NumberRange
{
    qint64 minimum = 0;
    qint64 maximum = 0;
    qint64 step = 1;
    int exponent = 0;
};
NumberRange numberRange(const Row &row);

// The input mask of a text row: attribute +4 characters "X" when +4 is present (none for
// n <= 0; at most 32767).
QString textMask(const Row &row);

// Declarations and placement by attributes +15 (frame) and +8 (tab set). A declaration whose
// fields are missing declares nothing.
struct FrameDeclaration
{
    bool valid = false;
    int number = 0;
    QString title;
    bool horizontal = false; // a fourth field "h"
};
// "1:" number ":" title [":" orientation]
FrameDeclaration frameDeclaration(const QString &text);

struct TabDeclaration
{
    bool valid = false;
    int count = 0;
    int number = 0;
    QStringList titles; // count titles
};
// "1:" count ":" number ":" title 1 ":" ... ":" title count (further fields belong to others)
TabDeclaration tabDeclaration(const QString &text);

// Where attribute +15 puts a row: into frame `number`; the declaring row ("1") also leaves the
// frame in its own place. Fewer than two fields: no placement.
struct FramePlacement
{
    bool valid = false;
    bool declaring = false;
    int number = 0;
};
FramePlacement framePlacement(const QString &text);

// Where attribute +8 puts a row: the declaring row ("1") stands above tab set `set`; a member
// row goes onto page `page` of tab set `set`. Fewer than three fields: no placement.
struct TabPlacement
{
    bool valid = false;
    bool declaring = false;
    int set = 0;
    int page = 0;
};
TabPlacement tabPlacement(const QString &text);

} // namespace ParamRows
