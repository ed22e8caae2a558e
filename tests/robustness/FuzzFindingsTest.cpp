// Inputs on which fuzzing once found a fault, kept as named rows. Each row reads its source with
// the block and read sizes of the finding and must match the literal reference call by call;
// the sanitizer build runs them too, which is where undefined behaviour shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine/FileProc.h"
#include "engine/SourceReader.h"
#include "tests/support/LiteralReference.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/RowName.h"

namespace kovrin {
namespace {

struct FindingRow {
    std::string name;
    std::string source;
    bool tagP;
    bool tagBr;
    std::size_t blockSize;
    std::int64_t readSize;
};

void PrintTo(const FindingRow& row, std::ostream* out) {
    *out << row.name;
}

class FuzzFinding : public ::testing::TestWithParam<FindingRow> {};

TEST_P(FuzzFinding, MatchesTheReferenceCallByCall) {
    const FindingRow& row = GetParam();
    const auto size = static_cast<std::int64_t>(row.source.size());
    testing::MemorySource file(row.source, row.readSize);
    SourceReader reader(file, size, row.blockSize);
    FileProc engine;
    engine.options.tagP = row.tagP;
    engine.options.tagBr = row.tagBr;
    std::int64_t offset = 0;
    std::int64_t expectedOffset = 0;
    int call = 0;
    do {
        const std::string expected =
            reference::TagParagraph(row.source, expectedOffset, size, row.tagP, row.tagBr);
        ASSERT_EQ(engine.TagParagraph(reader, offset, size), expected) << "call " << call;
        ASSERT_EQ(offset, expectedOffset) << "call " << call;
        ++call;
    } while (offset <= size);
}

constexpr std::int64_t kWhole = std::numeric_limits<std::int64_t>::max();

INSTANTIATE_TEST_SUITE_P(Rows, FuzzFinding,
                         ::testing::Values(
                             // The empty source hands the zero-byte cut an empty view with no storage behind
                             // it; looking for 0x00 there passed a null pointer to memchr.
                             FindingRow{"EmptySourceNullView", "", false, false, 3, 7},
                             FindingRow{"EmptySourceNullViewAllMarkup", "", true, true,
                                        SourceReader::kDefaultBlockSize, kWhole}),
                         testing::RowName{});

}  // namespace
}  // namespace kovrin
