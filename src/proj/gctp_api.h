// Private to src/proj: the GCTP entry points we call, in the plain archive and in its
// renamed copies (suffix FR, IC). GCTP's own headers have no C linkage block and define
// generic macros, so they are never included; only the adapter in gctp_adapter.cpp uses
// these declarations.
#pragma once

#define GRYVANE_GCTP_PAIR(S, name, ...)                         \
    long name##forint##S(__VA_ARGS__);                          \
    long name##invint##S(__VA_ARGS__);                          \
    long name##for##S(double, double, double *, double *);      \
    long name##inv##S(double, double, double *, double *);

// Argument lists, by GCTP's prototypes.
#define GRYVANE_GCTP_ARGS1 double
#define GRYVANE_GCTP_ARGS4 double, double, double, double
#define GRYVANE_GCTP_ARGS5 double, double, double, double, double
#define GRYVANE_GCTP_ARGS6 double, double, double, double, double, double
#define GRYVANE_GCTP_ARGS8 double, double, double, double, double, double, double, double

#define GRYVANE_GCTP_DECLARE(S)                              \
    GRYVANE_GCTP_PAIR(S, good, GRYVANE_GCTP_ARGS1)           \
    GRYVANE_GCTP_PAIR(S, imolw, GRYVANE_GCTP_ARGS1)          \
    GRYVANE_GCTP_PAIR(S, alcon, GRYVANE_GCTP_ARGS4)          \
    GRYVANE_GCTP_PAIR(S, ham, GRYVANE_GCTP_ARGS4)            \
    GRYVANE_GCTP_PAIR(S, alber, GRYVANE_GCTP_ARGS8)          \
    GRYVANE_GCTP_PAIR(S, azim, GRYVANE_GCTP_ARGS5)           \
    GRYVANE_GCTP_PAIR(S, equi, GRYVANE_GCTP_ARGS5)           \
    GRYVANE_GCTP_PAIR(S, lamaz, GRYVANE_GCTP_ARGS5)          \
    GRYVANE_GCTP_PAIR(S, lamcc, GRYVANE_GCTP_ARGS8)          \
    GRYVANE_GCTP_PAIR(S, mill, GRYVANE_GCTP_ARGS4)           \
    GRYVANE_GCTP_PAIR(S, molw, GRYVANE_GCTP_ARGS4)           \
    GRYVANE_GCTP_PAIR(S, orth, GRYVANE_GCTP_ARGS5)           \
    GRYVANE_GCTP_PAIR(S, poly, GRYVANE_GCTP_ARGS6)           \
    GRYVANE_GCTP_PAIR(S, ps, GRYVANE_GCTP_ARGS6)             \
    GRYVANE_GCTP_PAIR(S, rob, GRYVANE_GCTP_ARGS4)            \
    GRYVANE_GCTP_PAIR(S, sin, GRYVANE_GCTP_ARGS4)            \
    GRYVANE_GCTP_PAIR(S, ster, GRYVANE_GCTP_ARGS5)           \
    GRYVANE_GCTP_PAIR(S, vandg, GRYVANE_GCTP_ARGS4)          \
    GRYVANE_GCTP_PAIR(S, wvii, GRYVANE_GCTP_ARGS4)           \
    GRYVANE_GCTP_PAIR(S, mer, GRYVANE_GCTP_ARGS6)            \
    GRYVANE_GCTP_PAIR(S, utm, double, double, double, long)

extern "C" {
GRYVANE_GCTP_DECLARE()
GRYVANE_GCTP_DECLARE(FR)
GRYVANE_GCTP_DECLARE(IC)

// Spheroid axes by GCTP code; a negative code reads user axes from `parm` (never used).
void sphdz(long isph, double *parm, double *r_major, double *r_minor, double *radius);
}
