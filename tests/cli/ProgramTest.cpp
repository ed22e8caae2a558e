// kovrin-convert end to end: the built program runs as a child process in a temporary folder,
// with standard input that is not a terminal.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/CliHarness.h"

namespace kovrin::cli::test {
namespace {

using Args = std::vector<std::string>;
using Names = std::set<std::string>;

// Two paragraphs, the first with a line break inside.
const std::string kSource = "One\r\nTwo\r\n\r\nThree";
const std::string kMarkedPBr = "<p>\r\nOne<br>\r\nTwo\r\n</p>\r\n<p>\r\nThree</p>\r\n";
const std::string kMarkedP = "<p>\r\nOne\r\nTwo\r\n</p>\r\n<p>\r\nThree</p>\r\n";
const std::string kMarkedBr = "One<br>\r\nTwo<br>\r\nThree";
const std::string kUnmarked = "One\r\nTwo\r\nThree";

const std::string kDefaultHead =
    "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
    "charset=iso-2022-jp\">\r\n</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n";
const std::string kHeadOpen = "<html>\r\n<head>\r\n";
const std::string kHeadClose = "</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n";
const std::string kTail = "</body>\r\n</html>";
const std::string kDefaultDocument = kDefaultHead + kMarkedPBr + kTail;

std::string Meta(const std::string& charset) {
    return "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset + "\">\r\n";
}

const std::string kProgram = "kovrin-convert: ";
const std::string kMissing = ": このファイルはありません。処理を中止します。\n";
const std::string kExists = ": このファイルは存在します。上書きしてもよいですか？\n";
const std::string kFileError = ": ファイル操作時にエラーが発生しました。\n";
const std::string kHelpHint = "詳しくは「kovrin-convert --help」を見てください。\n";

TEST(ProgramTest, DefaultHeadIsTheWindowsOpeningHead) {
    EXPECT_EQ(kDefaultHead.size(), 126u);
}

struct MarkupRow {
    const char* name;
    Args args;  // the source is in.txt
    std::string expected;
};

TEST(ProgramTest, OptionsGiveTheEnginesBytes) {
    const std::vector<MarkupRow> rows = {
        {"defaults: frame, iso-2022-jp, p and br", {"in.txt"}, kDefaultDocument},
        {"no frame", {"--no-frame", "in.txt"}, kMarkedPBr},
        {"no frame, no br", {"--no-frame", "--no-br", "in.txt"}, kMarkedP},
        {"no frame, no p", {"--no-frame", "--no-p", "in.txt"}, kMarkedBr},
        {"no frame, no p, no br", {"--no-frame", "--no-p", "--no-br", "in.txt"}, kUnmarked},
        {"options after the source", {"in.txt", "--no-br", "--no-frame"}, kMarkedP},
        {"frame around unmarked text", {"--no-p", "--no-br", "in.txt"}, kDefaultHead + kUnmarked + kTail},
        {"charset shift_jis", {"--charset", "shift_jis", "in.txt"},
         kHeadOpen + Meta("shift_jis") + kHeadClose + kMarkedPBr + kTail},
        {"charset euc-jp", {"--charset", "euc-jp", "in.txt"},
         kHeadOpen + Meta("euc-jp") + kHeadClose + kMarkedPBr + kTail},
        {"charset iso-2022-jp named", {"--charset", "iso-2022-jp", "in.txt"}, kDefaultDocument},
        {"charset none: no meta element", {"--charset", "none", "in.txt"},
         kHeadOpen + kHeadClose + kMarkedPBr + kTail},
        {"charset names ignore ASCII case", {"--charset", "Shift_JIS", "in.txt"},
         kHeadOpen + Meta("shift_jis") + kHeadClose + kMarkedPBr + kTail},
        {"the last charset wins over none", {"--charset", "none", "--charset", "euc-jp", "in.txt"},
         kHeadOpen + Meta("euc-jp") + kHeadClose + kMarkedPBr + kTail},
        {"title, shift_jis and style sheet: the 203-byte head",
         {"--title", "Notes", "--charset", "shift_jis", "--css", "main.css", "in.txt"},
         kHeadOpen + "<title>Notes</title>\r\n" + Meta("shift_jis") +
             "<link rel=\"STYLESHEET\" href=\"main.css\" type=\"text/css\">\r\n" + kHeadClose +
             kMarkedPBr + kTail},
        {"values after =", {"--title=Notes", "--charset=euc-jp", "--css=main.css", "in.txt"},
         kHeadOpen + "<title>Notes</title>\r\n" + Meta("euc-jp") +
             "<link rel=\"STYLESHEET\" href=\"main.css\" type=\"text/css\">\r\n" + kHeadClose +
             kMarkedPBr + kTail},
        {"empty title and href give no elements", {"--title", "", "--css", "", "in.txt"}, kDefaultDocument},
        {"empty values after =", {"--title=", "--css=", "in.txt"}, kDefaultDocument},
        {"title and href are not escaped",
         {"--title", " a<b&\"c ", "--css", "x\".css", "--charset", "none", "in.txt"},
         kHeadOpen + "<title> a<b&\"c </title>\r\n" +
             "<link rel=\"STYLESHEET\" href=\"x\".css\" type=\"text/css\">\r\n" + kHeadClose +
             kMarkedPBr + kTail},
        {"a title that looks like an option is a value", {"--title", "-x", "in.txt"},
         kHeadOpen + "<title>-x</title>\r\n" + Meta("iso-2022-jp") + kHeadClose + kMarkedPBr + kTail},
        {"no frame drops title, meta and link too",
         {"--no-frame", "--title", "Notes", "--css", "main.css", "in.txt"}, kMarkedPBr},
        {"Japanese title and href become code page 932",
         {"--title", "日本語テキスト", "--css", "ﾃｷｽﾄ.css", "--charset", "none", "in.txt"},
         kHeadOpen + "<title>\x93\xFA\x96\x7B\x8C\xEA\x83\x65\x83\x4C\x83\x58\x83\x67</title>\r\n" +
             "<link rel=\"STYLESHEET\" href=\"\xC3\xB7\xBD\xC4.css\" type=\"text/css\">\r\n" +
             kHeadClose + kMarkedPBr + kTail},
    };
    for (const MarkupRow& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        folder.Write("in.txt", kSource);
        const Outcome outcome = RunProgram(folder.Root(), row.args);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(folder.Names(), (Names{"in.html", "in.txt"}));
        EXPECT_EQ(folder.Read("in.html"), row.expected);
        EXPECT_EQ(folder.Read("in.txt"), kSource);
    }
}

struct SavePathRow {
    const char* name;
    std::string source;
    Args args;
    std::string save;
    Names names;  // everything in the folder afterwards
};

TEST(ProgramTest, SavePathIsProposedOrGiven) {
    const std::vector<SavePathRow> rows = {
        {"extension replaced", "notes.txt", {"notes.txt"}, "notes.html", {"notes.html", "notes.txt"}},
        {"cut before the last dot only", "a.tar.gz", {"a.tar.gz"}, "a.tar.html", {"a.tar.gz", "a.tar.html"}},
        {"no dot at all gives .html", "README", {"README"}, ".html", {".html", "README"}},
        {"a dot in a folder name counts", "sub.d/plain", {"sub.d/plain"}, "sub.html",
         {"sub.d", "sub.d/plain", "sub.html"}},
        {"Japanese name", "日本語.txt", {"日本語.txt"}, "日本語.html", {"日本語.html", "日本語.txt"}},
        {"-o PATH", "in.txt", {"-o", "out.htm", "in.txt"}, "out.htm", {"in.txt", "out.htm"}},
        {"-oPATH", "in.txt", {"-oout.htm", "in.txt"}, "out.htm", {"in.txt", "out.htm"}},
        {"--output PATH", "in.txt", {"--output", "out.htm", "in.txt"}, "out.htm", {"in.txt", "out.htm"}},
        {"--output=PATH", "in.txt", {"--output=out.htm", "in.txt"}, "out.htm", {"in.txt", "out.htm"}},
        {"-o in a cluster after -f", "in.txt", {"-fo", "out.htm", "in.txt"}, "out.htm", {"in.txt", "out.htm"}},
        {"-o after the source", "in.txt", {"in.txt", "-o", "out.htm"}, "out.htm", {"in.txt", "out.htm"}},
        {"-- lets a source begin with a dash", "-x.txt", {"--", "-x.txt"}, "-x.html", {"-x.html", "-x.txt"}},
        {"-- then a source named -x", "-x", {"--", "-x"}, ".html", {"-x", ".html"}},
        {"-- then -o is a source too", "-o", {"--", "-o"}, ".html", {"-o", ".html"}},
        {"a lone dash is a source", "-", {"-"}, ".html", {"-", ".html"}},
    };
    for (const SavePathRow& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        folder.Write(row.source, kSource);
        const Outcome outcome = RunProgram(folder.Root(), row.args);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(folder.Names(), row.names);
        EXPECT_EQ(folder.Read(row.save), kDefaultDocument);
    }
}

struct UsageRow {
    const char* name;
    Args args;
    std::string message;  // the first line on standard error, after the program's name
};

TEST(ProgramTest, UsageErrorsConvertNothingAndExitWith2) {
    const std::vector<UsageRow> rows = {
        {"unknown long option", {"--bogus", "in.txt"}, "不明なオプションです: --bogus"},
        {"unknown long option with a value", {"--bogus=1", "in.txt"}, "不明なオプションです: --bogus"},
        {"unknown short option", {"-x", "in.txt"}, "不明なオプションです: -x"},
        {"unknown letter in a cluster", {"-fx", "in.txt"}, "不明なオプションです: -x"},
        {"a source named like an option needs --", {"in.txt", "-x"}, "不明なオプションです: -x"},
        {"long options are not abbreviated", {"--out", "o.html", "in.txt"}, "不明なオプションです: --out"},
        {"-o without its value", {"in.txt", "-o"}, "オプション -o には値が必要です。"},
        {"--output without its value", {"in.txt", "--output"}, "オプション --output には値が必要です。"},
        {"--title without its value", {"in.txt", "--title"}, "オプション --title には値が必要です。"},
        {"--charset without its value", {"in.txt", "--charset"}, "オプション --charset には値が必要です。"},
        {"--css without its value", {"in.txt", "--css"}, "オプション --css には値が必要です。"},
        {"a value given to a switch", {"--force=yes", "in.txt"}, "オプション --force は値を取りません。"},
        {"-o with two sources", {"-o", "out.html", "in.txt", "in2.txt"},
         "-o, --output は SOURCE が一つのときだけ使えます。"},
        {"no source", {}, "SOURCE がありません。"},
        {"options but no source", {"--no-p", "-f"}, "SOURCE がありません。"},
        {"-- and nothing after it", {"--"}, "SOURCE がありません。"},
        {"unknown charset after a good source", {"in.txt", "in2.txt", "--charset", "utf-8"},
         "不明な文字コードです: utf-8 (iso-2022-jp、shift_jis、euc-jp、none のどれか)"},
        {"empty charset", {"--charset=", "in.txt"},
         "不明な文字コードです:  (iso-2022-jp、shift_jis、euc-jp、none のどれか)"},
        {"an error before --help wins", {"--bogus", "--help"}, "不明なオプションです: --bogus"},
    };
    for (const UsageRow& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        folder.Write("in.txt", kSource);
        folder.Write("in2.txt", kSource);
        const Outcome outcome = RunProgram(folder.Root(), row.args);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, kProgram + row.message + "\n" + kHelpHint);
        EXPECT_EQ(folder.Names(), (Names{"in.txt", "in2.txt"}));
    }
}

TEST(ProgramTest, VersionIsPrintedAndNothingConverted) {
    const std::vector<Args> rows = {{"--version"}, {"in.txt", "--version"}, {"--version", "--bogus"}};
    for (const Args& args : rows) {
        SCOPED_TRACE(::testing::PrintToString(args));
        TempFolder folder;
        folder.Write("in.txt", kSource);
        const Outcome outcome = RunProgram(folder.Root(), args);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, "kovrin-convert 1.0\n");
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(folder.Names(), (Names{"in.txt"}));
    }
}

