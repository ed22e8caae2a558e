// Large and degenerate sources on real files: a sparse source longer than 2 GiB with text before
// and after the 2 GiB mark, a 1 GiB source that is one paragraph without a line break, and
// sources made only of CR LF pairs. These take seconds and disk space (the 1 GiB source and its
// save file need 2 GiB while the test runs), so they form a suite of their own, labelled "large".
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "engine/ConversionRun.h"
#include "platform/Files.h"
#include "tests/support/LiteralReference.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/RowName.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkedExample.h"

namespace kovrin {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kTwoGiB = std::int64_t{1} << 31;
constexpr std::int64_t kOneGiB = std::int64_t{1} << 30;

const std::string& kHead = testing::kDefaultHead;
const std::string& kTail = testing::kTail;

// Writes `bytes` at `offset` of the file at `path`, making it if needed; holes stay holes.
void WriteAt(const fs::path& path, std::int64_t offset, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
              static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

std::string ReadAt(const fs::path& path, std::int64_t offset, std::size_t count) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// The most memory this process has held so far, in bytes.
std::int64_t PeakMemory() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return std::int64_t{usage.ru_maxrss} * 1024;
}

RunEnd Convert(const fs::path& source, const fs::path& save, const ConversionOptions& options,
               testing::ScriptedMessages& messages) {
    const auto files = platform::MakeFileService();
    return RunConversion(source, save, options, messages, *files, testing::BytesAsTyped());
}

// The 2 GiB of zeros between the texts form one paragraph that the 0x00 byte cut empties: it
// is skipped, never held, and the text after the mark is found at the right place.
TEST(LargeSource, SparseSourcePastTwoGiBConvertsWithoutHoldingTheZeros) {
    testing::TempFolder folder;
    const fs::path source = folder / "sparse.txt";
    const std::string before = "Before\r\nthe mark\r\n\r\n";
    // The separator straddles the 2 GiB mark; a paragraph with a 0x00 byte follows the text.
    const std::string after = "\r\n\r\nAfter\r\nthe mark\r\n\r\nx" + std::string(1, '\0') + "y\r\n\r\nEnd";
    WriteAt(source, 0, before);
    WriteAt(source, kTwoGiB - 2, after);
    const std::int64_t size = kTwoGiB - 2 + static_cast<std::int64_t>(after.size());
    ASSERT_EQ(static_cast<std::int64_t>(fs::file_size(source)), size);

    // The same paragraphs with ten zeros in place of two thousand million.
    const std::string small = before + std::string(10, '\0') + after;
    const std::string expected = kHead + reference::Body(small, true, true) + kTail;
    ASSERT_EQ(expected,
              kHead +
                  "<p>\r\nBefore<br>\r\nthe mark\r\n</p>\r\n<p>\r\nAfter<br>\r\nthe mark\r\n</p>\r\n"
                  "<p>\r\nx</p>\r\n<p>\r\nEnd</p>\r\n" +
                  kTail);

    const std::int64_t peakBefore = PeakMemory();
    testing::ScriptedMessages messages;
    EXPECT_EQ(Convert(source, folder / "sparse.html", ConversionOptions{}, messages), RunEnd::Succeeded);
    // Holding the zeros would take 2 GiB; reading them through a buffer takes a few MiB.
    EXPECT_LT(PeakMemory() - peakBefore, std::int64_t{256} << 20);

    EXPECT_EQ(testing::ReadBytes(folder / "sparse.html"), expected);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(source)), size);
    EXPECT_EQ(ReadAt(source, 0, before.size()), before);
    EXPECT_EQ(ReadAt(source, kTwoGiB - 2, after.size()), after);
}

