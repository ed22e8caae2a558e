// kovrin-convert end to end: the built program runs as a child process in a temporary folder,
// with standard input that is not a terminal.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Unicode.h"
#include "tests/cli/CliHarness.h"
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
using Args = std::vector<std::string>;

// Two paragraphs, the first with a line break inside.
const std::string kSource = "One\r\nTwo\r\n\r\nThree";
// With both marks on, One gets a br because another line of its paragraph follows, and Two gets
// none because the empty line after it ends the paragraph. Three has no line end in kSource, so
// its closing p tag stands on the same line.
const std::string kMarkedPBr = "<p>\r\nOne<br>\r\nTwo\r\n</p>\r\n<p>\r\nThree</p>\r\n";
const std::string kMarkedP = "<p>\r\nOne\r\nTwo\r\n</p>\r\n<p>\r\nThree</p>\r\n";
// Without paragraphs the empty line leaves no trace: Two counts as followed by Three and gets a br
// as well. Three, the last line, gets none, and no line end is added.
const std::string kMarkedBr = "One<br>\r\nTwo<br>\r\nThree";
// Even with no marks this is not a copy of kSource: the empty line between Two and Three is
// dropped.
const std::string kUnmarked = "One\r\nTwo\r\nThree";

// The head of a source of ASCII alone, as the program writes it by default: the encoding found,
// utf-8 where the bytes can't tell.
const std::string& kDefaultHead = testing::kCommandLineHead;
// A head is built as kHeadOpen, then title, meta and link in that order, each left out when it
// does not apply, then kHeadClose.
const std::string kHeadOpen = "<html>\r\n<head>\r\n";
const std::string kHeadClose = "</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n";
const std::string& kTail = testing::kTail;
// Strings at this level are initialised in the order they stand, so this must stay below
// kMarkedPBr. Rows that vary only a path or a stream compare with this one document.
const std::string kDefaultDocument = kDefaultHead + kMarkedPBr + kTail;

std::string Meta(const std::string& charset) {
    return "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset + "\">\r\n";
}

// The href is put in unchanged, so a row must pass it already escaped and already in the output's
// encoding, as the rows with markup characters and half-width katakana do.
std::string Link(const std::string& href) {
    return "<link rel=\"STYLESHEET\" href=\"" + href + "\" type=\"text/css\">\r\n";
}

// An expected line about a path is put together from kProgram, the path as the command line
// spelled it, and one of the endings below: for missing.txt, kProgram + "missing.txt" + kMissing.
// kCannotCreate carries no line feed because the cause still follows it.
const std::string kProgram = "kovrin-convert: ";
const std::string kMissing = ": このファイルはありません。処理を中止します。\n";
const std::string kExists = ": このファイルは存在します。上書きしてもよいですか？\n";
const std::string kFolder = ": これはファイルではなくフォルダーです。処理を中止します。\n";
const std::string kCannotCreate = ": 保存ファイルを作れません: ";
// The second and last line after a usage error (status 2); failures of single sources (status 1)
// come without it.
const std::string kHelpHint = "詳しくは「kovrin-convert --help」を見てください。\n";

// Ties the default head used here to the shared one: only the charset name may differ. iso-2022-jp
// is 11 characters, hence the 11 in replace, and utf-8 is 5, so the result has 126 - 6 = 120
// bytes. By the helpers above, 126 is 16 for kHeadOpen, 75 for Meta("iso-2022-jp") and 35 for
// kHeadClose. Were the name absent, find would give npos and replace would throw.
TEST(ProgramTest, DefaultHeadIsTheWindowsOpeningHeadDeclaringUtf8) {
    EXPECT_EQ(testing::kDefaultHead.size(), 126u);
    std::string windows = testing::kDefaultHead;
    windows.replace(windows.find("iso-2022-jp"), 11, "utf-8");
    EXPECT_EQ(kDefaultHead, windows);
}

// Options against the bytes of the save file; the source is in.txt.
struct MarkupRow {
    // Becomes part of the test's name, so it must be unique in its suite and made of characters
    // GoogleTest accepts there: letters, digits and underscores.
    std::string name;
    Args args;
    std::string expected;
};

class MarkupTest : public ::testing::TestWithParam<MarkupRow> {};

// Each row converts the same kSource in a fresh folder, with standard input at /dev/null or NUL
// because no input is passed. Success is silent: both streams must be empty. The listing shows
// that in.html is the one file added, and the last check that the source was left as it was.
TEST_P(MarkupTest, SaveFileHoldsTheEnginesBytes) {
    const MarkupRow& row = GetParam();
    TempFolder folder;
    folder.Write("in.txt", kSource);
    const Outcome outcome = RunProgram(folder.Path(), row.args);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(folder.Listing(), "in.html in.txt");
    EXPECT_EQ(ReadBytes(folder / "in.html"), row.expected);
    EXPECT_EQ(ReadBytes(folder / "in.txt"), kSource);
}

