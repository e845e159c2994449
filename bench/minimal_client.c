/* The baseline of the get benchmark: one lookup, as small as a client can
 * be. Links libc only; one sendto of the lookup request to the group with
 * TTL 255, one recvfrom of the reply (3 s at most), the address printed.
 *   minimal_client MAC [PORT]
 * Exit 0 when the reply names the device, 3 without a reply, 1 otherwise. */
#include <stdlib.h>
#include <unistd.h>

#include "minimal_wire.h"

int main(int argc, char** argv) {
    unsigned char mac[6];
    if (argc < 2 || minimal_mac(argv[1], mac) != 0) {
        fputs("usage: minimal_client aa-bb-cc-dd-ee-ff [PORT]\n", stderr);
        return 2;
    }
    unsigned char request[17];
    minimal_lookup(request, mac);

    struct sockaddr_in to;
    int fd = minimal_socket(3000000, argc > 2 ? (unsigned short)atoi(argv[2]) : 2887, &to);
    if (fd < 0)
        return 1;
    if (sendto(fd, request, sizeof request, 0, (struct sockaddr*)&to, sizeof to) < 0)
        return 1;
    unsigned char reply[MINIMAL_REPLY_SIZE];
    long n = recvfrom(fd, reply, sizeof reply, 0, NULL, NULL);
    close(fd);
    if (n < 0)
        return 3;
    if (!minimal_reply_for(reply, n, 0x40, mac))
        return 1;
    printf("%d.%d.%d.%d\n", reply[38], reply[39], reply[40], reply[41]);
    return 0;
}
