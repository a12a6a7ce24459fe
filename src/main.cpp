// Entry point of Gryvane.
#include "app/app.h"
#include "startup/wiring.h"

int main(int argc, char **argv) {
    gryvane::wire_subsystems();
    return gryvane_main(argc, argv);
}