// A --charset given after --title still decides the title's bytes, and of several the last counts,
// auto included. The first character of the Japanese title comes out as 93 FA for shift_jis, as C6
// FC for euc-jp, and between escape sequences for iso-2022-jp; with none there is no meta element
// and code page 932 is used. Spaces around a title are kept, and --no-frame drops title, meta and
// link without an error.
INSTANTIATE_TEST_SUITE_P(
    Options, MarkupTest,
    ::testing::Values(
        MarkupRow{"DefaultsFrameFoundEncodingPAndBr", {"in.txt"}, kDefaultDocument},
        MarkupRow{"CharsetAutoNamed", {"--charset", "auto", "in.txt"}, kDefaultDocument},
        MarkupRow{"CharsetAutoAfterAnother",
                  {"--charset", "euc-jp", "--charset", "AUTO", "in.txt"},
                  kDefaultDocument},
        MarkupRow{"CharsetUtf8", {"--charset", "UTF-8", "in.txt"}, kDefaultDocument},
        MarkupRow{"NoFrame", {"--no-frame", "in.txt"}, kMarkedPBr},
        MarkupRow{"NoFrameNoBr", {"--no-frame", "--no-br", "in.txt"}, kMarkedP},
        MarkupRow{"NoFrameNoP", {"--no-frame", "--no-p", "in.txt"}, kMarkedBr},
        MarkupRow{"NoFrameNoPNoBr", {"--no-frame", "--no-p", "--no-br", "in.txt"}, kUnmarked},
        MarkupRow{"OptionsAfterTheSource", {"in.txt", "--no-br", "--no-frame"}, kMarkedP},
        MarkupRow{
            "FrameAroundUnmarkedText", {"--no-p", "--no-br", "in.txt"}, kDefaultHead + kUnmarked + kTail},
        MarkupRow{"CharsetShiftJis",
                  {"--charset", "shift_jis", "in.txt"},
                  kHeadOpen + Meta("shift_jis") + kHeadClose + kMarkedPBr + kTail},
        MarkupRow{"CharsetEucJp",
                  {"--charset", "euc-jp", "in.txt"},
                  kHeadOpen + Meta("euc-jp") + kHeadClose + kMarkedPBr + kTail},
        MarkupRow{"CharsetIso2022jpNamed",
                  {"--charset", "iso-2022-jp", "in.txt"},
                  kHeadOpen + Meta("iso-2022-jp") + kHeadClose + kMarkedPBr + kTail},
        MarkupRow{"CharsetNoneGivesNoMetaElement",
                  {"--charset", "none", "in.txt"},
                  kHeadOpen + kHeadClose + kMarkedPBr + kTail},
        MarkupRow{"CharsetNamesIgnoreAsciiCase",
                  {"--charset", "Shift_JIS", "in.txt"},
                  kHeadOpen + Meta("shift_jis") + kHeadClose + kMarkedPBr + kTail},
        MarkupRow{"LastCharsetWinsOverNone",
                  {"--charset", "none", "--charset", "euc-jp", "in.txt"},
                  kHeadOpen + Meta("euc-jp") + kHeadClose + kMarkedPBr + kTail},
        MarkupRow{"TitleShiftJisAndStyleSheetAsInTheEnginesExample",
                  {"--title", "Notes", "--charset", "shift_jis", "--css", "main.css", "in.txt"},
                  kHeadOpen + "<title>Notes</title>\r\n" + Meta("shift_jis") + Link("main.css") + kHeadClose +
                      kMarkedPBr + kTail},
        MarkupRow{"ValuesAfterEquals",
                  {"--title=Notes", "--charset=euc-jp", "--css=main.css", "in.txt"},
                  kHeadOpen + "<title>Notes</title>\r\n" + Meta("euc-jp") + Link("main.css") + kHeadClose +
                      kMarkedPBr + kTail},
        MarkupRow{
            "EmptyTitleAndHrefGiveNoElements", {"--title", "", "--css", "", "in.txt"}, kDefaultDocument},
        MarkupRow{"EmptyValuesAfterEquals", {"--title=", "--css=", "in.txt"}, kDefaultDocument},
        MarkupRow{"TitleAndHrefHaveTheirMarkupCharactersEscaped",
                  {"--title", " a<b&\"c> ", "--css", "x\"><script>.css", "--charset", "none", "in.txt"},
                  kHeadOpen + "<title> a&lt;b&amp;&quot;c&gt; </title>\r\n" +
                      Link("x&quot;&gt;&lt;script&gt;.css") + kHeadClose + kMarkedPBr + kTail},
        MarkupRow{"TitleThatLooksLikeAnOptionIsAValue",
                  {"--title", "-x", "in.txt"},
                  kHeadOpen + "<title>-x</title>\r\n" + Meta("utf-8") + kHeadClose + kMarkedPBr + kTail},
        MarkupRow{"NoFrameDropsTitleMetaAndLink",
                  {"--no-frame", "--title", "Notes", "--css", "main.css", "in.txt"},
                  kMarkedPBr},
        MarkupRow{"JapaneseTitleAndHrefBecomeCodePage932",
                  {"--title", "日本語テキスト", "--css", "ﾃｷｽﾄ.css", "--charset", "none", "in.txt"},
                  kHeadOpen + "<title>\x93\xFA\x96\x7B\x8C\xEA\x83\x65\x83\x4C\x83\x58\x83\x67</title>\r\n" +
                      Link("\xC3\xB7\xBD\xC4.css") + kHeadClose + kMarkedPBr + kTail},
        // The title and href are written in the encoding the meta element declares.
        MarkupRow{"JapaneseTitleInTheDeclaredEucJp",
                  {"--title", "日本語", "--css", "ﾃ.css", "--charset", "euc-jp", "in.txt"},
                  kHeadOpen + "<title>\xC6\xFC\xCB\xDC\xB8\xEC</title>\r\n" + Meta("euc-jp") +
                      Link("\x8E\xC3.css") + kHeadClose + kMarkedPBr + kTail},
        MarkupRow{"JapaneseTitleInTheNamedIso2022jp",
                  {"--title", "日本語", "--charset", "iso-2022-jp", "in.txt"},
                  kHeadOpen + "<title>\x1B$BF|K\\8l\x1B(B</title>\r\n" + Meta("iso-2022-jp") + kHeadClose +
                      kMarkedPBr + kTail},
        MarkupRow{"JapaneseTitleInTheUtf8FoundForAscii",
                  {"--title", "日本語", "in.txt"},
                  kHeadOpen + "<title>日本語</title>\r\n" + Meta("utf-8") + kHeadClose + kMarkedPBr + kTail},
        MarkupRow{"CharsetGivenAfterTheTitleStillDecidesIt",
                  {"--title", "日本語", "in.txt", "--charset", "shift_jis"},
                  kHeadOpen + "<title>\x93\xFA\x96\x7B\x8C\xEA</title>\r\n" + Meta("shift_jis") + kHeadClose +
                      kMarkedPBr + kTail}),
    RowName{});

