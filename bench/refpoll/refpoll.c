/* The reference pollers of the polling benchmark: one round over simulated stations, the same
 * shape as the monitor's round, done by the smallest program that can do it.
 *
 *   refpoll single|multi|sessions|floor <first address> <stations> <community> <buffer> <oid>...
 *
 * single:   net-snmp's asynchronous API over one UDP transport for every station (one socket, as
 *           the monitor has), one GetRequest per OID, a station's next after its reply;
 * multi:    the same, one GetRequest carrying every OID;
 * sessions: net-snmp's asynchronous API with a session of its own, and so a socket of its own,
 *           for every station, in the shape of single;
 * floor:    plain UDP through one socket, the same request/reply pairs with a GetRequest encoded
 *           once, no SNMP library.
 * The stations are <stations> consecutive addresses from <first address>, port 161. <buffer> is
 * the receive buffer the one socket gets, in octets as SO_RCVBUF reports it (the monitor's); 0
 * leaves the kernel's default (sessions always does). Prints one line:
 * "<wall ms> <values> <lost> <cpu ms> <last reply ms> <buffer>", the values being the variables
 * the replies carried, the last reply's time counted from the round's start, and the buffer the
 * one socket was granted (0 for sessions). A station silent for 2 s counts as lost. */
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/large_fd_set.h>
#include <net-snmp/library/snmp_transport.h>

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
static long values;
static long lost;
static int active;
static double lastReply; /* when the last reply came, CLOCK_MONOTONIC seconds */

struct Station
{
    void *session; /* its own (sessions), or the one shared by every station */
    struct in_addr address;
    int next; /* index of the next OID to ask */
    int multi;
    int shared; /* 1: the session is shared, each request names its station */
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

/* Gives `fd` a receive buffer that SO_RCVBUF reports as `buffer` (the kernel doubles what is
 * asked, for its bookkeeping; as root the system's limit does not apply). Returns what it got. */
static int setBuffer(int fd, int buffer)
{
    if (buffer > 0) {
        int half = buffer / 2;
        if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &half, sizeof half) != 0)
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &half, sizeof half);
    }
    int granted = 0;
    socklen_t length = sizeof granted;
    getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &granted, &length);
    return granted;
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
    if (s->shared) {
        /* The one transport sends to the address the request carries. */
        netsnmp_indexed_addr_pair *to = calloc(1, sizeof *to);
        struct sockaddr_in *in = (struct sockaddr_in *)&to->remote_addr;
        in->sin_family = AF_INET;
        in->sin_port = htons(161);
        in->sin_addr = s->address;
        pdu->transport_data = to;
        pdu->transport_data_length = sizeof *to;
    }
    if (!snmp_sess_async_send(s->session, pdu, callback, s)) {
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
    if (operation != NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE) {
        ++lost;
        --active;
        return 1;
    }
    for (const netsnmp_variable_list *v = pdu->variables; v; v = v->next_variable)
        ++values;
    lastReply = seconds(CLOCK_MONOTONIC);
    s->next = s->multi ? oidCount : s->next + 1;
    if (s->next < oidCount)
        ask(s);
    else
        --active;
    return 1;
}

static netsnmp_session sessionTemplate(struct in_addr peer, const char *community, char *name,
                                       size_t nameSize)
{
    snprintf(name, nameSize, "udp:%s:161", inet_ntoa(peer));
    netsnmp_session template;
    snmp_sess_init(&template);
    template.version = SNMP_VERSION_2c;
    template.peername = name;
    template.community = (u_char *)community;
    template.community_len = strlen(community);
    template.timeout = TIMEOUT_US;
    template.retries = 0;
    return template;
}

static void report(double start, double cpuStart, int granted)
{
    const double wall = seconds(CLOCK_MONOTONIC) - start;
    const double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    printf("%.3f %ld %ld %.3f %.3f %d\n", wall * 1000, values, lost, cpu * 1000,
           (lastReply - start) * 1000, granted);
}

/* Asks every station and reads until each has its answers or gave up, then reports the round:
 * through the one session given, or (NULL) through every open session. */
static void pollRound(struct Station *stations, int count, void *session, int sockets,
                      int granted)
{
    const double start = seconds(CLOCK_MONOTONIC);
    const double cpuStart = seconds(CLOCK_PROCESS_CPUTIME_ID);
    lastReply = start;
    active = count;
    for (int i = 0; i < count; ++i)
        ask(&stations[i]);
    netsnmp_large_fd_set readers;
    netsnmp_large_fd_set_init(&readers, sockets);
    while (active > 0) {
        int fds = 0, block = 1;
        struct timeval timeout;
        NETSNMP_LARGE_FD_ZERO(&readers);
        if (session)
            snmp_sess_select_info2(session, &fds, &readers, &timeout, &block);
        else
            snmp_select_info2(&fds, &readers, &timeout, &block);
        const int ready =
            netsnmp_large_fd_set_select(fds, &readers, NULL, NULL, block ? NULL : &timeout);
        if (ready > 0) {
            if (session)
                snmp_sess_read2(session, &readers);
            else
                snmp_read2(&readers);
        } else if (ready == 0) {
            if (session)
                snmp_sess_timeout(session);
            else
                snmp_timeout();
        } else if (errno != EINTR) {
            break;
        }
    }
    netsnmp_large_fd_set_cleanup(&readers);
    report(start, cpuStart, granted);
}

