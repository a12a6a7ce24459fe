// Entry point of Gryvane.
#include "startup/startup.h"
#include "startup/wiring.h"

int main(int argc, char **argv) {
    gryvane::wire_subsystems();
    return gryvane_main(argc, argv);
}
