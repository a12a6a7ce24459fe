// Shared main of every test binary: installs the per-test temporary tree.
#include <gtest/gtest.h>

#include <cstdlib>

#include "workspace/workspace.h"
#include "startup/wiring.h"

namespace gryvane_test {
void install_temp_tree_listener();
}

int main(int argc, char **argv) {
    // A handler reading an option its command's table does not declare stops the test, in
    // this process and in every program run from it.
    setenv("GRYVANE_STRICT_OPTION_READS", "1", 0);
    gryvane::wire_subsystems();
    ::testing::InitGoogleTest(&argc, argv);
    gryvane_test::install_temp_tree_listener();
    workspace::checkOpenPlane = true;
    return RUN_ALL_TESTS();
}