/* One session over one transport: every request carries the address it goes to. */
static int sharedRound(int multi, struct in_addr first, int count, const char *community,
                       int buffer)
{
    char name[64];
    netsnmp_session template = sessionTemplate(first, community, name, sizeof name);
    void *session = snmp_sess_open(&template);
    if (!session) {
        snmp_perror("refpoll: snmp_sess_open");
        return 1;
    }
    const int granted = setBuffer(snmp_sess_transport(session)->sock, buffer);
    struct Station *stations = calloc((size_t)count, sizeof *stations);
    for (int i = 0; i < count; ++i) {
        stations[i].address.s_addr = htonl(ntohl(first.s_addr) + (uint32_t)i);
        stations[i].session = session;
        stations[i].multi = multi;
        stations[i].shared = 1;
    }
    pollRound(stations, count, session, 1024, granted);
    snmp_sess_close(session);
    free(stations);
    return 0;
}

/* A session, and so a socket, of its own for every station. */
static int sessionsRound(struct in_addr first, int count, const char *community)
{
    struct Station *stations = calloc((size_t)count, sizeof *stations);
    for (int i = 0; i < count; ++i) {
        char name[64];
        stations[i].address.s_addr = htonl(ntohl(first.s_addr) + (uint32_t)i);
        netsnmp_session template =
            sessionTemplate(stations[i].address, community, name, sizeof name);
        netsnmp_session *opened = snmp_open(&template);
        if (!opened) {
            snmp_perror("refpoll: snmp_open");
            snmp_close_sessions();
            free(stations);
            return 1;
        }
        stations[i].session = snmp_sess_pointer(opened);
    }
    pollRound(stations, count, NULL, count + 1024 /* one socket per station */, 0);
    snmp_close_sessions();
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
        ++values;
        *last = seconds(CLOCK_MONOTONIC);
        if (asked[i] < oidCount) {
            ++asked[i];
            sendto(fd, request, requestLength, 0, (struct sockaddr *)&from, sizeof from);
        }
    }
}

static int floorRound(struct in_addr first, int count, const char *community, int buffer)
{
    u_char request[2048];
    size_t requestLength = 0;
    if (!encodeRequest(community, request, &requestLength))
        return 1;
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const int granted = setBuffer(fd, buffer);
    int *asked = calloc((size_t)count, sizeof *asked);
    struct sockaddr_in to;
    memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = htons(161);
    const uint32_t base = ntohl(first.s_addr);
    const double start = seconds(CLOCK_MONOTONIC);
    const double cpuStart = seconds(CLOCK_PROCESS_CPUTIME_ID);
    double last = start;
    /* The replies that are in are taken between sends, as the monitor does: the answers to the
     * first requests would overrun the buffer while a big map is still being asked. */
    for (int i = 0; i < count; ++i) {
        to.sin_addr.s_addr = htonl(base + (uint32_t)i);
        sendto(fd, request, requestLength, 0, (struct sockaddr *)&to, sizeof to);
        asked[i] = 1;
        if (i % 16 == 15)
            takeReplies(fd, base, count, asked, request, requestLength, &last);
    }
    const long wanted = (long)count * oidCount;
    while (values < wanted) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            if (seconds(CLOCK_MONOTONIC) - last > TIMEOUT_US / 1e6)
                break;
            continue;
        }
        takeReplies(fd, base, count, asked, request, requestLength, &last);
    }
    lost = wanted - values;
    lastReply = last;
    report(start, cpuStart, granted);
    close(fd);
    free(asked);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc < 7) {
        fprintf(stderr, "usage: refpoll single|multi|sessions|floor <first address> <stations> "
                        "<community> <receive buffer> <oid>...\n");
        return 2;
    }
    const char *mode = argv[1];
    if (strcmp(mode, "single") != 0 && strcmp(mode, "multi") != 0 &&
        strcmp(mode, "sessions") != 0 && strcmp(mode, "floor") != 0) {
        fprintf(stderr, "refpoll: %s is no mode\n", mode);
        return 2;
    }
    struct in_addr first;
    if (!inet_aton(argv[2], &first)) {
        fprintf(stderr, "refpoll: %s is no address\n", argv[2]);
        return 2;
    }
    const int count = atoi(argv[3]);
    const int buffer = atoi(argv[5]);
    if (count <= 0 || buffer < 0) {
        fprintf(stderr, "refpoll: %s stations, a buffer of %s\n", argv[3], argv[5]);
        return 2;
    }
    for (int i = 6; i < argc && oidCount < MAX_OIDS; ++i) {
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
    if (strcmp(mode, "floor") == 0)
        result = floorRound(first, count, argv[4], buffer);
    else if (strcmp(mode, "sessions") == 0)
        result = sessionsRound(first, count, argv[4]);
    else
        result = sharedRound(strcmp(mode, "multi") == 0, first, count, argv[4], buffer);
    snmp_shutdown("refpoll");
    return result;
}
