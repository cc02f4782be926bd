#include "TemplateRows.h"

namespace TemplateRows {

bool isRepeaterPacket(const QByteArray &data)
{
    return data.size() == kRepeaterSize && data.at(0) == char(0x80) && data.at(1) == char(0x88);
}

QString repeaterCondition()
{
    // coalesce: a NULL blob is no packet, and its negation below must then hold.
    return QStringLiteral("coalesce(octet_length(shablon_data)=%1 and "
                          "left(shablon_data,2)=x'8088', false)")
        .arg(kRepeaterSize);
}

QString otherCondition()
{
    return QStringLiteral("not ") + repeaterCondition();
}

} // namespace TemplateRows