// 1 GiB in one paragraph: Shift_JIS text and ASCII with no CR LF anywhere.
TEST(LargeSource, OneGiBParagraphWithoutLineBreaks) {
    testing::TempFolder folder;
    const fs::path source = folder / "one.txt";
    // "日本語のテキスト" in Shift_JIS, then ASCII; 64 bytes that repeat.
    std::string unit = "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67 ";
    while (unit.size() < 64) unit += 'a';
    const std::string block = [&] {
        std::string b;
        while (b.size() < (std::size_t{1} << 20)) b += unit;
        return b;
    }();
    {
        std::ofstream out(source, std::ios::binary);
        for (std::int64_t written = 0; written < kOneGiB; written += static_cast<std::int64_t>(block.size()))
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        ASSERT_TRUE(out.flush());
    }
    ASSERT_EQ(static_cast<std::int64_t>(fs::file_size(source)), kOneGiB);

    const fs::path save = folder / "one.html";
    testing::ScriptedMessages messages;
    ASSERT_EQ(Convert(source, save, ConversionOptions{}, messages), RunEnd::Succeeded);

    // The document is the head, the paragraph in p unchanged, and the tail: compared in blocks.
    const std::string open = kHead + "<p>\r\n";
    const std::string close = "</p>\r\n" + kTail;
    ASSERT_EQ(static_cast<std::int64_t>(fs::file_size(save)),
              static_cast<std::int64_t>(open.size() + close.size()) + kOneGiB);
    std::ifstream in(save, std::ios::binary);
    std::string chunk(open.size(), '\0');
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    ASSERT_EQ(chunk, open);
    chunk.resize(block.size());
    for (std::int64_t at = 0; at < kOneGiB; at += static_cast<std::int64_t>(block.size())) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        ASSERT_TRUE(chunk == block) << "the paragraph differs in the MiB at " << at;
    }
    chunk.resize(close.size());
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    EXPECT_EQ(chunk, close);
    fs::remove(save);
    EXPECT_EQ(ReadAt(source, kOneGiB - 64, 64), unit);
}

// Only CR LF pairs: every two pairs are a separator, each further two a paragraph of one CR LF,
// and an odd pair left at the end is the last paragraph.
struct CrLfRow {
    std::string name;
    std::size_t pairs;
    bool tagP;
    bool tagBr;
};

void PrintTo(const CrLfRow& row, std::ostream* out) {
    *out << row.name;
}

class OnlyCrLf : public ::testing::TestWithParam<CrLfRow> {};

TEST_P(OnlyCrLf, EachParagraphIsOneLineBreak) {
    const CrLfRow& row = GetParam();
    testing::TempFolder folder;
    std::string text;
    for (std::size_t i = 0; i < row.pairs; ++i) text += "\r\n";
    const fs::path source = folder.Write("crlf.txt", text);
    ConversionOptions options;
    options.tagP = row.tagP;
    options.tagBr = row.tagBr;
    options.tagHeader = false;

    const std::string paragraph = row.tagP ? (row.tagBr ? "<p>\r\n<br>\r\n</p>\r\n" : "<p>\r\n\r\n</p>\r\n")
                                           : (row.tagBr ? "<br>\r\n" : "\r\n");
    std::string expected;
    for (std::size_t i = 0; i < (row.pairs + 1) / 2; ++i) expected += paragraph;
    ASSERT_EQ(reference::Body(text, row.tagP, row.tagBr), expected);

    testing::ScriptedMessages messages;
    ASSERT_EQ(Convert(source, folder / "crlf.html", options, messages), RunEnd::Succeeded);
    EXPECT_TRUE(testing::ReadBytes(folder / "crlf.html") == expected);
}

std::vector<CrLfRow> CrLfRows() {
    std::vector<CrLfRow> rows;
    for (const std::size_t pairs : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4},
                                    std::size_t{5}, (std::size_t{1} << 20) + 1}) {
        const std::string count = pairs > 5 ? "Million" : std::to_string(pairs);
        rows.push_back({count + "PairsBoth", pairs, true, true});
        rows.push_back({count + "PairsP", pairs, true, false});
        rows.push_back({count + "PairsBr", pairs, false, true});
        rows.push_back({count + "PairsNone", pairs, false, false});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, OnlyCrLf, ::testing::ValuesIn(CrLfRows()), testing::RowName{});

}  // namespace
}  // namespace kovrin
