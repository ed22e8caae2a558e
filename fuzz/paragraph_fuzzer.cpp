// Paragraph reading and markup against the literal reference, call by call.
//
// Input: byte 0 holds the options (bit 0 p, bit 1 br), in bits 2 to 5 the size of the pieces a
// sink hands on for the whole body (a power of two) and in bits 6 and 7 the encoding the text is
// read in for its rewriting, byte 1 picks the reader's block size (its low four bits) and the
// rewriting (bits 4 to 6: escape, links, ruby),
// byte 2 the most bytes one read of the file hands out (its remainder by their number) and the
// layout, the line end and rule (the quotient); the rest is the source. Block and read
// sizes cut the source at every position, so a separator or a double-byte character split
// across two reads is exercised as often as one that is not. Each input runs on every scan path
// the processor has.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "engine/FileProc.h"
#include "engine/SourceReader.h"
#include "tests/support/Layouts.h"
#include "tests/support/LiteralReference.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/ScanPaths.h"

namespace {

constexpr std::array<std::size_t, 16> kBlockSizes = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 16, 31, 64, 255, 4096, kovrin::SourceReader::kDefaultBlockSize};
constexpr std::array<std::int64_t, 8> kReadSizes = {1, 2,  3,    5,
                                                    7, 64, 1000, std::numeric_limits<std::int64_t>::max()};

[[noreturn]] void Fail(const char* what, kovrin::scan::Path path, std::int64_t call, std::int64_t offset) {
    std::fprintf(stderr, "paragraph_fuzzer: %s on the %s path at call %lld (offset %lld)\n", what,
                 kovrin::testing::ScanPathName(path).c_str(), static_cast<long long>(call),
                 static_cast<long long>(offset));
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const bool tagP = (data[0] & 1) != 0;
    const bool tagBr = (data[0] & 2) != 0;
    const std::size_t blockSize = kBlockSizes[data[1] % kBlockSizes.size()];
    const std::int64_t readSize = kReadSizes[data[2] % kReadSizes.size()];
    const kovrin::testing::LayoutPair& layout =
        kovrin::testing::AllLayouts()[data[2] / kReadSizes.size() % kovrin::testing::AllLayouts().size()];
    const std::string source(reinterpret_cast<const char*>(data) + 3, size - 3);
    const auto length = static_cast<std::int64_t>(source.size());

    kovrin::ConversionOptions options;
    options.tagP = tagP;
    options.tagBr = tagBr;
    options.escape = (data[1] & 16) != 0;
    options.links = (data[1] & 32) != 0;
    options.ruby = (data[1] & 64) != 0;
    const auto encoding = static_cast<kovrin::Encoding>(data[0] >> 6);
    kovrin::reference::Layout expectedLayout = layout.reference;
    expectedLayout.escape = options.escape;
    expectedLayout.links = options.links;
    expectedLayout.ruby = options.ruby;
    expectedLayout.encoding = encoding;
    kovrin::TextLayout engineLayout = layout.engine;
    engineLayout.encoding = encoding;
    const std::string expectedBody = kovrin::reference::Body(source, tagP, tagBr, expectedLayout);
    const std::size_t pieceSize = std::size_t{1} << ((data[0] >> 2) & 15);
    // Every way the engine can scan bytes on this processor gets the same input.
    for (const kovrin::scan::Path path : kovrin::testing::SupportedScanPaths()) {
        const kovrin::testing::UsingScanPath using_(path);
        kovrin::FileProc engine;
        engine.options = options;
        engine.layout = engineLayout;
        kovrin::testing::MemorySource file(source, readSize);
        kovrin::SourceReader reader(file, length, blockSize);

        std::int64_t offset = 0;
        std::int64_t expectedOffset = 0;
        std::int64_t call = 0;
        std::string body;
        do {
            const std::int64_t before = offset;
            const std::string got = engine.TagParagraph(reader, offset, length);
            const std::string want =
                kovrin::reference::TagParagraph(source, expectedOffset, length, tagP, tagBr, expectedLayout);
            if (got != want) Fail("paragraph differs from the reference", path, call, before);
            if (offset != expectedOffset) Fail("offset differs from the reference", path, call, before);
            if (offset <= before) Fail("offset did not grow", path, call, before);
            body += got;
            ++call;
        } while (offset <= length);
        if (offset != length + 1) Fail("the last call did not leave the end mark", path, call, offset);
        if (body != expectedBody) Fail("body differs", path, call, offset);
        if (kovrin::testing::EngineBody(source, options, blockSize, readSize, pieceSize, engineLayout) !=
            expectedBody)
            Fail("body through a sink differs", path, call, offset);

        // Past the end mark a call returns nothing and leaves the offset alone.
        if (!engine.TagParagraph(reader, offset, length).empty() || offset != length + 1)
            Fail("a call past the end mark read something", path, call, offset);
    }
    return 0;
}
