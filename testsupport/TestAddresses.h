#pragma once

#include <QHostAddress>
#include <QString>

// The station addresses of one test. A test that binds station addresses on port 161 declares
// its block through zelkon_add_test(... ADDRESS_BLOCK x), which no other test may declare, and
// CTest hands it over as ZELKON_ADDRESS_BLOCK=127.x. Every address the test gives a simulated
// station comes from here:
//
//     const QString station = TestAddresses::address(0, 1); // 127.x.0.1
//
// A test that declared no block, or that asks for an address outside its block, ends at once
// with a message saying so, rather than binding an address that another test may hold.
namespace TestAddresses {

// "127.x"
QString block();

// "127.x.<third>.<fourth>"
QString address(int third, int fourth);
QHostAddress hostAddress(int third, int fourth);

// The same checks without ending the process: the block from `declared` (the variable's text,
// empty when unset). False with the reason in *error.
bool blockOf(const QString &declared, QString *block, QString *error);
bool addressIn(const QString &declared, int third, int fourth, QString *address, QString *error);

} // namespace TestAddresses
