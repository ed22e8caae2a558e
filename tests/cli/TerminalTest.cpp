// The overwrite question on a terminal, driven in-process: Main reads the replies from a string
// stream that stands for the terminal.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/Cli.h"
#include "platform/Files.h"
#include "tests/cli/CliHarness.h"

namespace kovrin::cli::test {
namespace {

const std::string kSource = "One\r\n\r\nTwo";
const std::string kDocument =
    "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
    "charset=iso-2022-jp\">\r\n</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n"
    "<p>\r\nOne\r\n</p>\r\n<p>\r\nTwo</p>\r\n</body>\r\n</html>";
const std::string kOld = "an older save file, longer than the new one would be if cut short";
const std::string kQuestion = ": このファイルは存在します。上書きしてもよいですか？ [y/N] ";

struct Result {
    int status;
    std::string out;
    std::string err;
    std::string unread;  // what the question left on the terminal
};

Result RunMain(const std::vector<std::string>& args, const std::string& typed, bool terminal) {
    std::istringstream in(typed);
    std::ostringstream out;
    std::ostringstream err;
    const auto files = platform::MakeFileService();
    Result result;
    result.status = Main(args, in, terminal, out, err, *files);
    result.out = out.str();
    result.err = err.str();
    std::getline(in, result.unread, '\0');
    return result;
}

struct ReplyRow {
    const char* name;
    std::string typed;
    bool replaced;
    std::string unread;
};

TEST(TerminalTest, OverwriteQuestionTakesYesOnly) {
    const std::vector<ReplyRow> rows = {
        {"y", "y\n", true, ""},
        {"Y", "Y\n", true, ""},
        {"yes", "yes\n", true, ""},
        {"blank before y", " y\n", true, ""},
        {"n", "n\n", false, ""},
        {"no", "no\n", false, ""},
        {"empty line: the default is no", "\n", false, ""},
        {"end of input", "", false, ""},
        {"anything else", "ok\n", false, ""},
        {"one line per question", "y\nn\n", true, "n\n"},
        {"last line without a line feed", "y", true, ""},
    };
    for (const ReplyRow& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        folder.Write("in.txt", kSource);
        folder.Write("in.html", kOld);
        const std::string source = (folder.Root() / "in.txt").string();
        const std::string save = (folder.Root() / "in.html").string();
        const Result result = RunMain({source}, row.typed, true);
        EXPECT_EQ(result.status, row.replaced ? 0 : 1);
        EXPECT_EQ(result.out, "");
        // A reply cut off by the end of input is followed by a line feed of our own.
        EXPECT_EQ(result.err, "kovrin-convert: " + save + kQuestion + (row.typed.empty() ? "\n" : ""));
        EXPECT_EQ(folder.Read("in.html"), row.replaced ? kDocument : kOld);
        EXPECT_EQ(result.unread, row.unread);
    }
}

TEST(TerminalTest, EachSourceGetsItsOwnQuestion) {
    TempFolder folder;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) folder.Write(name, kSource);
    folder.Write("a.html", kOld);
    folder.Write("c.html", kOld);
    const auto at = [&](const char* name) { return (folder.Root() / name).string(); };
    const Result result = RunMain({at("a.txt"), at("b.txt"), at("c.txt")}, "n\ny\n", true);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "kovrin-convert: " + at("a.html") + kQuestion + "kovrin-convert: " +
                              at("c.html") + kQuestion);
    EXPECT_EQ(folder.Read("a.html"), kOld);
    EXPECT_EQ(folder.Read("b.html"), kDocument);
    EXPECT_EQ(folder.Read("c.html"), kDocument);
}

struct NoQuestionRow {
    const char* name;
    std::vector<std::string> options;
    bool terminal;
    int status;
    bool replaced;
};

TEST(TerminalTest, NoQuestionWithForceOrWithoutATerminal) {
    const std::vector<NoQuestionRow> rows = {
        {"-f on a terminal replaces without asking", {"-f"}, true, 0, true},
        {"-f without a terminal replaces", {"-f"}, false, 0, true},
        {"without a terminal the file is kept and nothing read", {}, false, 1, false},
    };
    for (const NoQuestionRow& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        folder.Write("in.txt", kSource);
        folder.Write("in.html", kOld);
        std::vector<std::string> args = row.options;
        args.push_back((folder.Root() / "in.txt").string());
        const Result result = RunMain(args, "n\n", row.terminal);
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.err.find("[y/N]"), std::string::npos) << result.err;
        EXPECT_EQ(folder.Read("in.html"), row.replaced ? kDocument : kOld);
        EXPECT_EQ(result.unread, "n\n");
    }
}

TEST(TerminalTest, SuccessPrintsNothing) {
    TempFolder folder;
    folder.Write("in.txt", kSource);
    const Result result = RunMain({(folder.Root() / "in.txt").string()}, "", true);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(folder.Read("in.html"), kDocument);
}

}  // namespace
}  // namespace kovrin::cli::test
