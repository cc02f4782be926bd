#pragma once

#include <QByteArray>
#include <QVector>
#include <functional>

// The settings of one run, fixed before the first echo leaves.
struct EchoSettings
{
    quint32 echoCount = 2;    // echoes per address at most
    quint32 budgetMs = 14000; // half the polling period: each echo waits budget - 500 ms
    quint32 payloadSize = 32; // bytes of the request's data
};

// Probes a list of IPv4 addresses by ICMP echo. Every address has its first echo in flight at
// once, whatever the length of the list, and an echo that is not answered in time (or not
// delivered) is followed by the next one; so the whole run takes at most echoCount time-outs,
// one polling period less a second, however many addresses there are.
class EchoScanner
{
public:
    using AnswerHandler = std::function<void(quint32 address)>;

    explicit EchoScanner(const EchoSettings &settings);

    // How long one echo waits for its answer.
    qint64 echoTimeoutMs() const;
    // The request data: byte i is 0x30 + i mod 79, the printable characters over and over.
    static QByteArray payload(quint32 size);

    // Probes every address (host order; duplicates are probed once each) and calls onAnswer
    // for each one that answered itself, at the moment its answer arrives. 0 when the scan ran
    // to the end, else the errno of the ICMP socket that could not be opened.
    int scan(const QVector<quint32> &addresses, const AnswerHandler &onAnswer);

private:
    EchoSettings m_settings;
};
