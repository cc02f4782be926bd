#pragma once

class QGraphicsScene;

// A press on a scene item that takes it makes the item the scene's pointer grabber until the
// release. A menu or box run from that press takes the release itself (the window system hands
// the pointer to the menu), so the scene never sees it: it would keep the item as its grabber
// and hand it every later press, wherever on the map that press falls. Whatever runs a modal
// loop from a press on a scene ends the scene's grab first.
namespace SceneGrab {

// Ends every pointer grab that the scene holds for an item; nothing when it holds none.
void end(QGraphicsScene *scene);

} // namespace SceneGrab
