#include <gtest/gtest.h>

#include "support/child.h"
#include "support/test_env.h"

using namespace gryvane_test;

TEST(Startup, ExitsWithStatus255WithoutArguments) {
    ChildOptions opts;
    opts.unsetEnv = {"DISPLAY"};
    ChildResult r = run_gryvane(opts);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 255);
}
