#pragma once
// A program folder of the test's own with chosen configuration files, made the
// process-wide configuration for as long as the object lives.
#include <string>
#include <vector>

#include "config/configuration.h"
#include "platform/path.h"
#include "tests/support/testkit.h"

namespace enginetest {

struct ProgramFixture {
    explicit ProgramFixture(const std::vector<testkit::FileSpec>& files = {}) {
        testkit::WriteTree(folder.path(), files);
        config::SetConfiguration(config::ResolveConfiguration(
            folder.path(), platform::JoinPath(testkit::ProgramFolder(), config::kMainProgramName)));
    }
    testkit::TempFolder folder;
};

}  // namespace enginetest
