/*
 * Lists the engine's byte scanning paths, narrows them to those the processor supports, and
 * switches the active one for the lifetime of a guard object.
 */
#include "tests/support/ScanPaths.h"

#include <stdexcept>

namespace kovrin::testing {

std::vector<scan::Path> AllScanPaths() {
    return {scan::Path::Portable, scan::Path::Sse2, scan::Path::Avx2};
}

std::vector<scan::Path> SupportedScanPaths() {
    std::vector<scan::Path> paths;
    for (const scan::Path path : AllScanPaths())
        if (scan::Supported(path)) paths.push_back(path);
    return paths;
}

std::string ScanPathName(scan::Path path) {
    switch (path) {
        case scan::Path::Portable:
            return "Portable";
        case scan::Path::Sse2:
            return "Sse2";
        case scan::Path::Avx2:
            return "Avx2";
    }
    return "Unknown";
}

// The active path is saved before the switch. If the switch is refused, the throw leaves no
// object, so no destructor runs.
UsingScanPath::UsingScanPath(scan::Path path) : previous_(scan::Active()) {
    if (!scan::Use(path)) throw std::runtime_error("this processor has no " + ScanPathName(path));
}

UsingScanPath::~UsingScanPath() {
    scan::Use(previous_);
}

}  // namespace kovrin::testing
