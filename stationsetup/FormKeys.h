#pragma once

#include <QtGlobal>

// The keys under which the configurator form records its rows. A row key is (i << 8) | g: the
// parameter's position i in its group and its group's page g. Elements of containers and the bits
// of bit groups carry more above it (ParamRows::elementKey, ParamRows::bitKey): an element number
// in bits 24 to 31, a bit position in bits 16 to 23.
namespace FormKeys {

// Parameters per page and pages per form that a row key can tell apart.
constexpr int MaxPageParameters = 256;
constexpr int MaxPages = 256;

constexpr quint64 rowKey(int position, int page)
{
    return (quint64(position) << 8) | (quint64(page) & 0xFF);
}

// The page of a tab set: tab index `tab` of set `set`.
constexpr quint64 tabPageKey(int tab, int set)
{
    return (quint64(uint(tab)) << 8) | quint64(uint(set));
}

// The row key a widget key belongs to: its low 24 bits without a bit position, so that every bit
// of a bit group finds the bit group's own parameter and mark.
constexpr quint64 rowOf(quint64 widgetKey)
{
    return widgetKey & 0xFFFFFF & ~quint64(0xFF0000);
}

// The element number (sub-table) of an element's widget key.
constexpr quint32 elementOf(quint64 widgetKey)
{
    return quint32((widgetKey >> 24) & 0xFF);
}

} // namespace FormKeys