// Where the save file goes: the proposed save path or the one given.
struct SavePathRow {
    std::string name;
    std::string source;
    Args args;
    std::string save;
    // Top-level names in sorted order, joined by spaces. A folder appears by its own name alone:
    // for 資料.2024/メモ the listing is just 資料.2024, though the source and the save file both lie
    // inside it.
    std::string listing;  // the folder afterwards
};

class SavePathTest : public ::testing::TestWithParam<SavePathRow> {};

TEST_P(SavePathTest, SaveFileIsWrittenThere) {
    const SavePathRow& row = GetParam();
    TempFolder folder;
    // For a plain name the parent is the temporary folder itself, which exists, so nothing is
    // made; for 資料.2024/メモ it makes 資料.2024. The names are converted from UTF-8 explicitly because
    // Windows reads a path built from a narrow string in the system's code page.
    std::filesystem::create_directories((folder / text::PathFromUtf8OrReplace(row.source)).parent_path());
    folder.Write(text::PathFromUtf8OrReplace(row.source), kSource);
    const Outcome outcome = RunProgram(folder.Path(), row.args);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(folder.Listing(), row.listing);
    EXPECT_EQ(ReadBytes(folder / text::PathFromUtf8OrReplace(row.save)), kDefaultDocument);
}

// The proposed name cuts the file name at its last dot and appends .html, so a.tar.gz gives
// a.tar.html. A dot at the very start is no extension: .bashrc gives .bashrc.html. A value may be
// joined to its short option (-oout.htm) or follow a cluster whose last letter takes it (-fo
// out.htm). After -- an argument is a source, even one spelled -o.
INSTANTIATE_TEST_SUITE_P(
    Paths, SavePathTest,
    ::testing::Values(
        SavePathRow{"ExtensionReplaced", "notes.txt", {"notes.txt"}, "notes.html", "notes.html notes.txt"},
        SavePathRow{"CutBeforeTheLastDotOnly", "a.tar.gz", {"a.tar.gz"}, "a.tar.html", "a.tar.gz a.tar.html"},
        SavePathRow{"NoDotInTheNameGetsDotHtml", "README", {"README"}, "README.html", "README README.html"},
        SavePathRow{
            "LeadingDotIsNoExtension", ".bashrc", {".bashrc"}, ".bashrc.html", ".bashrc .bashrc.html"},
        // The save file stays in the source's folder, whatever dots the folders' names hold.
        SavePathRow{"DotInAFolderNameIsKept",
                    "資料.2024/メモ",
                    {"資料.2024/メモ"},
                    "資料.2024/メモ.html",
                    "資料.2024"},
        SavePathRow{"JapaneseName", "日本語.txt", {"日本語.txt"}, "日本語.html", "日本語.html 日本語.txt"},
        SavePathRow{"ShortOutputOption", "in.txt", {"-o", "out.htm", "in.txt"}, "out.htm", "in.txt out.htm"},
        SavePathRow{
            "ShortOutputOptionJoined", "in.txt", {"-oout.htm", "in.txt"}, "out.htm", "in.txt out.htm"},
        SavePathRow{
            "LongOutputOption", "in.txt", {"--output", "out.htm", "in.txt"}, "out.htm", "in.txt out.htm"},
        SavePathRow{"LongOutputOptionWithEquals",
                    "in.txt",
                    {"--output=out.htm", "in.txt"},
                    "out.htm",
                    "in.txt out.htm"},
        SavePathRow{"OutputInAClusterAfterForce",
                    "in.txt",
                    {"-fo", "out.htm", "in.txt"},
                    "out.htm",
                    "in.txt out.htm"},
        SavePathRow{
            "OutputAfterTheSource", "in.txt", {"in.txt", "-o", "out.htm"}, "out.htm", "in.txt out.htm"},
        SavePathRow{
            "DoubleDashLetsASourceBeginWithADash", "-x.txt", {"--", "-x.txt"}, "-x.html", "-x.html -x.txt"},
        SavePathRow{"DoubleDashThenASourceNamedDashX", "-x", {"--", "-x"}, "-x.html", "-x -x.html"},
        SavePathRow{"DoubleDashThenDashOIsASourceToo", "-o", {"--", "-o"}, "-o.html", "-o -o.html"},
        // A lone "-" is standard input; a file of that name is reached by a path.
        SavePathRow{"FileNamedDashIsReachedByAPath", "-", {"./-"}, "-.html", "- -.html"}),
    RowName{});

