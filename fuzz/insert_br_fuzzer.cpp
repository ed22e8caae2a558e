// The line break marking alone against the literal reference: the whole input is the text, marked
// on every scan path the processor has.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/FileProc.h"
#include "tests/support/LiteralReference.h"
#include "tests/support/ScanPaths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string expected = kovrin::reference::InsertBr(text);
    for (const kovrin::scan::Path path : kovrin::testing::SupportedScanPaths()) {
        const kovrin::testing::UsingScanPath using_(path);
        if (kovrin::FileProc::InsertBr(std::string_view(text)) != expected) {
            std::fprintf(stderr, "insert_br_fuzzer: output differs from the reference on the %s path\n",
                         kovrin::testing::ScanPathName(path).c_str());
            std::abort();
        }
    }
    return 0;
}
