#pragma once

#include <QHostAddress>
#include <QStringList>

// For tests that need a network of their own (hosts that never answer, fixed ports nobody else
// holds, ICMP settings of their own): the test executable runs itself again inside a fresh
// network namespace built by scripts/netns-run with the given options. The namespace has no
// name and disappears with the test, so nothing is left behind even when the test crashes.
// The option "--pid" adds a process table of the test's own: the test sees and can signal only
// the processes it started (a test that ends programs by name can touch nothing else).
namespace NetworkNamespace {

// True when this process is the command that scripts/netns-run started.
bool inside();

// Unless inside() already, replaces the process by scripts/netns-run <options> -- <argv>; it
// returns only inside the namespace. A failure to start the helper ends the process with a
// message.
void enter(int argc, char **argv, const QStringList &options);

// The options that give the namespace a device namespace beside it (scripts/netns-run
// --device): `ours` (with its prefix) on this side of a veth pair, the `device` addresses on the
// other. A tool and its device simulator can then both hold the same fixed port.
QStringList deviceOptions(const QString &ours, const QStringList &device);

// Inside a namespace entered with deviceOptions(): a UDP socket created in the device namespace
// and bound to address:port there, as a descriptor for QUdpSocket::setSocketDescriptor (bound
// state); -1 with the reason in *error. The socket stays in the device namespace wherever it is
// used, so a simulator on it runs in the test's own thread.
qintptr deviceUdpSocket(const QHostAddress &address, quint16 port, QString *error = nullptr);

} // namespace NetworkNamespace

// A Qt Test main() that first moves into a namespace of its own, e.g.
//   ZELKON_NETNS_TEST_MAIN(QCoreApplication, TestEchoSweep, "--silent", "10.99.0.0/16")
#define ZELKON_NETNS_TEST_MAIN(Application, TestObject, ...)                                       \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        NetworkNamespace::enter(argc, argv, QStringList{__VA_ARGS__});                             \
        Application app(argc, argv);                                                               \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
