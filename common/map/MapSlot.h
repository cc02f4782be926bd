#pragma once

class QRVSMap;

// The map a circle or station record lives in, so that a change to a field the map finds records
// by (a name, a circle id) reaches the map's lookups. A copy of a record is a record of no map:
// copying gives an empty slot, and assigning to a record keeps the map it lives in and tells it.
class MapSlot
{
public:
    MapSlot() = default;
    MapSlot(const MapSlot &) {}
    MapSlot &operator=(const MapSlot &)
    {
        changed();
        return *this;
    }

    void changed() const;

private:
    friend class QRVSMap;
    QRVSMap *m_map = nullptr;
};