// Usage errors: status 2, the reason on standard error, and nothing converted.
struct UsageRow {
    std::string name;
    Args args;
    std::string message;  // the first line on standard error, after the program's name
};

class UsageErrorTest : public ::testing::TestWithParam<UsageRow> {};

// Both files exist and can be converted, so a row fails for its arguments alone. The listing
// checks that the arguments are judged as a whole before a source is touched: in the row with utf8
// two good sources stand before the bad option, and still no html file appears. Standard error
// must hold exactly two lines, the reason and kHelpHint.
TEST_P(UsageErrorTest, NothingIsConvertedAndStatusIs2) {
    const UsageRow& row = GetParam();
    TempFolder folder;
    folder.Write("in.txt", kSource);
    folder.Write("in2.txt", kSource);
    const Outcome outcome = RunProgram(folder.Path(), row.args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, kProgram + row.message + "\n" + kHelpHint);
    EXPECT_EQ(folder.Listing(), "in.txt in2.txt");
}

// The message names the part at fault, not the whole argument: --bogus=1 is reported as --bogus,
// and -fx as -x. Arguments are judged from left to right, so an unknown option before --help is an
// error, while one after it goes unnoticed (see HelpTest). The empty charset leaves two spaces in
// its message, where the name would stand between them.
INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageErrorTest,
    ::testing::Values(
        UsageRow{"UnknownLongOption", {"--bogus", "in.txt"}, "不明なオプションです: --bogus"},
        UsageRow{"UnknownLongOptionWithAValue", {"--bogus=1", "in.txt"}, "不明なオプションです: --bogus"},
        UsageRow{"UnknownShortOption", {"-x", "in.txt"}, "不明なオプションです: -x"},
        UsageRow{"UnknownLetterInACluster", {"-fx", "in.txt"}, "不明なオプションです: -x"},
        UsageRow{"SourceNamedLikeAnOptionNeedsDoubleDash", {"in.txt", "-x"}, "不明なオプションです: -x"},
        UsageRow{
            "LongOptionsAreNotAbbreviated", {"--out", "o.html", "in.txt"}, "不明なオプションです: --out"},
        UsageRow{"ShortOutputWithoutItsValue", {"in.txt", "-o"}, "オプション -o には値が必要です。"},
        UsageRow{
            "LongOutputWithoutItsValue", {"in.txt", "--output"}, "オプション --output には値が必要です。"},
        UsageRow{"TitleWithoutItsValue", {"in.txt", "--title"}, "オプション --title には値が必要です。"},
        UsageRow{
            "CharsetWithoutItsValue", {"in.txt", "--charset"}, "オプション --charset には値が必要です。"},
        UsageRow{"CssWithoutItsValue", {"in.txt", "--css"}, "オプション --css には値が必要です。"},
        UsageRow{"ValueGivenToASwitch", {"--force=yes", "in.txt"}, "オプション --force は値を取りません。"},
        UsageRow{"OutputWithTwoSources",
                 {"-o", "out.html", "in.txt", "in2.txt"},
                 "-o, --output は SOURCE が一つのときだけ使えます。"},
        UsageRow{"NoSource", {}, "SOURCE がありません。"},
        UsageRow{"OptionsButNoSource", {"--no-p", "-f"}, "SOURCE がありません。"},
        UsageRow{"DoubleDashAndNothingAfterIt", {"--"}, "SOURCE がありません。"},
        UsageRow{"UnknownCharsetAfterGoodSources",
                 {"in.txt", "in2.txt", "--charset", "utf8"},
                 "不明な文字コードです: utf8 (auto、utf-8、shift_jis、euc-jp、iso-2022-jp、none のどれか)"},
        UsageRow{"EmptyCharset",
                 {"--charset=", "in.txt"},
                 "不明な文字コードです:  (auto、utf-8、shift_jis、euc-jp、iso-2022-jp、none のどれか)"},
        UsageRow{"ErrorBeforeHelpWins", {"--bogus", "--help"}, "不明なオプションです: --bogus"}),
    RowName{});

// --help and --version print on standard output, exit with 0 and convert nothing.
struct InfoRow {
    std::string name;
    Args args;
};

class VersionTest : public ::testing::TestWithParam<InfoRow> {};

// in.txt is there for the row that names it as a source: --version wins over converting it. It
// also ends the reading of the arguments, so --bogus after it is not reported.
TEST_P(VersionTest, VersionIsPrinted) {
    TempFolder folder;
    folder.Write("in.txt", kSource);
    const Outcome outcome = RunProgram(folder.Path(), GetParam().args);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "kovrin-convert 1.0\n");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(folder.Listing(), "in.txt");
}

INSTANTIATE_TEST_SUITE_P(Arguments, VersionTest,
                         ::testing::Values(InfoRow{"Alone", {"--version"}},
                                           InfoRow{"WithASource", {"in.txt", "--version"}},
                                           InfoRow{"BeforeAnUnknownOption", {"--version", "--bogus"}}),
                         RowName{});

