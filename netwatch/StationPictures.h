#pragma once

#include "proto/StationPrototype.h"

#include <QHash>
#include <QPair>
#include <QPixmap>

// The pictures of a map's stations at their drawn size: made once per station type and state,
// shared by every station drawn with it.
class StationPictures
{
public:
    QPixmap get(StationPrototype &type, quint8 state)
    {
        const QPair<const StationPrototype *, int> key(&type, state);
        auto it = m_pixmaps.find(key);
        if (it == m_pixmaps.end()) {
            const PrototipePicture &picture = type.Get_Picture(state);
            it = m_pixmaps.insert(key, QPixmap::fromImage(picture.Get_Image())
                                           .scaled(picture.Get_Width(), picture.Get_Height(),
                                                   Qt::IgnoreAspectRatio, Qt::FastTransformation));
        }
        return it.value();
    }

    // Forgets every picture: the types they were made from may have changed.
    void clear() { m_pixmaps.clear(); }

private:
    QHash<QPair<const StationPrototype *, int>, QPixmap> m_pixmaps;
};
