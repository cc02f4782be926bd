#pragma once

class QSerialPort;

namespace ConsoleSerial {

// Port "COMn" as the console speaks: 115200 baud, 8 data bits, no parity, two stop bits, no flow
// control, open for reading and writing, break off and DTR on. Null when it cannot be opened.
// The caller owns the port.
QSerialPort *open(int n);

} // namespace ConsoleSerial