class HelpTest : public ::testing::TestWithParam<InfoRow> {};

TEST_P(HelpTest, HelpIsJapaneseAndNamesEveryOption) {
    TempFolder folder;
    folder.Write("in.txt", kSource);
    const Outcome outcome = RunProgram(folder.Path(), GetParam().args);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(folder.Listing(), "in.txt");
    // rfind with position 0 can match only at the start, so a result of 0 means the help begins
    // with this line.
    EXPECT_EQ(outcome.out.rfind("使い方: kovrin-convert [OPTIONS] SOURCE...\n", 0), 0u) << outcome.out;
    // Each string may stand anywhere in the help. The option entries include the name of the
    // value, so renaming PATH, TEXT, NAME or HREF there needs a change here too.
    for (const char* option : {"-o, --output PATH", "--no-frame", "--title TEXT", "--charset NAME",
                               "--css HREF", "--no-p", "--no-br", "-f, --force", "-h, --help", "--version",
                               "auto", "utf-8", "iso-2022-jp", "shift_jis", "euc-jp", "none"}) {
        EXPECT_NE(outcome.out.find(option), std::string::npos) << option;
    }
}

INSTANTIATE_TEST_SUITE_P(Arguments, HelpTest,
                         ::testing::Values(InfoRow{"Long", {"--help"}}, InfoRow{"Short", {"-h"}},
                                           InfoRow{"InAClusterAfterASource", {"in.txt", "-fh"}},
                                           InfoRow{"BeforeAnUnknownOption", {"--help", "--bogus"}}),
                         RowName{});

// An existing save file is replaced only with -f: standard input here is never a terminal.
struct ExistingRow {
    std::string name;
    Args args;
    std::optional<std::string> input;  // a pipe holding these bytes, or /dev/null
    int status;
    // Chooses which content in.html must have afterwards: the new document, or the 1000 old bytes
    // untouched.
    bool replaced;
    std::string err;
};

class ExistingSaveFileTest : public ::testing::TestWithParam<ExistingRow> {};

TEST_P(ExistingSaveFileTest, ReplacedOnlyWithForce) {
    const ExistingRow& row = GetParam();
    // Longer than the new content, so a replacement that leaves old bytes behind shows.
    const std::string old(1000, 'x');
    TempFolder folder;
    folder.Write("in.txt", kSource);
    folder.Write("in.html", old);
    const Outcome outcome = RunProgram(folder.Path(), row.args, row.input);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, row.err);
    EXPECT_EQ(ReadBytes(folder / "in.html"), row.replaced ? kDefaultDocument : old);
    EXPECT_EQ(folder.Listing(), "in.html in.txt");
}

// A y in the pipe is no consent, and an n is no veto once the force option is given: a pipe's
// answer is not taken either way. Naming the save file with -o is no consent either. A file that
// is kept makes the run end with status 1; a replacement is silent.
INSTANTIATE_TEST_SUITE_P(
    Overwrite, ExistingSaveFileTest,
    ::testing::Values(
        ExistingRow{"KeptWhenStandardInputIsDevNull",
                    {"in.txt"},
                    std::nullopt,
                    1,
                    false,
                    kProgram + "in.html" + kExists},
        ExistingRow{"KeptEvenWhenAPipeSaysYes", {"in.txt"}, "y\n", 1, false, kProgram + "in.html" + kExists},
        ExistingRow{"KeptWhenOutputNamesIt",
                    {"-o", "in.html", "in.txt"},
                    std::nullopt,
                    1,
                    false,
                    kProgram + "in.html" + kExists},
        ExistingRow{"ShortForceReplacesIt", {"-f", "in.txt"}, std::nullopt, 0, true, ""},
        ExistingRow{"LongForceReplacesItWhateverThePipeSays", {"in.txt", "--force"}, "n\n", 0, true, ""}),
    RowName{});

// Several sources in one call: a missing one is reported and the others are still converted.
struct SeveralRow {
    std::string name;
    Args args;
};

class MissingSourceTest : public ::testing::TestWithParam<SeveralRow> {};

// One failed source is enough for status 1, though two were converted. The empty line at the end
// of b.txt closes the paragraph of Other and opens no new one, so its page has a single p element.
// Other keeps its line end before the closing tag, unlike Three in a.txt, which has none.
TEST_P(MissingSourceTest, OthersAreStillConverted) {
    TempFolder folder;
    folder.Write("a.txt", kSource);
    folder.Write("b.txt", "Other\r\n\r\n");
    const Outcome outcome = RunProgram(folder.Path(), GetParam().args);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, kProgram + "missing.txt" + kMissing);
    EXPECT_EQ(folder.Listing(), "a.html a.txt b.html b.txt");
    EXPECT_EQ(ReadBytes(folder / "a.html"), kDefaultDocument);
    EXPECT_EQ(ReadBytes(folder / "b.html"), kDefaultHead + "<p>\r\nOther\r\n</p>\r\n" + kTail);
}