TEST(ProgramTest, HelpIsJapaneseAndNamesEveryOption) {
    const std::vector<Args> rows = {{"--help"}, {"-h"}, {"in.txt", "-fh"}, {"--help", "--bogus"}};
    for (const Args& args : rows) {
        SCOPED_TRACE(::testing::PrintToString(args));
        TempFolder folder;
        folder.Write("in.txt", kSource);
        const Outcome outcome = RunProgram(folder.Root(), args);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(folder.Names(), (Names{"in.txt"}));
        EXPECT_EQ(outcome.out.rfind("使い方: kovrin-convert [OPTIONS] SOURCE...\n", 0), 0u) << outcome.out;
        for (const char* option : {"-o, --output PATH", "--no-frame", "--title TEXT", "--charset NAME",
                                   "--css HREF", "--no-p", "--no-br", "-f, --force", "-h, --help",
                                   "--version", "iso-2022-jp", "shift_jis", "euc-jp", "none"}) {
            EXPECT_NE(outcome.out.find(option), std::string::npos) << option;
        }
    }
}

struct ExistingRow {
    const char* name;
    Args args;
    std::optional<std::string> input;  // standard input: a pipe with these bytes, or /dev/null
    int status;
    bool replaced;
    std::string err;
};

TEST(ProgramTest, ExistingSaveFileIsReplacedOnlyWithForce) {
    // Longer than the new content, so a replacement that leaves old bytes behind shows.
    const std::string old(1000, 'x');
    const std::vector<ExistingRow> rows = {
        {"kept when standard input is /dev/null", {"in.txt"}, std::nullopt, 1, false,
         kProgram + "in.html" + kExists},
        {"kept when a pipe says yes", {"in.txt"}, "y\n", 1, false, kProgram + "in.html" + kExists},
        {"kept when -o names it", {"-o", "in.html", "in.txt"}, std::nullopt, 1, false,
         kProgram + "in.html" + kExists},
        {"-f replaces it", {"-f", "in.txt"}, std::nullopt, 0, true, ""},
        {"--force replaces it", {"in.txt", "--force"}, "n\n", 0, true, ""},
    };
    for (const ExistingRow& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        folder.Write("in.txt", kSource);
        folder.Write("in.html", old);
        const Outcome outcome = RunProgram(folder.Root(), row.args, row.input);
        EXPECT_EQ(outcome.status, row.status);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, row.err);
        EXPECT_EQ(folder.Read("in.html"), row.replaced ? kDefaultDocument : old);
        EXPECT_EQ(folder.Names(), (Names{"in.html", "in.txt"}));
    }
}

