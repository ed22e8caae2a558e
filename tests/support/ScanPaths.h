#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "engine/ByteScan.h"

namespace kovrin::testing {

// Every way the engine can scan bytes, whether this processor has it or not.
std::vector<scan::Path> AllScanPaths();

// The paths this processor has.
std::vector<scan::Path> SupportedScanPaths();

std::string ScanPathName(scan::Path path);

// Makes the engine use one path while it lives, then the one before.
class UsingScanPath {
public:
    explicit UsingScanPath(scan::Path path);
    ~UsingScanPath();
    UsingScanPath(const UsingScanPath&) = delete;
    UsingScanPath& operator=(const UsingScanPath&) = delete;

private:
    scan::Path previous_;
};

}  // namespace kovrin::testing

namespace kovrin::scan {

// Test listings show a path by its name.
inline void PrintTo(Path path, std::ostream* out) {
    *out << testing::ScanPathName(path);
}

}  // namespace kovrin::scan