// The missing source takes each position in turn: were the status that of the last source alone,
// the first two rows would end with 0.
INSTANTIATE_TEST_SUITE_P(Sources, MissingSourceTest,
                         ::testing::Values(SeveralRow{"First", {"missing.txt", "a.txt", "b.txt"}},
                                           SeveralRow{"InTheMiddle", {"a.txt", "missing.txt", "b.txt"}},
                                           SeveralRow{"Last", {"a.txt", "b.txt", "missing.txt"}}),
                         RowName{});

// Options hold for the whole call, not just for the sources after them. --no-p stands last and
// still applies to a.txt, whose page is kMarkedBr, without p elements; --no-frame, between the two
// sources, takes the head from both.
TEST(ProgramTest, SeveralSourcesShareTheOptions) {
    TempFolder folder;
    folder.Write("a.txt", kSource);
    folder.Write("b.txt", "B1\r\nB2");
    const Outcome outcome = RunProgram(folder.Path(), {"a.txt", "--no-frame", "b.txt", "--no-p"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(ReadBytes(folder / "a.html"), kMarkedBr);
    EXPECT_EQ(ReadBytes(folder / "b.html"), "B1<br>\r\nB2");
}

// Sources that are not converted: status 1, one line naming the path, and no file touched.
struct FailureRow {
    std::string name;
    Args args;
    std::string err;
};

class NotConvertedTest : public ::testing::TestWithParam<FailureRow> {};

// page.html is there as a source whose proposed save path is its own name, and folder.d to be
// named where a file is wanted. Contents are compared as well as names because several rows aim
// the save file at the source with -f, where opening it for writing too early would empty it.
TEST_P(NotConvertedTest, StatusIs1AndNothingChanges) {
    const FailureRow& row = GetParam();
    TempFolder folder;
    folder.Write("in.txt", kSource);
    folder.Write("page.html", kSource);
    std::filesystem::create_directory(folder / "folder.d");
    const Outcome outcome = RunProgram(folder.Path(), row.args);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, row.err);
    EXPECT_EQ(folder.Listing(), "folder.d in.txt page.html");
    EXPECT_EQ(ReadBytes(folder / "in.txt"), kSource);
    EXPECT_EQ(ReadBytes(folder / "page.html"), kSource);
}

// The rows also fix which error comes first. A missing source is reported before an existing save
// file raises its question. Without -f, a save path equal to the source gives that question; with
// -f it gives the same-file error, also for ./in.txt, which the message spells as typed. The empty
// argument leaves nothing between the two colons. A folder as save path is refused with no
// question about overwriting.
INSTANTIATE_TEST_SUITE_P(
    Sources, NotConvertedTest,
    ::testing::Values(
        FailureRow{"SourceMissing", {"none.txt"}, kProgram + "none.txt" + kMissing},
        FailureRow{"SourceMissingNoQuestionForAnExistingSaveFile",
                   {"-o", "in.txt", "none.txt"},
                   kProgram + "none.txt" + kMissing},
        FailureRow{"SourceIsAFolder", {"folder.d"}, kProgram + "folder.d" + kFolder},
        FailureRow{"EmptySourceArgument", {""}, kProgram + kMissing},
        FailureRow{"JapaneseNameOfAMissingSource", {"無い.txt"}, kProgram + "無い.txt" + kMissing},
        FailureRow{"SourceAsItsOwnSavePathKeptWithoutForce",
                   {"-o", "in.txt", "in.txt"},
                   kProgram + "in.txt" + kExists},
        // A file error names the file at fault, the step and the cause.
        FailureRow{"SourceAsItsOwnSavePathWithForce",
                   {"-f", "-o", "in.txt", "in.txt"},
                   kProgram + "in.txt" + kCannotCreate + "元のファイルと同じファイルです。\n"},
        FailureRow{"SourceAsItsOwnSavePathByAnotherName",
                   {"-f", "-o", "./in.txt", "in.txt"},
                   kProgram + "./in.txt" + kCannotCreate + "元のファイルと同じファイルです。\n"},
        FailureRow{"HtmlSourceIsItsOwnProposedSavePath",
                   {"-f", "page.html"},
                   kProgram + "page.html" + kCannotCreate + "元のファイルと同じファイルです。\n"},
        FailureRow{
            "SavePathInAMissingFolder",
            {"-o", "nowhere/out.html", "in.txt"},
            kProgram + "nowhere/out.html" + kCannotCreate + "ファイルまたはフォルダーがありません。\n"},
        FailureRow{"SavePathIsAFolder",
                   {"-o", "folder.d", "in.txt"},
                   kProgram + "folder.d" + kCannotCreate + "フォルダーです。\n"}),
    RowName{});

// Standard input and output: "-" as SOURCE, "-o -".
struct StreamRow {
    std::string name;
    Args args;
    // No value gives /dev/null or NUL; an empty string gives a pipe that ends at once.
    std::optional<std::string> input;
    std::string out;      // what the program writes to standard output
    std::string listing;  // the folder afterwards
};

class StandardStreamsTest : public ::testing::TestWithParam<StreamRow> {};

TEST_P(StandardStreamsTest, ConvertAsFilesDo) {
    const StreamRow& row = GetParam();
    TempFolder folder;
    folder.Write("in.txt", kSource);
    const Outcome outcome = RunProgram(folder.Path(), row.args, row.input);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, row.out);
    EXPECT_EQ(folder.Listing(), row.listing);
    // out.html is compared only where the listing names it; in the other rows the page from
    // standard input or in.txt is checked through outcome.out.
    if (row.listing.find("out.html") != std::string::npos) {
        EXPECT_EQ(ReadBytes(folder / "out.html"), kDefaultDocument);
    }
}

