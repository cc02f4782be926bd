/* The reference pollers of the polling benchmark: one round over simulated stations, the same
 * shape as the monitor's round, done by the smallest program that can do it.
 *
 *   refpoll single|multi|floor <first address> <stations> <community> <oid>...
 *
 * single: net-snmp's asynchronous API, one GetRequest per OID, a station's next after its reply;
 * multi:  net-snmp's asynchronous API, one GetRequest carrying every OID;
 * floor:  plain UDP, the same request/reply pairs with a GetRequest encoded once, no SNMP library.
 * The stations are <stations> consecutive addresses from <first address>, port 161. Prints one
 * line: "<wall ms> <replies> <lost> <cpu ms> <last reply ms>" (the last reply's time from the
 * round's start). A station silent for 2 s counts as lost. */
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/large_fd_set.h>

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#define MAX_OIDS 16
#define TIMEOUT_US 2000000L

static oid names[MAX_OIDS][MAX_OID_LEN];
static size_t nameLengths[MAX_OIDS];
static int oidCount;
static long replies;
static long lost;
static int active;
static double lastReply; /* when the last reply came, CLOCK_MONOTONIC seconds */

struct Station
{
    netsnmp_session *session;
    int next; /* index of the next OID to ask */
    int multi;
};

static double seconds(clockid_t clock)
{
    struct timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

static int parseOid(const char *text, oid *out, size_t *length)
{
    size_t n = 0;
    const char *p = text;
    while (*p && n < MAX_OID_LEN) {
        char *end = NULL;
        out[n++] = strtoul(p, &end, 10);
        if (end == p)
            return 0;
        p = *end == '.' ? end + 1 : end;
    }
    *length = n;
    return n >= 2;
}

static int callback(int operation, netsnmp_session *session, int reqid, netsnmp_pdu *pdu,
                    void *magic);

static void ask(struct Station *s)
{
    netsnmp_pdu *pdu = snmp_pdu_create(SNMP_MSG_GET);
    if (s->multi) {
        for (int i = 0; i < oidCount; ++i)
            snmp_add_null_var(pdu, names[i], nameLengths[i]);
    } else {
        snmp_add_null_var(pdu, names[s->next], nameLengths[s->next]);
    }
    if (!snmp_async_send(s->session, pdu, callback, s)) {
        snmp_free_pdu(pdu);
        ++lost;
        --active;
    }
}

static int callback(int operation, netsnmp_session *session, int reqid, netsnmp_pdu *pdu,
                    void *magic)
{
    struct Station *s = magic;
    (void)session;
    (void)reqid;
    (void)pdu;
    if (operation != NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE) {
        ++lost;
        --active;
        return 1;
    }
    ++replies;
    lastReply = seconds(CLOCK_MONOTONIC);
    s->next = s->multi ? oidCount : s->next + 1;
    if (s->next < oidCount)
        ask(s);
    else
        --active;
    return 1;
}

static int netsnmpRound(int multi, struct in_addr first, int count, const char *community)
{
    struct Station *stations = calloc((size_t)count, sizeof *stations);
    for (int i = 0; i < count; ++i) {
        char peer[64];
        struct in_addr a;
        a.s_addr = htonl(ntohl(first.s_addr) + (uint32_t)i);
        snprintf(peer, sizeof peer, "udp:%s:161", inet_ntoa(a));
        netsnmp_session template;
        snmp_sess_init(&template);
        template.version = SNMP_VERSION_2c;
        template.peername = peer;
        template.community = (u_char *)community;
        template.community_len = strlen(community);
        template.timeout = TIMEOUT_US;
        template.retries = 0;
        stations[i].session = snmp_open(&template);
        stations[i].multi = multi;
        if (!stations[i].session) {
            snmp_perror("refpoll: snmp_open");
            return 1;
        }
    }
    const double start = seconds(CLOCK_MONOTONIC);
    const double cpuStart = seconds(CLOCK_PROCESS_CPUTIME_ID);
    lastReply = start;
    active = count;
    for (int i = 0; i < count; ++i)
        ask(&stations[i]);
    netsnmp_large_fd_set readers;
    netsnmp_large_fd_set_init(&readers, count + 1024); /* one socket per station */
    while (active > 0) {
        int fds = 0, block = 1;
        struct timeval timeout;
        NETSNMP_LARGE_FD_ZERO(&readers);
        snmp_select_info2(&fds, &readers, &timeout, &block);
        const int ready = netsnmp_large_fd_set_select(fds, &readers, NULL, NULL,
                                                      block ? NULL : &timeout);
        if (ready > 0)
            snmp_read2(&readers);
        else if (ready == 0)
            snmp_timeout();
        else if (errno != EINTR)
            break;
    }
    netsnmp_large_fd_set_cleanup(&readers);
    const double wall = seconds(CLOCK_MONOTONIC) - start;
    const double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    printf("%.3f %ld %ld %.3f %.3f\n", wall * 1000, replies, lost, cpu * 1000,
           (lastReply - start) * 1000);
    for (int i = 0; i < count; ++i)
        snmp_close(stations[i].session);
    free(stations);
    return 0;
}

/* A GetRequest of one OID, encoded once by net-snmp; the floor sends its bytes unchanged. */
static int encodeRequest(const char *community, u_char *out, size_t *length)
{
    netsnmp_session session;
    snmp_sess_init(&session);
    session.version = SNMP_VERSION_2c;
    netsnmp_pdu *pdu = snmp_pdu_create(SNMP_MSG_GET);
    pdu->version = SNMP_VERSION_2c;
    pdu->community = (u_char *)strdup(community);
    pdu->community_len = strlen(community);
    pdu->reqid = 1;
    snmp_add_null_var(pdu, names[0], nameLengths[0]);
    u_char *buffer = malloc(2048);
    size_t size = 2048, offset = 0;
    const int result = snmp_build(&buffer, &size, &offset, &session, pdu);
    if (result == 0) {
        memcpy(out, buffer + size - offset, offset);
        *length = offset;
    }
    free(buffer);
    snmp_free_pdu(pdu);
    return result == 0;
}

/* Reads every reply that waits; each but a station's last is followed by its next request. */
static void takeReplies(int fd, uint32_t base, int count, int *asked, const u_char *request,
                        size_t requestLength, double *last)
{
    u_char reply[65536];
    struct sockaddr_in from;
    socklen_t fromLength = sizeof from;
    ssize_t n;
    while ((n = recvfrom(fd, reply, sizeof reply, MSG_DONTWAIT, (struct sockaddr *)&from,
                         &fromLength)) >= 0) {
        const uint32_t i = ntohl(from.sin_addr.s_addr) - base;
        fromLength = sizeof from;
        if (i >= (uint32_t)count)
            continue;
        ++replies;
        *last = seconds(CLOCK_MONOTONIC);
        if (asked[i] < oidCount) {
            ++asked[i];
            sendto(fd, request, requestLength, 0, (struct sockaddr *)&from, sizeof from);
        }
    }
}

static int floorRound(struct in_addr first, int count, const char *community)
{
    u_char request[2048];
    size_t requestLength = 0;
    if (!encodeRequest(community, request, &requestLength))
        return 1;
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    int *asked = calloc((size_t)count, sizeof *asked);
    struct sockaddr_in to;
    memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = htons(161);
    const uint32_t base = ntohl(first.s_addr);
    const double start = seconds(CLOCK_MONOTONIC);
    const double cpuStart = seconds(CLOCK_PROCESS_CPUTIME_ID);
    double last = start;
    /* The replies that are in are taken between sends, as the monitor does: one socket for every
     * station holds no more than the kernel's default buffer, and the answers to the first
     * requests would overrun it while a big map is still being asked. */
    for (int i = 0; i < count; ++i) {
        to.sin_addr.s_addr = htonl(base + (uint32_t)i);
        sendto(fd, request, requestLength, 0, (struct sockaddr *)&to, sizeof to);
        asked[i] = 1;
        if (i % 16 == 15)
            takeReplies(fd, base, count, asked, request, requestLength, &last);
    }
    const long wanted = (long)count * oidCount;
    while (replies < wanted) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            if (seconds(CLOCK_MONOTONIC) - last > TIMEOUT_US / 1e6)
                break;
            continue;
        }
        takeReplies(fd, base, count, asked, request, requestLength, &last);
    }
    lost = wanted - replies;
    const double wall = seconds(CLOCK_MONOTONIC) - start;
    const double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    printf("%.3f %ld %ld %.3f %.3f\n", wall * 1000, replies, lost, cpu * 1000,
           (last - start) * 1000);
    close(fd);
    free(asked);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc < 6) {
        fprintf(stderr, "usage: refpoll single|multi|floor <first address> <stations> "
                        "<community> <oid>...\n");
        return 2;
    }
    struct in_addr first;
    if (!inet_aton(argv[2], &first)) {
        fprintf(stderr, "refpoll: %s is no address\n", argv[2]);
        return 2;
    }
    const int count = atoi(argv[3]);
    for (int i = 5; i < argc && oidCount < MAX_OIDS; ++i) {
        if (!parseOid(argv[i], names[oidCount], &nameLengths[oidCount])) {
            fprintf(stderr, "refpoll: %s is no OID\n", argv[i]);
            return 2;
        }
        ++oidCount;
    }
    setenv("MIBS", "", 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    init_snmp("refpoll");
    int result;
    if (strcmp(argv[1], "floor") == 0)
        result = floorRound(first, count, argv[4]);
    else
        result = netsnmpRound(strcmp(argv[1], "multi") == 0, first, count, argv[4]);
    snmp_shutdown("refpoll");
    return result;
}
