// Entry point of Gryvane.
#include "app/app.h"

int main(int argc, char **argv) {
    (void)argc;
    argv0 = argv[0];
    HDF_exitquit();
}