// Without -o, a source given as - goes to standard output while a file beside it still gets its
// own save file: in the row with in.txt and -, in.html appears and standard output holds only the
// page of x and y. An empty input is no error; head and tail are written with nothing between
// them. --no-sync gives the same bytes as a run without it.
INSTANTIATE_TEST_SUITE_P(
    Streams, StandardStreamsTest,
    ::testing::Values(
        StreamRow{"StandardInputToStandardOutput", {"-"}, kSource, kDefaultDocument, "in.txt"},
        StreamRow{"StandardInputToAFile", {"-o", "out.html", "-"}, kSource, "", "in.txt out.html"},
        StreamRow{"AFileToStandardOutput", {"-o", "-", "in.txt"}, std::nullopt, kDefaultDocument, "in.txt"},
        StreamRow{"EmptyStandardInput", {"--no-p", "-"}, "", kDefaultHead + kTail, "in.txt"},
        StreamRow{"StandardInputAmongFiles",
                  {"--no-frame", "in.txt", "-"},
                  "x\r\ny",
                  "<p>\r\nx<br>\r\ny</p>\r\n",
                  "in.html in.txt"},
        StreamRow{"WithoutTheFlush",
                  {"--no-sync", "-o", "out.html", "in.txt"},
                  std::nullopt,
                  "",
                  "in.txt out.html"}),
    RowName{});

// Eight bytes are added per round, so the loop ends after 655360 rounds at exactly 5 << 20 =
// 5242880 bytes. The source has no empty lines, and with frame, p and br off the output is then
// the input byte for byte. RunProgram writes the whole input before it waits; the program cannot
// block on its output meanwhile, because that goes to a file and not to a second pipe the test
// would have to drain.
TEST(ProgramTest, LargeStandardInputPassesWhole) {
    // Larger than any buffer on the way, so the spooling goes round many times.
    std::string source;
    while (source.size() < (std::size_t{5} << 20)) source += "\x82\xA0line\r\n";
    TempFolder folder;
    const Outcome outcome = RunProgram(folder.Path(), {"--no-frame", "--no-p", "--no-br", "-"}, source);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out.size(), source.size());
    // EXPECT_TRUE rather than EXPECT_EQ, so that a failure does not print two strings of 5 MiB.
    EXPECT_TRUE(outcome.out == source);
}

TEST(ProgramTest, StandardInputHoldsNoAnswer) {
    // The document comes on standard input, so no question can be asked there: an existing save
    // file is kept, as with any input that is not a terminal.
    TempFolder folder;
    folder.Write("out.html", "old");
    const Outcome outcome = RunProgram(folder.Path(), {"-o", "out.html", "-"}, "y\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, kProgram + "out.html" + kExists);
    EXPECT_EQ(ReadBytes(folder / "out.html"), "old");
}

// A second - is a fault of the arguments, not of a source: status 2 with kHelpHint, where a source
// that fails gives status 1. The folder is empty from the start and must stay so.
TEST(ProgramTest, StandardInputOnlyOnce) {
    TempFolder folder;
    const Outcome outcome = RunProgram(folder.Path(), {"-", "-"}, kSource);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, kProgram + "標準入力 (-) を SOURCE にできるのは一度だけです。\n" + kHelpHint);
    EXPECT_EQ(folder.Listing(), "");
}

#ifdef _WIN32
// Windows has no full device: a handle that may not be written stands in for it.
const std::string kFullDisk = "アクセスが許可されていません。";
#else
// The text for ENOSPC, the error a write to /dev/full gives on Linux. The branch above differs
// because the write is refused there for lack of access, not of room.
const std::string kFullDisk = "ディスクの空き容量が足りません。";
#endif

struct BrokenOutputRow {
    std::string name;
    Output output;
    std::string cause;
};

class BrokenStandardOutputTest : public ::testing::TestWithParam<BrokenOutputRow> {};

// Standard output cannot be captured in these rows, so outcome.out is not looked at; the evidence
// is the status and the message, which names standard output instead of a path. The listing shows
// that the page was not saved to a file in its place.
TEST_P(BrokenStandardOutputTest, EndsWithTheFileErrorAndStatus1) {
    TempFolder folder;
    folder.Write("in.txt", kSource);
    const Outcome outcome = RunProgram(folder.Path(), {"-o", "-", "in.txt"}, std::nullopt, GetParam().output);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, kProgram + "標準出力に書き込めません: " + GetParam().cause + "\n");
    EXPECT_EQ(folder.Listing(), "in.txt");
}

// With ClosedPipe the reading end is closed before the program starts, so its writes fail. On
// POSIX the program also starts with the default SIGPIPE action, which would kill it and give
// status -1; status 1 with a message shows that it dealt with the failed write itself.
INSTANTIATE_TEST_SUITE_P(Streams, BrokenStandardOutputTest,
                         ::testing::Values(BrokenOutputRow{"FullDisk", Output::DiskFull, kFullDisk},
                                           BrokenOutputRow{"ClosedPipe", Output::ClosedPipe,
                                                           "出力先のパイプが閉じられています。"}),
                         RowName{});

