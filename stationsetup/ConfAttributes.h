#pragma once

#include "proto/OIDPrototipe.h"

#include <QString>

// Attributes of a parameter's own text table that only the configurator reads, beside those of
// the row rules (ParamRows::Attribute): attribute +n is the text under the parameter's key + n,
// the sum taken as an unsigned number.
namespace ConfAttribute {

enum Offset {
    BitMask = 2,
    // One attribute read twice: the form hides the row, and the dependents take its fields as
    // the propagation group the row belongs to.
    Hidden = 9,
    Propagation = 9,
    Link = 10,
    Translation = 11,
    PageSelection = 12,
    EnableGroup = 13,
    ShowGroups = 16,
    AlsoHidden = 19,
    Forced = 20,
    CheckBoxValues = 24,
    ValueOffset = 25,
    Radix = 26,
    Prefix = 27,
    Suffix = 28,
    LeadingZeros = 29,
};

inline QString attribute(const OIDPrototipe &p, int offset)
{
    return p.Get_Text(qint64(quint64(p.Get_Key()) + quint64(offset)));
}

inline bool hasAttribute(const OIDPrototipe &p, int offset)
{
    return p.Has_Text(qint64(quint64(p.Get_Key()) + quint64(offset)));
}

} // namespace ConfAttribute