struct SeveralRow {
    const char* name;
    Args args;
};

TEST(ProgramTest, EverySourceIsTriedWhenOneIsMissing) {
    const std::vector<SeveralRow> rows = {
        {"missing first", {"missing.txt", "a.txt", "b.txt"}},
        {"missing in the middle", {"a.txt", "missing.txt", "b.txt"}},
        {"missing last", {"a.txt", "b.txt", "missing.txt"}},
    };
    for (const SeveralRow& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        folder.Write("a.txt", kSource);
        folder.Write("b.txt", "Other\r\n\r\n");
        const Outcome outcome = RunProgram(folder.Root(), row.args);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, kProgram + "missing.txt" + kMissing);
        EXPECT_EQ(folder.Names(), (Names{"a.html", "a.txt", "b.html", "b.txt"}));
        EXPECT_EQ(folder.Read("a.html"), kDefaultDocument);
        EXPECT_EQ(folder.Read("b.html"), kDefaultHead + "<p>\r\nOther\r\n</p>\r\n" + kTail);
    }
}

TEST(ProgramTest, SeveralSourcesShareTheOptions) {
    TempFolder folder;
    folder.Write("a.txt", kSource);
    folder.Write("b.txt", "B1\r\nB2");
    const Outcome outcome = RunProgram(folder.Root(), {"a.txt", "--no-frame", "b.txt", "--no-p"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(folder.Read("a.html"), kMarkedBr);
    EXPECT_EQ(folder.Read("b.html"), "B1<br>\r\nB2");
}

struct FailureRow {
    const char* name;
    Args args;
    std::string err;
};

TEST(ProgramTest, SourcesThatCannotBeConvertedExitWith1) {
    const std::vector<FailureRow> rows = {
        {"source missing", {"none.txt"}, kProgram + "none.txt" + kMissing},
        {"source missing with an existing save file", {"-o", "in.txt", "none.txt"},
         kProgram + "none.txt" + kMissing},
        {"source is a folder", {"folder.d"}, kProgram + "folder.d" + kMissing},
        {"empty source argument", {""}, kProgram + kMissing},
        {"Japanese name of a missing source", {"無い.txt"}, kProgram + "無い.txt" + kMissing},
        {"source as its own save path, kept without -f", {"-o", "in.txt", "in.txt"},
         kProgram + "in.txt" + kExists},
        {"source as its own save path with -f", {"-f", "-o", "in.txt", "in.txt"},
         kProgram + "in.txt" + kFileError},
        {"source as its own save path by another name", {"-f", "-o", "./in.txt", "in.txt"},
         kProgram + "in.txt" + kFileError},
        {"a .html source is its own proposed save path", {"-f", "page.html"},
         kProgram + "page.html" + kFileError},
        {"save path in a missing folder", {"-o", "nowhere/out.html", "in.txt"},
         kProgram + "in.txt" + kFileError},
        {"save path is a folder", {"-o", "folder.d", "in.txt"}, kProgram + "in.txt" + kFileError},
    };
    for (const FailureRow& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        folder.Write("in.txt", kSource);
        folder.Write("page.html", kSource);
        std::filesystem::create_directory(folder.Root() / "folder.d");
        const Outcome outcome = RunProgram(folder.Root(), row.args);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, row.err);
        EXPECT_EQ(folder.Names(), (Names{"folder.d", "in.txt", "page.html"}));
        EXPECT_EQ(folder.Read("in.txt"), kSource);
        EXPECT_EQ(folder.Read("page.html"), kSource);
    }
}

}  // namespace
}  // namespace kovrin::cli::test
