// Byte arrays used as bit arrays, most significant bit first.
#pragma once

// Bit n of a byte array, most significant bit first.
int bitread(long n, const unsigned char *bytes);
// Sets bit n; a negative n is ignored.
void bitset(long n, unsigned char *bytes);
// Clears bit n; a negative n is ignored.
void bitclear(long n, unsigned char *bytes);
