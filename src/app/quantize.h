// Median-cut reduction of a true-colour picture to an 8-bit index picture and a
// palette of at most N colours.
#pragma once

#include <cstdint>

// Planes read by ppmquantHDF (cols x rows bytes each) and the palette it writes.
extern unsigned char *imar, *imag, *imab;
extern uint16_t Red[256], Green[256], Blue[256];

// Quantises imar/imag/imab into out (cols x rows bytes) with at most newColors (1-256)
// palette entries written to Red/Green/Blue. 0 on success, -1 on failure.
int ppmquantHDF(int cols, int rows, int newColors, unsigned char *out);
// The same with explicit palette columns and planes.
int ppmquant(int cols, int rows, int newColors, unsigned char *out, uint16_t *red,
             uint16_t *green, uint16_t *blue, const unsigned char *planeRed,
             const unsigned char *planeGreen, const unsigned char *planeBlue);

// The quantiser's one way of reporting: "PRINTF: <message>".
void PRINTF(const char *message);
