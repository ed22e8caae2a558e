// The overwrite question on a terminal, driven in-process: Main reads the replies from a string
// stream that stands for the terminal.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/Cli.h"
#include "platform/Files.h"
#include "tests/support/RowName.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkedExample.h"

namespace kovrin::cli::test {
namespace {

// Rows print as their names in test listings.
using kovrin::testing::PrintTo;
using kovrin::testing::ReadBytes;
using kovrin::testing::RowName;
using kovrin::testing::TempFolder;

// CR LF line ends, a blank line between the two lines, and no line end after the last: the
// conversion shows both how paragraphs part and how the text ends.
const std::string kSource = "One\r\n\r\nTwo";
// What kSource converts to. The blank line parts the paragraphs, and since nothing follows Two in
// the source, the closing tag stands on the same line as it.
const std::string kDocument =
    testing::kCommandLineHead + "<p>\r\nOne\r\n</p>\r\n<p>\r\nTwo</p>\r\n" + testing::kTail;
// Differs from kDocument, so the bytes on disk tell a kept file from a replaced one.
const std::string kOld = "an older save file, longer than the new one would be if cut short";
// Follows the program's name and the save file's path. It has no line end of its own, since on a
// real terminal the typed reply supplies it.
const std::string kQuestion = ": このファイルは存在します。上書きしてもよいですか？ [y/N] ";

struct Result {
    int status;
    std::string out;
    std::string err;
    std::string unread;  // what the questions left on the terminal
};

// Whether the input counts as a terminal is an argument of its own, so a string stream can stand
// for either case.
Result RunMain(const std::vector<std::string>& args, const std::string& typed, bool terminal) {
    std::istringstream in(typed);
    std::ostringstream out;
    std::ostringstream err;
    Result result;
    result.status = Main(args, in, terminal, out, err);
    result.out = out.str();
    result.err = err.str();
    // No typed text here holds a NUL, so this takes everything left, line feeds included. If Main
    // already met the end of input, getline fails and unread stays empty.
    std::getline(in, result.unread, '\0');
    return result;
}

struct ReplyRow {
    std::string name;
    std::string typed;
    bool replaced;
    std::string unread;
};

class ReplyTest : public ::testing::TestWithParam<ReplyRow> {};

TEST_P(ReplyTest, OnlyYesReplaces) {
    const ReplyRow& row = GetParam();
    TempFolder folder;
    folder.Write("in.txt", kSource);
    folder.Write("in.html", kOld);
    const Result result = RunMain({(folder / "in.txt").string()}, row.typed, true);
    // A refusal is reported in the exit status too: 1 when the old file is kept.
    EXPECT_EQ(result.status, row.replaced ? 0 : 1);
    EXPECT_EQ(result.out, "");
    // End of input ends the question's line, as a typed reply would.
    EXPECT_EQ(result.err, "kovrin-convert: " + (folder / "in.html").string() + kQuestion +
                              (row.typed.empty() ? "\n" : ""));
    EXPECT_EQ(ReadBytes(folder / "in.html"), row.replaced ? kDocument : kOld);
    EXPECT_EQ(result.unread, row.unread);
}

// The unread column shows that a question takes one line and no more: from "y\nn\n" the y answers
// and "n\n" remains. A y that ends the input without a line feed still counts as a reply, so no
// extra line end is expected after it.
INSTANTIATE_TEST_SUITE_P(
    Terminal, ReplyTest,
    ::testing::Values(ReplyRow{"LowerY", "y\n", true, ""}, ReplyRow{"UpperY", "Y\n", true, ""},
                      ReplyRow{"Yes", "yes\n", true, ""}, ReplyRow{"BlankBeforeY", " y\n", true, ""},
                      ReplyRow{"LastLineWithoutALineFeed", "y", true, ""},
                      ReplyRow{"OneLinePerQuestion", "y\nn\n", true, "n\n"},
                      ReplyRow{"LowerN", "n\n", false, ""}, ReplyRow{"No", "no\n", false, ""},
                      ReplyRow{"EmptyLineMeansNo", "\n", false, ""},
                      ReplyRow{"EndOfInputMeansNo", "", false, ""},
                      ReplyRow{"AnythingElseMeansNo", "ok\n", false, ""}),
    RowName{});

// b.html does not exist, so b.txt must use up no reply: n goes to a and y to c. If b took the y, c
// would meet the end of input and be kept. The refusal for a does not stop the later sources, yet
// the status stays 1.
TEST(TerminalTest, EachSourceGetsItsOwnQuestion) {
    TempFolder folder;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) folder.Write(name, kSource);
    folder.Write("a.html", kOld);
    folder.Write("c.html", kOld);
    const auto at = [&](const char* name) { return (folder / name).string(); };
    const Result result = RunMain({at("a.txt"), at("b.txt"), at("c.txt")}, "n\ny\n", true);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "kovrin-convert: " + at("a.html") + kQuestion + "kovrin-convert: " + at("c.html") + kQuestion);
    EXPECT_EQ(ReadBytes(folder / "a.html"), kOld);
    EXPECT_EQ(ReadBytes(folder / "b.html"), kDocument);
    EXPECT_EQ(ReadBytes(folder / "c.html"), kDocument);
}

struct NoQuestionRow {
    std::string name;
    std::vector<std::string> options;
    bool terminal;
    int status;
    bool replaced;
};

class NoQuestionTest : public ::testing::TestWithParam<NoQuestionRow> {};

TEST_P(NoQuestionTest, NothingIsRead) {
    const NoQuestionRow& row = GetParam();
    TempFolder folder;
    folder.Write("in.txt", kSource);
    folder.Write("in.html", kOld);
    std::vector<std::string> args = row.options;
    args.push_back((folder / "in.txt").string());
    // A refusal is waiting, so a question asked despite -f would keep the old file, and one asked
    // at all would leave less unread.
    const Result result = RunMain(args, "n\n", row.terminal);
    EXPECT_EQ(result.status, row.status);
    // Only the question is ruled out; other messages may appear, as in the row where the file is
    // kept.
    EXPECT_EQ(result.err.find("[y/N]"), std::string::npos) << result.err;
    EXPECT_EQ(ReadBytes(folder / "in.html"), row.replaced ? kDocument : kOld);
    EXPECT_EQ(result.unread, "n\n");
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, NoQuestionTest,
    ::testing::Values(NoQuestionRow{"ForceOnATerminalReplaces", {"-f"}, true, 0, true},
                      NoQuestionRow{"ForceWithoutATerminalReplaces", {"-f"}, false, 0, true},
                      NoQuestionRow{"WithoutATerminalTheFileIsKept", {}, false, 1, false}),
    RowName{});

// Even on a terminal no question comes when there is no file to overwrite. The empty input would
// mean no, so a needless question would fail the test.
TEST(TerminalTest, SuccessPrintsNothing) {
    TempFolder folder;
    folder.Write("in.txt", kSource);
    const Result result = RunMain({(folder / "in.txt").string()}, "", true);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadBytes(folder / "in.html"), kDocument);
}

}  // namespace
}  // namespace kovrin::cli::test
