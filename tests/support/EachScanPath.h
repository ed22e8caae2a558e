#pragma once

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/ScanPaths.h"

namespace kovrin::testing {

// A test run once on each scan path: skipped where the processor lacks the path, the engine
// using it otherwise.
class EachScanPath : public ::testing::TestWithParam<scan::Path> {
protected:
    void SetUp() override {
        if (!scan::Supported(GetParam()))
            GTEST_SKIP() << "this processor has no " << ScanPathName(GetParam());
        using_.emplace(GetParam());
    }
    void TearDown() override { using_.reset(); }

private:
    std::optional<UsingScanPath> using_;
};

// Names a test row after its path.
struct ScanPathRowName {
    std::string operator()(const ::testing::TestParamInfo<scan::Path>& row) const {
        return ScanPathName(row.param);
    }
};

}  // namespace kovrin::testing
