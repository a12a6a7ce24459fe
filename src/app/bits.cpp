// Byte arrays used as bit arrays, most significant bit first.
#include "app/bits.h"

int bitread(long n, const unsigned char *bytes) {
    return bytes[n / 8] & (0x80 >> (n % 8));
}

void bitset(long n, unsigned char *bytes) {
    if (n < 0) return;
    bytes[n / 8] |= static_cast<unsigned char>(0x80 >> (n % 8));
}

void bitclear(long n, unsigned char *bytes) {
    if (n < 0) return;
    bytes[n / 8] &= static_cast<unsigned char>(~(0x80 >> (n % 8)));
}
