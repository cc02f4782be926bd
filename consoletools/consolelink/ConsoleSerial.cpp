#include "ConsoleSerial.h"

#include "platform/SerialPorts.h"

#include <QSerialPort>

QSerialPort *ConsoleSerial::open(int n)
{
    auto *port = new QSerialPort();
    port->setPortName(SerialPorts::deviceFor(QStringLiteral("COM%1").arg(n)));
    port->setBaudRate(QSerialPort::Baud115200);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::TwoStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    if (!port->open(QIODevice::ReadWrite)) {
        delete port;
        return nullptr;
    }
    // A pseudo-terminal has no break or DTR line: those calls fail there, which is no failure
    // to open the port.
    port->setBreakEnabled(false);
    port->setDataTerminalReady(true);
    return port;
}
