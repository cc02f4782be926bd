#include "map/QKrug.h"

void QKrug::Clear()
{
    m_id = 0;
    m_name.clear();
    m_aux = 0;
    m_angleName = 0;
    m_namePos = QPoint();
    m_removed = 0;
    m_slot.changed();
}
