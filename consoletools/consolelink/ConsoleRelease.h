#pragma once

class QIODevice;
class QObject;

namespace ConsoleRelease {

// Disconnects the port or socket from `receiver`, closes it and releases it once control is back
// in the event loop (deleting the sender inside its own signal would crash); the pointer is
// nulled. Nothing when it is null.
template <typename Device> void release(Device *&device, QObject *receiver)
{
    if (!device)
        return;
    device->disconnect(receiver);
    device->close();
    device->deleteLater();
    device = nullptr;
}

// The console needs a moment between two sockets: waits `ms` while the window's events (other
// than user input) go on.
void pause(int ms);

} // namespace ConsoleRelease
