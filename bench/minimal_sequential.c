/* The baseline of the batch benchmark: the requests of a batch, one row
 * after another, as small as a program can send them. Links libc only.
 *   minimal_sequential FILE [PACE-US]
 * FILE is a batch file (header line, then mac,ip[,ssid] rows, no quoting).
 * For each row: the SET IP and lookup requests multicast back to back, the
 * readback waited for; then, with an SSID, the SET SSID request unicast to
 * the address read back and its verdict waited for (4.2 s at most each).
 * Requests leave at no more than one per PACE-US microseconds (default
 * 1000), counted as zerant-cli batch counts them: a row's pair leaves back
 * to back and takes two places in the pace. Prints "rows=N answered=M";
 * exit 0 when every row was answered. */
#define _GNU_SOURCE
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "minimal_wire.h"

static struct timespec next_send;
static long pace_ns;

/* Waits for the place of count requests in the pace. */
static void pace(int count) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec > next_send.tv_sec ||
        (now.tv_sec == next_send.tv_sec && now.tv_nsec > next_send.tv_nsec))
        next_send = now;
    else
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next_send, NULL);
    long long ns = next_send.tv_nsec + (long long)count * pace_ns;
    next_send.tv_sec += ns / 1000000000;
    next_send.tv_nsec = ns % 1000000000;
}

/* Reads until a reply of kind for mac arrives; its length, or -1. */
static long await_reply(int fd, unsigned char* reply, int kind, const unsigned char mac[6]) {
    for (;;) {
        long n = recvfrom(fd, reply, MINIMAL_REPLY_SIZE, 0, NULL, NULL);
        if (n < 0)
            return -1;
        if (minimal_reply_for(reply, n, kind, mac))
            return n;
    }
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fputs("usage: minimal_sequential FILE [PACE-US]\n", stderr);
        return 2;
    }
    pace_ns = (argc > 2 ? atol(argv[2]) : 1000) * 1000;
    FILE* file = fopen(argv[1], "r");
    if (!file)
        return 2;
    struct sockaddr_in group;
    int fd = minimal_socket(4200000, 2887, &group);
    if (fd < 0)
        return 1;

    char line[256];
    int rows = 0, answered = 0;
    unsigned char request[128], reply[MINIMAL_REPLY_SIZE];
    if (!fgets(line, sizeof line, file))
        return 2; /* the header */
    while (fgets(line, sizeof line, file)) {
        line[strcspn(line, "\r\n")] = 0;
        char* ip = strchr(line, ',');
        if (!ip)
            continue;
        *ip++ = 0;
        char* ssid = strchr(ip, ',');
        if (ssid)
            *ssid++ = 0;
        unsigned char mac[6];
        if (minimal_mac(line, mac) != 0 || (ssid && strlen(ssid) > 64))
            return 2;
        ++rows;

        pace(2);
        size_t n = minimal_set_ip(request, mac, inet_addr(ip));
        sendto(fd, request, n, 0, (struct sockaddr*)&group, sizeof group);
        n = minimal_lookup(request, mac);
        sendto(fd, request, n, 0, (struct sockaddr*)&group, sizeof group);
        if (await_reply(fd, reply, 0x40, mac) < 0)
            continue;
        if (ssid && *ssid) {
            struct sockaddr_in device = {0};
            device.sin_family = AF_INET;
            device.sin_port = htons(MINIMAL_SSID_PORT);
            memcpy(&device.sin_addr.s_addr, reply + 38, 4);
            pace(1);
            n = minimal_set_ssid(request, mac, ssid);
            sendto(fd, request, n, 0, (struct sockaddr*)&device, sizeof device);
            if (await_reply(fd, reply, 0x42, mac) < 0)
                continue;
        }
        ++answered;
    }
    fclose(file);
    close(fd);
    printf("rows=%d answered=%d\n", rows, answered);
    return answered == rows ? 0 : 3;
}
