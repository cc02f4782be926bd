// Encoding a GetRequest and parsing a 10-binding GetResponse with our codec and with net-snmp's
// (snmp_build, snmp_parse) on the same messages, in the same run. The two take turns, round by
// round, so that a change in the machine's load falls on both alike; each figure is the median
// of its rounds, and the ratio is taken of the medians.
//
//   bench_snmp [iterations per round] [rounds]
#include "proto/OIDPrototipe.h"
#include "proto/StationPrototype.h"
#include "snmp/ProSNMP.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

const char *const Community = "kestrel";

struct Figure
{
    double nsPerOp = 0;
    quint64 sink = 0; // keeps the optimiser from dropping the work
};

Figure measure(int iterations, const std::function<quint64()> &work)
{
    for (int i = 0; i < iterations / 10 + 1; ++i) // warm the caches and allocators
        work();
    Figure f;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < iterations; ++i)
        f.sink += work();
    f.nsPerOp = double(timer.nsecsElapsed()) / iterations;
    return f;
}

// Rounds of two pieces of work, taking turns, and the median time of each.
struct Pair
{
    std::vector<double> ours, theirs;
    quint64 sink = 0;

    void round(int iterations, const std::function<quint64()> &our,
               const std::function<quint64()> &their)
    {
        const Figure a = measure(iterations, our);
        const Figure b = measure(iterations, their);
        ours.push_back(a.nsPerOp);
        theirs.push_back(b.nsPerOp);
        sink += a.sink + b.sink;
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void report(const char *what, const Pair &pair)
{
    const double ours = median(pair.ours), theirs = median(pair.theirs);
    const auto [lo, hi] = std::minmax_element(pair.ours.begin(), pair.ours.end());
    const auto [tlo, thi] = std::minmax_element(pair.theirs.begin(), pair.theirs.end());
    std::printf("%-34s ours %9.1f ns   net-snmp %9.1f ns   ours/net-snmp %5.2f\n", what, ours,
                theirs, ours / theirs);
    // Each round's own ratio: its two halves ran back to back under the same load.
    std::vector<double> ratios;
    for (size_t r = 0; r < pair.ours.size(); ++r)
        ratios.push_back(pair.ours[r] / pair.theirs[r]);
    std::printf("%-34s (rounds: ours %.1f-%.1f ns, net-snmp %.1f-%.1f ns; median of the rounds' "
                "ratios %.2f)\n",
                "", *lo, *hi, *tlo, *thi, median(ratios));
}

QVector<oid> arcs(const QString &dotted)
{
    QVector<oid> out;
    for (const QString &part : dotted.split('.'))
        out.append(part.toULong());
    return out;
}

netsnmp_pdu *newPdu(int command, long requestId)
{
    netsnmp_pdu *pdu = snmp_pdu_create(command);
    pdu->version = SNMP_VERSION_2c;
    pdu->community = reinterpret_cast<u_char *>(strdup(Community));
    pdu->community_len = std::strlen(Community);
    pdu->reqid = requestId;
    return pdu;
}

QByteArray build(netsnmp_session &session, netsnmp_pdu *pdu, u_char *&buffer, size_t &size)
{
    size_t length = size, offset = 0;
    if (snmp_build(&buffer, &length, &offset, &session, pdu) != 0)
        return QByteArray();
    size = length;
    return QByteArray(reinterpret_cast<const char *>(buffer + length - offset), int(offset));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int iterations = std::max(1, argc > 1 ? std::atoi(argv[1]) : 100000);
    const int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 9);

    qputenv("MIBS", "");
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    init_snmp("bench_snmp");
    netsnmp_session session;
    snmp_sess_init(&session);
    session.version = SNMP_VERSION_2c;
    size_t size = 65536;
    u_char *buffer = static_cast<u_char *>(std::malloc(size));

    // GetRequest for sysDescr.0.
    const QString sysDescr = QStringLiteral("1.3.6.1.2.1.1.1.0");
    const QVector<oid> name = arcs(sysDescr);
    const auto ourGet = [&] {
        return quint64(ProSNMP::Build_Get_Request(sysDescr, Community, 4711, 1).size());
    };
    QByteArray theirRequest;
    const auto theirGet = [&] {
        netsnmp_pdu *pdu = newPdu(SNMP_MSG_GET, 4711);
        snmp_add_null_var(pdu, name.constData(), size_t(name.size()));
        theirRequest = build(session, pdu, buffer, size);
        snmp_free_pdu(pdu);
        return quint64(theirRequest.size());
    };
    theirGet();
    const QByteArray ourRequest = ProSNMP::Build_Get_Request(sysDescr, Community, 4711, 1);

    // A 10-binding GetResponse as net-snmp encodes it, and the station type that reads it.
    StationPrototype type;
    netsnmp_pdu *response = newPdu(SNMP_MSG_RESPONSE, 4711);
    for (int i = 0; i < 10; ++i) {
        const QString dotted = QString("1.3.6.1.4.1.54321.1.%1.0").arg(i + 1);
        const QVector<oid> n = arcs(dotted);
        OIDPrototipe parameter;
        parameter.Set_OID(dotted);
        const long integer = -1000 * i;
        const u_long unsignedValue = 100000u * quint32(i);
        const QByteArray text = QByteArray("Station ") + QByteArray::number(i);
        switch (i % 4) {
        case 0:
            parameter.Set_Type(1);
            snmp_pdu_add_variable(response, n.constData(), n.size(), ASN_INTEGER, &integer,
                                  sizeof integer);
            break;
        case 1:
            parameter.Set_Type(3);
            snmp_pdu_add_variable(response, n.constData(), n.size(), ASN_OCTET_STR,
                                  text.constData(), size_t(text.size()));
            break;
        case 2:
            parameter.Set_Type(7);
            snmp_pdu_add_variable(response, n.constData(), n.size(), ASN_COUNTER, &unsignedValue,
                                  sizeof unsignedValue);
            break;
        default:
            parameter.Set_Type(9);
            snmp_pdu_add_variable(response, n.constData(), n.size(), ASN_TIMETICKS, &unsignedValue,
                                  sizeof unsignedValue);
        }
        type.Add_Parameter(parameter);
    }
    const QByteArray reply = build(session, response, buffer, size);
    snmp_free_pdu(response);

    ProSNMP check;
    if (reply.isEmpty() || check.Parse_Get_Response(reply, type, 1) != 0 ||
        check.Get_Count() != 10) {
        std::fprintf(stderr, "bench_snmp: our parser does not read net-snmp's reply\n");
        return 1;
    }

    const auto ourParse = [&] {
        ProSNMP m;
        return quint64(m.Parse_Get_Response(reply, type, 1) + m.Get_Count());
    };
    QByteArray scratch = reply;
    const auto theirParse = [&] {
        netsnmp_pdu *pdu = static_cast<netsnmp_pdu *>(std::calloc(1, sizeof(netsnmp_pdu)));
        std::memcpy(scratch.data(), reply.constData(), size_t(reply.size()));
        const int r = snmp_parse(nullptr, &session, pdu, reinterpret_cast<u_char *>(scratch.data()),
                                 size_t(reply.size()));
        quint64 bindings = 0;
        for (netsnmp_variable_list *v = pdu->variables; v; v = v->next_variable)
            ++bindings;
        snmp_free_pdu(pdu);
        return quint64(r) + bindings;
    };

    Pair get, parse;
    for (int r = 0; r < rounds; ++r) {
        get.round(iterations, ourGet, theirGet);
        parse.round(iterations, ourParse, theirParse);
    }

    std::printf("SNMP codec, %d alternating rounds of %d iterations each, medians (GetRequest %d "
                "octets, identical to net-snmp's: %s; GetResponse %d octets, 10 bindings)\n",
                rounds, iterations, int(ourRequest.size()),
                ourRequest == theirRequest ? "yes" : "NO", int(reply.size()));
    report("encode GetRequest (1 OID)", get);
    report("parse GetResponse (10 bindings)", parse);
    std::free(buffer);
    snmp_shutdown("bench_snmp");
    return int((get.sink + parse.sink) & 0);
}
