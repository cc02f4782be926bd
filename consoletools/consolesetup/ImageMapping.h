#pragma once

#include <QtGlobal>

// The option bytes of the image that hold an index with a fixed range, each shown in one combo
// box (byte 128: a check box). A byte outside its range is shown blank and pink, and the range
// check offers the factory value instead.
struct RangeRow
{
    quint16 offset;
    quint8 min;
    quint8 max;
    const char *widget;
};

constexpr RangeRow range_table[] = {
    {20, 0, 32, "comboBox_20"},   {72, 0, 23, "comboBox_72"},   {73, 0, 2, "comboBox_73"},
    {74, 0, 2, "comboBox_74"},    {75, 0, 3, "comboBox_75"},    {76, 0, 4, "comboBox_76"},
    {77, 0, 4, "comboBox_77"},    {78, 0, 1, "comboBox_78"},    {79, 0, 5, "comboBox_79"},
    {128, 0, 1, "checkBox_128"},  {129, 0, 10, "comboBox_129"},
};

inline const RangeRow *rangeRowAt(int offset)
{
    for (const RangeRow &row : range_table)
        if (row.offset == offset)
            return &row;
    return nullptr;
}
