// The main of every test program: redirects every profile folder into the
// test's own temporary root before any test runs, and removes the root after.
#include <gtest/gtest.h>

#include "platform/special_folders.h"
#include "tests/support/testkit.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    SetEnvironmentVariableW(platform::kProfileRootVariable, testkit::ProfileRoot().c_str());
    const int result = RUN_ALL_TESTS();
    testkit::DeleteTree(testkit::TestRoot());
    return result;
}
