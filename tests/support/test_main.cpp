// Shared main of every test binary: installs the per-test temporary tree.
#include <gtest/gtest.h>

#include "workspace/workspace.h"
#include "startup/wiring.h"

namespace gryvane_test {
void install_temp_tree_listener();
}

int main(int argc, char **argv) {
    gryvane::wire_subsystems();
    ::testing::InitGoogleTest(&argc, argv);
    gryvane_test::install_temp_tree_listener();
    workspace::checkOpenPlane = true;
    return RUN_ALL_TESTS();
}
