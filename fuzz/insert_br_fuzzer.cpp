// The line break marking alone against the literal reference: the whole input is the text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/FileProc.h"
#include "tests/support/LiteralReference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (kovrin::FileProc::InsertBr(std::string_view(text)) != kovrin::reference::InsertBr(text)) {
        std::fprintf(stderr, "insert_br_fuzzer: output differs from the reference\n");
        std::abort();
    }
    return 0;
}
