#pragma once

#include "map/LinkRecord.h"

class QGraphicsLineItem;

// One link drawn between two stations of a map (a row of `soedst`). Links are never removed from
// an open map; a link is hidden by clearing its visible flag and hiding its line item.
class QSoedStantion : public LinkRecord<QGraphicsLineItem>
{
};
