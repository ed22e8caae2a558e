/*
 * Checks FileProc::ReadParagraph, which returns the text from an offset up to the next separator
 * and moves the offset past it. Callers repeat the call while the offset is not greater than the
 * size; the last paragraph sets it to the size plus one. Worked examples run over several block
 * and chunk sizes, and further tests cover how often the file is read, sources that change length,
 * failing reads and memory use. The size is passed in by the caller and counts as the end of the
 * text, whatever the file holds.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/FileError.h"
#include "engine/FileProc.h"
#include "engine/SourceReader.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/RowName.h"

namespace kovrin {
namespace {

using kovrin::testing::PrintTo;

using testing::MemorySource;

// What one call must return, and where it must leave the offset for the next.
struct Call {
    std::string paragraph;
    std::int64_t offsetAfter;
};

struct ReadRow {
    const char* name;
    std::string source;
    std::vector<Call> calls;
};

// Block sizes of the reader and chunk sizes of the file, so that every separator and every
// paragraph end straddles a block boundary in some combination.
const std::vector<std::pair<std::size_t, std::int64_t>> kReaderShapes = {
    {1, 1}, {2, 1}, {3, 2}, {4, 4}, {5, 3}, {7, 1}, {4096, 4096}, {SourceReader::kDefaultBlockSize, 1 << 20}};

// Each row runs through every reader shape, and both the texts and the offsets must be the same in
// all of them.
class ReadParagraphExamples : public ::testing::TestWithParam<ReadRow> {};

TEST_P(ReadParagraphExamples, ParagraphsAndOffsets) {
    const ReadRow& row = GetParam();
    for (const auto& [block, chunk] : kReaderShapes) {
        SCOPED_TRACE("block " + std::to_string(block) + ", chunk " + std::to_string(chunk));
        MemorySource file(row.source, chunk);
        const auto size = static_cast<std::int64_t>(row.source.size());
        SourceReader reader(file, size, block);
        const FileProc engine;
        std::int64_t offset = 0;
        std::vector<Call> calls;
        // The body runs before the test because an empty file also gets one call, which returns ""
        // and moves the offset from 0 to 1. The limit of 100 turns an offset that stops moving
        // into a failed count instead of an endless loop.
        do {
            std::string paragraph = engine.ReadParagraph(reader, offset, size);
            calls.push_back({std::move(paragraph), offset});
        } while (offset <= size && calls.size() < 100);
        // Asserted before the loop, which indexes row.calls by the number of calls made.
        ASSERT_EQ(calls.size(), row.calls.size());
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].paragraph, row.calls[i].paragraph) << "call " << i;
            EXPECT_EQ(calls[i].offsetAfter, row.calls[i].offsetAfter) << "call " << i;
        }
    }
}

// For A, CR LF twice, B the separator fills bytes 1 to 4, so the first call leaves offset 5 and
// the second ends at 6 + 1 = 7. Separators do not overlap: of three CR LF the third opens the next
// paragraph. A zero byte shortens the text returned but not the offset, which still moves behind
// the separator. After a run of CR the match must begin at the last of them, so a failed match may
// not skip bytes that could start a new one.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, ReadParagraphExamples,
    ::testing::Values(
        ReadRow{"emptyFile", "", {{"", 1}}}, ReadRow{"noSeparator", "abc", {{"abc", 4}}},
        ReadRow{"twoParagraphs", "A\r\n\r\nB", {{"A\r\n", 5}, {"B", 7}}},
        ReadRow{"endsWithSeparator", "A\r\n\r\n", {{"A\r\n", 5}, {"", 6}}},
        ReadRow{"threeCrLf", "A\r\n\r\n\r\nB", {{"A\r\n", 5}, {"\r\nB", 9}}},
        ReadRow{"fourCrLf", "A\r\n\r\n\r\n\r\nB", {{"A\r\n", 5}, {"\r\n", 9}, {"B", 11}}},
        ReadRow{"fiveCrLf", "A\r\n\r\n\r\n\r\n\r\nB", {{"A\r\n", 5}, {"\r\n", 9}, {"\r\nB", 13}}},
        ReadRow{"endsWithThreeCrLf", "A\r\n\r\n\r\n", {{"A\r\n", 5}, {"\r\n", 8}}},
        ReadRow{"beginsWithSeparator", "\r\n\r\nA", {{"\r\n", 4}, {"A", 6}}},
        ReadRow{"trailingCrIsNoSeparator", "A\r\n\r", {{"A\r\n\r", 5}}},
        ReadRow{"linesInParagraphs", "One\r\nTwo\r\n\r\nThree", {{"One\r\nTwo\r\n", 12}, {"Three", 18}}},
        ReadRow{"lfOnlyIsOneParagraph", "a\nb\n\nc\n", {{"a\nb\n\nc\n", 8}}},
        ReadRow{"zeroByteCutsButOffsetMovesOn", std::string("x\0y\r\n\r\nz", 8), {{"x", 7}, {"z", 9}}},
        ReadRow{"zeroByteFirstGivesEmptyParagraph", std::string("\0a\r\n\r\nb", 7), {{"", 6}, {"b", 8}}},
        ReadRow{"zeroByteInLastParagraph", std::string("a\r\n\r\nb\0c", 8), {{"a\r\n", 5}, {"b", 9}}},
        ReadRow{"onlySeparators", "\r\n\r\n\r\n\r\n", {{"\r\n", 4}, {"\r\n", 8}, {"", 9}}},
        ReadRow{"crLfLfIsNoSeparator", "a\r\n\nb", {{"a\r\n\nb", 6}}},
        ReadRow{"lfCrLfCrIsNoSeparator", "a\n\r\n\rb", {{"a\n\r\n\rb", 7}}},
        ReadRow{"fewBytesAfterSeparator", "a\r\n\r\n\r\n\r", {{"a\r\n", 5}, {"\r\n\r", 9}}},
        ReadRow{"crRunBeforeSeparator", "a\r\r\r\n\r\nb", {{"a\r\r\r\n", 7}, {"b", 9}}}),
    kovrin::testing::RowName());

TEST(ReadParagraph, EachByteIsReadFromTheFileOnce) {
    // Paragraphs run past the ends of blocks: the reader must keep what it holds from the
    // position asked for when it moves on, not read it again.
    class CountingSource : public testing::MemorySource {
    public:
        using MemorySource::MemorySource;
        std::int64_t ReadAt(std::int64_t offset, char* buffer, std::int64_t count) override {
            // Counts what the file really delivered, which can be less than was asked for; a
            // negative result is a failure and is not added.
            const std::int64_t got = MemorySource::ReadAt(offset, buffer, count);
            if (got > 0) bytesRead += got;
            return got;
        }
        std::int64_t bytesRead = 0;
    };
    std::string source;
    // Lengths run from 0 to 96 and start again, so the separators fall at shifting places relative
    // to the 4096-byte blocks.
    for (int i = 0; source.size() < 100000; ++i)
        source += std::string(static_cast<std::size_t>(i % 97), 'x') + "\r\n\r\n";
    CountingSource file(source);
    const auto size = static_cast<std::int64_t>(source.size());
    SourceReader reader(file, size, 4096);
    const FileProc engine;
    std::int64_t offset = 0;
    do {
        engine.ReadParagraph(reader, offset, size);
    } while (offset <= size);
    // Reading a part again would give more than the size, and leaving out a part would give less.
    EXPECT_EQ(file.bytesRead, size);
}

// An offset of size plus one is what the last paragraph leaves behind, so a call too many must
// return nothing and not move on.
TEST(ReadParagraph, OffsetPastTheSizeGivesNothingAndStays) {
    MemorySource file("abc");
    SourceReader reader(file, 3);
    const FileProc engine;
    std::int64_t offset = 4;
    EXPECT_EQ(engine.ReadParagraph(reader, offset, 3), "");
    EXPECT_EQ(offset, 4);
}

TEST(ReadParagraph, BytesPastTheSizeTakenAtTheStartAreNeverRead) {
    // The file grew after its size was taken: the window at the old end must not match.
    MemorySource file("a\r\n\r\nb");
    // The size covers only "a" and the first CR LF. The second CR LF is in the file but outside
    // the text, so this is a last paragraph and ends at 3 + 1.
    SourceReader reader(file, 3);
    const FileProc engine;
    std::int64_t offset = 0;
    EXPECT_EQ(engine.ReadParagraph(reader, offset, 3), "a\r\n");
    EXPECT_EQ(offset, 4);
}

// The file holds 8 bytes where 20 were promised. The first paragraph is complete within them and
// is still returned; only the call that needs bytes beyond the real end throws.
TEST(ReadParagraph, SourceShorterThanItsSizeIsAnError) {
    MemorySource file("ab\r\n\r\ncd");
    SourceReader reader(file, 20, 4);
    const FileProc engine;
    std::int64_t offset = 0;
    EXPECT_EQ(engine.ReadParagraph(reader, offset, 20), "ab\r\n");
    EXPECT_THROW(engine.ReadParagraph(reader, offset, 20), FileError);
}

TEST(ReadParagraph, FailedReadIsAnError) {
    class FailingSource : public SourceFile {
    public:
        std::int64_t Length() override { return 10; }
        // A negative count stands for a failed read, and ReadParagraph must report it as FileError
        // and not take it for the end of the file.
        std::int64_t ReadAt(std::int64_t, char*, std::int64_t) override { return -1; }
    } file;
    SourceReader reader(file, 10);
    const FileProc engine;
    std::int64_t offset = 0;
    EXPECT_THROW(engine.ReadParagraph(reader, offset, 10), FileError);
}

// The rest of the paragraph has to be scanned for its separator without being stored.
TEST(ReadParagraph, ZeroBytesAfterTheCutAreNotHeld) {
    // One paragraph of 8 MiB whose second byte is 0x00: the result is one byte.
    std::string source(8 << 20, '\0');
    source[0] = 'x';
    source += "\r\n\r\ny";
    MemorySource file(source);
    const auto size = static_cast<std::int64_t>(source.size());
    SourceReader reader(file, size, 4096);
    const FileProc engine;
    std::int64_t offset = 0;
    const std::string first = engine.ReadParagraph(reader, offset, size);
    EXPECT_EQ(first, "x");
    // Capacity and not size is checked, because a string that was filled and then cut would keep
    // its large buffer.
    EXPECT_LT(first.capacity(), 4096u);
    EXPECT_EQ(engine.ReadParagraph(reader, offset, size), "y");
}

}  // namespace
}  // namespace kovrin
