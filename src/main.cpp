// Entry point of Gryvane.
#include "app/app.h"

int main(int argc, char **argv) { return gryvane_main(argc, argv); }