// A standard stream the program was started without: reading a closed standard input or writing
// a closed standard output is the file error (never an empty page, never a page sent nowhere), and
// a closed stream never takes a file's place.
struct ClosedStreamRow {
    std::string name;
    Args args;
    std::optional<std::string> input;
    // Starts the program with no standard input at all. That differs from an empty one, which
    // converts to a page without text; reading this one is an error.
    bool noInput;
    Output output;
    int status;
    std::string err;
    std::string listing;  // the folder afterwards
};

class ClosedStreamTest : public ::testing::TestWithParam<ClosedStreamRow> {};

TEST_P(ClosedStreamTest, ReadingOrWritingItIsAFileError) {
    const ClosedStreamRow& row = GetParam();
    TempFolder folder;
    folder.Write("in.txt", kSource);
    const Outcome outcome = RunProgram(folder.Path(), row.args, row.input, row.output, row.noInput);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.err, row.err);
    EXPECT_EQ(folder.Listing(), row.listing);
    if (row.status == 0) {
        EXPECT_EQ(ReadBytes(folder / "out.html"), kDefaultDocument);
    }
}

const std::string kClosed = "プログラムの開始時から閉じられています。\n";

// POSIX gives a newly opened file the lowest free descriptor, so with 0 and 1 closed, in.txt or
// out.html could take the number of a standard stream. The last row checks that named files still
// convert as usual then, with status 0 and nothing on standard error, because neither stream is
// needed.
INSTANTIATE_TEST_SUITE_P(Streams, ClosedStreamTest,
                         ::testing::Values(ClosedStreamRow{"ClosedInputAsTheSource",
                                                           {"-o", "out.html", "-"},
                                                           std::nullopt,
                                                           true,
                                                           Output::Captured,
                                                           1,
                                                           kProgram + "-: 標準入力を読めません: " + kClosed,
                                                           "in.txt"},
                                           ClosedStreamRow{"ClosedOutputAsTheSaveFile",
                                                           {"-"},
                                                           kSource,
                                                           false,
                                                           Output::None,
                                                           1,
                                                           kProgram + "標準出力に書き込めません: " + kClosed,
                                                           "in.txt"},
                                           ClosedStreamRow{"FilesConvertWithBothClosed",
                                                           {"-o", "out.html", "in.txt"},
                                                           std::nullopt,
                                                           true,
                                                           Output::None,
                                                           0,
                                                           "",
                                                           "in.txt out.html"}),
                         RowName{});

// Two sources of one call whose save paths name the same file: the second is refused.
struct SameSaveRow {
    std::string name;
    Args args;
    // Spelled as the message gives it, which follows the second source: ./a.html for ./a.md.
    std::string save;    // the save file both would write
    std::string second;  // the source refused
    std::string listing;
};

class SameSaveFileTest : public ::testing::TestWithParam<SameSaveRow> {};

// a.txt and readme hold kSource while the .md files hold other text, so if the second source had
// overwritten the first one's page, the save file would no longer equal kDefaultDocument. The
// refusal makes the status 1 although one source was converted.
TEST_P(SameSaveFileTest, SecondSourceIsRefused) {
    const SameSaveRow& row = GetParam();
    TempFolder folder;
    folder.Write("a.txt", kSource);
    folder.Write("a.md", "markdown\r\n");
    folder.Write("readme", kSource);
    folder.Write("readme.md", "markdown\r\n");
    const Outcome outcome = RunProgram(folder.Path(), row.args);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    // The last argument but one, so each row has to end with its two sources, the refused one
    // last. For -f a.txt a.md this is args[1], a.txt.
    const std::string first = row.args[row.args.size() - 2];
    EXPECT_EQ(outcome.err, kProgram + row.second + ": 保存ファイル " + row.save + " には " + first +
                               " を変換して書いたので、上書きしません。\n");
    EXPECT_EQ(ReadBytes(folder / row.save), kDefaultDocument);
    EXPECT_EQ(folder.Listing(), row.listing);
}

// The force option does not let a source replace what this same call has written. The save paths
// are matched as files rather than as text: a.html and ./a.html count as one. The row without -f
// gives this refusal too, not the question about an existing file, so this check comes before that
// one.
INSTANTIATE_TEST_SUITE_P(Sources, SameSaveFileTest,
                         ::testing::Values(SameSaveRow{"SameNameOtherEnding",
                                                       {"-f", "a.txt", "a.md"},
                                                       "a.html",
                                                       "a.md",
                                                       "a.html a.md a.txt readme readme.md"},
                                           SameSaveRow{"NameWithoutADotAndTheSameWithOne",
                                                       {"-f", "readme", "readme.md"},
                                                       "readme.html",
                                                       "readme.md",
                                                       "a.md a.txt readme readme.html readme.md"},
                                           SameSaveRow{"TheSameSourceTwice",
                                                       {"a.txt", "a.txt"},
                                                       "a.html",
                                                       "a.txt",
                                                       "a.html a.md a.txt readme readme.md"},
                                           SameSaveRow{"AnotherSpellingOfTheSameFile",
                                                       {"-f", "a.txt", "./a.md"},
                                                       "./a.html",
                                                       "./a.md",
                                                       "a.html a.md a.txt readme readme.md"}),
                         RowName{});

}  // namespace
}  // namespace kovrin::cli::test
