/* The device requests as the minimal C baselines of the benchmarks build
 * them: libc only, no part of Zerant. Every request has the 16-byte header
 * (length word, kind, opcode, device MAC, source MAC 00-00-00-00-00-00). */
#ifndef ZERANT_BENCH_MINIMAL_WIRE_H
#define ZERANT_BENCH_MINIMAL_WIRE_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>

#define MINIMAL_GROUP "224.0.1.40"
#define MINIMAL_SSID_PORT 2887
#define MINIMAL_REPLY_SIZE 2048

static inline void minimal_header(unsigned char* r, size_t length, int kind, int opcode,
                                  const unsigned char mac[6]) {
    memset(r, 0, 16);
    r[0] = (unsigned char)(length >> 8);
    r[1] = (unsigned char)length;
    r[2] = (unsigned char)kind;
    r[3] = (unsigned char)opcode;
    memcpy(r + 4, mac, 6);
}

/* 17 bytes. */
static inline size_t minimal_lookup(unsigned char* r, const unsigned char mac[6]) {
    minimal_header(r, 17, 0x40, 1, mac);
    r[16] = 0x01;
    return 17;
}

/* 20 bytes; ip in network order. */
static inline size_t minimal_set_ip(unsigned char* r, const unsigned char mac[6], in_addr_t ip) {
    minimal_header(r, 20, 0x42, 6, mac);
    memcpy(r + 16, &ip, 4);
    return 20;
}

/* 20 + L bytes: element type B4 00 and length L (little-endian), the value
 * with a zero byte added when its length is odd. ssid is at most 64 bytes. */
static inline size_t minimal_set_ssid(unsigned char* r, const unsigned char mac[6],
                                      const char* ssid) {
    size_t n = strlen(ssid);
    size_t value = n + n % 2;
    minimal_header(r, 20 + value, 0x42, 5, mac);
    r[16] = 0xB4;
    r[17] = 0x00;
    r[18] = (unsigned char)value;
    r[19] = (unsigned char)(value >> 8);
    memcpy(r + 20, ssid, n);
    if (value > n)
        r[20 + n] = 0;
    return 20 + value;
}

/* A UDP socket that multicasts with TTL 255 and waits at most wait_us
 * microseconds for a datagram; -1 on failure. to is set to the group on port. */
static inline int minimal_socket(long wait_us, unsigned short port, struct sockaddr_in* to) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int ttl = 255;
    struct timeval wait = {wait_us / 1000000, wait_us % 1000000};
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    memset(to, 0, sizeof *to);
    to->sin_family = AF_INET;
    to->sin_port = htons(port);
    to->sin_addr.s_addr = inet_addr(MINIMAL_GROUP);
    return fd;
}

/* aa-bb-cc-dd-ee-ff into six bytes; 0 on success. */
static inline int minimal_mac(const char* text, unsigned char mac[6]) {
    unsigned v[6];
    char end;
    if (sscanf(text, "%2x-%2x-%2x-%2x-%2x-%2x%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &end) !=
        6)
        return -1;
    for (int i = 0; i < 6; ++i)
        mac[i] = (unsigned char)v[i];
    return 0;
}

/* A reply of this kind for this device: at least 42 bytes, kind at 2, MAC at 10. */
static inline int minimal_reply_for(const unsigned char* reply, long n, int kind,
                                    const unsigned char mac[6]) {
    return n >= 42 && reply[2] == kind && memcmp(reply + 10, mac, 6) == 0;
}

#endif
