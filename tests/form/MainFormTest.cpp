/*
 * Drives a MainForm as a user would and checks what it holds, what its window shows and what it
 * does to files. The fixture joins the form to a recording window and to files kept in memory;
 * Type, Choose and Cancel act on both sides as a real window would. Tests then compare the form's
 * own state with the window's copies, which change only by typing or when the form asks for a
 * refresh. The parameterised suites derive from the same fixture, so each row starts from a fresh
 * form at its defaults. The window needs its pointer to the form before the first refresh, which
 * SetUp sees to.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Paths.h"
#include "form/MainForm.h"
#include "platform/Unicode.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/MessageTexts.h"
#include "tests/support/RowName.h"
#include "tests/support/WorkedExample.h"

namespace kovrin::form {
namespace {

namespace texts = testing::texts;
using testing::PrintTo;

// A window that shows what the model tells it: it keeps its own copy of each control's state,
// refreshed only when the model says so, so a missed refresh shows as a difference.
class RecordingView final : public FormView {
public:
    // Set after construction, because the form itself is built from the view. Refresh follows it
    // without a null check, so it has to be set before the first refresh.
    MainForm* form = nullptr;
    std::map<Control, bool> enabled;
    std::map<Control, bool> checked;
    std::map<Control, std::u16string> texts;
    // Starts at a value that is neither an encoding's number (0 to 3) nor -1 for no selection, so
    // a group that was never refreshed cannot match the form by chance.
    std::int32_t charCode = -2;
    // Each focus move the form asks for, in order; empty means the form left the focus alone.
    std::vector<Control> focus;
    std::vector<Box> boxes;
    std::vector<Answer> answers;  // for the boxes in turn; Ok once used up

    // What the form handed over at each opening of the dialog, in order; an entry without a value
    // means it had no earlier choice to open at.
    std::vector<std::optional<FileChoice>> dialogOpenedAt;
    std::vector<std::optional<FileChoice>> choices;  // what the user does in each dialog, in turn

    // These hooks start as lambdas that do nothing, because calling an empty std::function throws
    // std::bad_function_call.
    std::function<void()> aboutShown = [] {};
    std::function<void(Control)> refreshing = [](Control) {};

    // Fills the maps for each control in the tab order, so that the later lookups with at() find
    // their keys instead of throwing.
    void ShowAll() {
        for (const Control control : kTabOrder) Refresh(control);
    }

    // The hook runs before anything is copied, so when it throws the view keeps the state it
    // showed before. The values are pulled from the form at the moment of the call: a refresh made
    // before the form changes its state would record the old one.
    void Refresh(Control control) override {
        refreshing(control);
        enabled[control] = form->Enabled(control);
        checked[control] = form->Checked(control);
        texts[control] = form->Text(control);
        if (control == Control::rgrpCharCode) charCode = form->CharCodeIndex();
    }

    void Focus(Control control) override { focus.push_back(control); }

    // The box is recorded before it is answered, so cancelled boxes count too. Answers are used up
    // from the front: with {Cancel}, the first box gets Cancel and a second one gets Ok.
    Answer ShowBox(const Box& box) override {
        boxes.push_back(box);
        if (answers.empty()) return Answer::Ok;
        const Answer answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }

    // Records where the dialog opens before taking the next queued choice. An empty queue returns
    // no value, just as a queued cancel does.
    std::optional<FileChoice> ChooseFile(const std::optional<FileChoice>& last) override {
        dialogOpenedAt.push_back(last);
        std::optional<FileChoice> choice;
        if (!choices.empty()) {
            choice = choices.front();
            choices.erase(choices.begin());
        }
        return choice;
    }

    void ShowAbout() override { aboutShown(); }
};

// Shared by the plain tests and the parameterised suites. The helpers for choosing go through
// btnFileClick, so they cover the dialog and the proposals that follow a choice.
class Form : public ::testing::Test {
protected:
    testing::MemoryFiles files;
    testing::BytesAsTyped encoder;
    RecordingView view;
    // Built from the three members above, so it has to stay declared after them: members are
    // constructed in order of declaration and destroyed in reverse.
    MainForm form{view, files, encoder};

    void SetUp() override {
        // Must come before ShowAll, whose refreshes read through this pointer.
        view.form = &form;
        view.ShowAll();
        files.folders = {"/d"};
    }

    // Asks the form and not the view, so the result is the rule itself, whether or not the window
    // was refreshed.
    std::set<Control> Disabled() const {
        std::set<Control> disabled;
        for (const Control control : kTabOrder)
            if (!form.Enabled(control)) disabled.insert(control);
        return disabled;
    }

    // The view shows every control as the model holds it.
    void ExpectViewShowsModel() const {
        for (const Control control : kTabOrder) {
            EXPECT_EQ(view.enabled.at(control), form.Enabled(control)) << static_cast<int>(control);
            EXPECT_EQ(view.checked.at(control), form.Checked(control)) << static_cast<int>(control);
            EXPECT_EQ(view.texts.at(control), form.Text(control)) << static_cast<int>(control);
        }
        EXPECT_EQ(view.charCode, form.CharCodeIndex());
    }

    // The user types into an edit box: the view shows it already and tells the model.
    void Type(Control edit, const std::u16string& text) {
        // A real edit box already shows what was typed, so the view's copy is set first and the
        // form need not refresh it. Without this line ExpectViewShowsModel would report a
        // difference after typing.
        view.texts[edit] = text;
        form.TextChanged(edit, text);
    }

    void Choose(const std::u16string& path, std::size_t type = 0) {
        // Queued before the click, because the dialog opens and takes its choice while
        // btnFileClick is running.
        view.choices.push_back(FileChoice{path, type});
        form.btnFileClick();
    }

    void Cancel() {
        // An entry without a value is what the dialog returns when the user cancels. Tests also
        // use this to open the dialog once more and see where it starts.
        view.choices.push_back(std::nullopt);
        form.btnFileClick();
    }
};

TEST_F(Form, OpensWithEveryOptionAtItsDefault) {
    const ConversionOptions options = form.Options();
    // A default-constructed set of options gives the expected encoding number, and the last check
    // of the test pins that number to 0 on the form.
    const ConversionOptions defaults;
    EXPECT_TRUE(options.tagP && options.tagBr && options.tagHeader && options.title && options.charCode &&
                options.css);
    // The text's rewriting starts off, so a page is as it always was.
    EXPECT_FALSE(options.escape || options.links || options.ruby);
    for (const Control box : {Control::chkEscape, Control::chkLinks, Control::chkRuby})
        EXPECT_FALSE(form.Checked(box));
    EXPECT_EQ(options.charCodeIndex, defaults.charCodeIndex);
    EXPECT_EQ(options.titleText, "");
    EXPECT_EQ(options.cssHref, "");
    EXPECT_TRUE(Disabled().empty());
    for (const Control edit : {Control::txtFile, Control::txtSave, Control::txtTitle, Control::txtCss})
        EXPECT_EQ(form.Text(edit), u"");
    EXPECT_EQ(form.CharCodeIndex(), 0);
}

// A tick set (1) or cleared (0) on a check box, as the user or the program changes it.
struct Tick {
    Control box;
    bool checked;
};

// One row of the enabling rules: the ticks are applied in order to a form at its defaults, and
// `disabled` is the complete set expected afterwards. A control that is disabled but not listed
// fails the row, as does a listed one that is enabled.
struct RulesRow {
    const char* name;
    std::vector<Tick> ticks;
    std::set<Control> disabled;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test beside the one that Form already derives from.
class EnablingRules : public Form, public ::testing::WithParamInterface<RulesRow> {};

TEST_P(EnablingRules, FollowTheTicks) {
    const RulesRow& row = GetParam();
    std::map<Control, bool> ticks;
    // Starts from the form's own ticks, so the comparison at the end also covers the controls that
    // the row never touches.
    for (const Control control : kTabOrder) ticks[control] = form.Checked(control);
    for (const Tick& tick : row.ticks) {
        form.CheckChanged(tick.box, tick.checked);
        ticks[tick.box] = tick.checked;
    }
    EXPECT_EQ(Disabled(), row.disabled);
    // The rules set only enabled states: every tick stays as it was set.
    for (const Control control : kTabOrder) EXPECT_EQ(form.Checked(control), ticks[control]);
    ExpectViewShowsModel();
}

// Three check boxes and the field each one governs. The header box governs all six, while each of
// the three governs only its own field.
const std::set<Control> kHeaderDependants = {Control::chkTitle,     Control::txtTitle, Control::chkCharCode,
                                             Control::rgrpCharCode, Control::chkCss,   Control::txtCss};

// A field is enabled only while both the header box and its own box are ticked. In the row that
// unticks chkCharCode and then turns the header off and on, the header first disables all six
// controls; its return frees five of them, and rgrpCharCode stays disabled because its own box is
// still unticked. The row that ticks chkTitle while the header is off shows the reverse: the tick
// counts although the box is disabled, so txtTitle comes back with the header.
INSTANTIATE_TEST_SUITE_P(
    Rows, EnablingRules,
    ::testing::Values(
        RulesRow{"headerOffDisablesItsSixDependants", {{Control::chkTagHeader, false}}, kHeaderDependants},
        RulesRow{"headerOnAgainEnablesThemAll",
                 {{Control::chkTagHeader, false}, {Control::chkTagHeader, true}},
                 {}},
        RulesRow{"titleOffDisablesOnlyItsText", {{Control::chkTitle, false}}, {Control::txtTitle}},
        RulesRow{
            "charCodeOffDisablesOnlyTheEncodings", {{Control::chkCharCode, false}}, {Control::rgrpCharCode}},
        RulesRow{"cssOffDisablesOnlyItsText", {{Control::chkCss, false}}, {Control::txtCss}},
        RulesRow{
            "anUntickedBoxKeepsItsFieldDisabledThroughTheHeader",
            {{Control::chkCharCode, false}, {Control::chkTagHeader, false}, {Control::chkTagHeader, true}},
            {Control::rgrpCharCode}},
        RulesRow{"aBoxTickedWhileDisabledEnablesItsFieldWithTheHeader",
                 {{Control::chkTagHeader, false},
                  {Control::chkTitle, false},
                  {Control::chkTitle, true},
                  {Control::chkTagHeader, true}},
                 {}},
        RulesRow{"allThreeOffThenHeaderOffAndOn",
                 {{Control::chkTitle, false},
                  {Control::chkCharCode, false},
                  {Control::chkCss, false},
                  {Control::chkTagHeader, false},
                  {Control::chkTagHeader, true}},
                 {Control::txtTitle, Control::rgrpCharCode, Control::txtCss}},
        RulesRow{"paragraphAndBreakBoxesHaveNoDependants",
                 {{Control::chkTagP, false}, {Control::chkTagBr, false}},
                 {}},
        RulesRow{"rewritingBoxesHaveNoDependants",
                 {{Control::chkEscape, true}, {Control::chkLinks, true}, {Control::chkRuby, true}},
                 {}},
        RulesRow{"headerOffLeavesTheRewritingBoxesEnabled",
                 {{Control::chkRuby, true}, {Control::chkTagHeader, false}},
                 {Control::chkTitle, Control::txtTitle, Control::chkCharCode, Control::rgrpCharCode,
                  Control::chkCss, Control::txtCss}},
        RulesRow{"settingTheSameTickChangesNothing", {{Control::chkTagHeader, true}}, {}}),
    testing::RowName());

// Being disabled is a matter of the window only: with the header off the title field is disabled,
// yet Options() still carries its text, its tick and the encoding number. chkLinks is left alone
// between two boxes that are ticked, so a mix-up among the three would show.
TEST_F(Form, RunCopiesEveryOptionWhetherItsControlIsEnabledOrNot) {
    Type(Control::txtTitle, u"議事録");
    Type(Control::txtCss, u"a.css");
    form.CharCodeChanged(2);
    form.CheckChanged(Control::chkTagHeader, false);
    form.CheckChanged(Control::chkTagBr, false);
    form.CheckChanged(Control::chkEscape, true);
    form.CheckChanged(Control::chkRuby, true);

    const ConversionOptions options = form.Options();
    EXPECT_TRUE(options.escape);
    EXPECT_FALSE(options.links);
    EXPECT_TRUE(options.ruby);
    EXPECT_FALSE(options.tagHeader);
    EXPECT_FALSE(options.tagBr);
    EXPECT_TRUE(options.tagP);
    EXPECT_TRUE(options.title);
    // Typed as UTF-16 and handed to the conversion as a narrow UTF-8 string.
    EXPECT_EQ(options.titleText, "議事録");
    EXPECT_TRUE(options.charCode);
    EXPECT_EQ(options.charCodeIndex, 2);
    EXPECT_TRUE(options.css);
    EXPECT_EQ(options.cssHref, "a.css");
    EXPECT_FALSE(form.Enabled(Control::txtTitle));
}

struct ProposalRow {
    const char* name;
    std::u16string chosen;
    std::u16string proposed;
};

class Proposal : public Form, public ::testing::WithParamInterface<ProposalRow> {};

TEST_P(Proposal, FillsBothBoxes) {
    // Text typed earlier does not protect the save box: a new choice replaces it with the
    // proposal.
    Type(Control::txtSave, u"/typed/by hand.htm");
    Choose(GetParam().chosen);
    EXPECT_EQ(form.Text(Control::txtFile), GetParam().chosen);
    EXPECT_EQ(form.Text(Control::txtSave), GetParam().proposed);
    // No file exists at the chosen paths here, and still no box appears: a missing source is not
    // reported while choosing, only when a run starts.
    EXPECT_TRUE(view.boxes.empty());
    ExpectViewShowsModel();
}

// The proposal swaps the extension of the last name in the path for .html. Only the last dot
// counts, so memo.old.txt gives memo.old.html. A dot in a folder name or at the start of the file
// name begins no extension, so .html is added: D:/rel.2/readme gives D:/rel.2/readme.html and
// .bashrc gives .bashrc.html. A source that already ends in .html is proposed as its own save
// path, without a box at this point.
INSTANTIATE_TEST_SUITE_P(
    Rows, Proposal,
    ::testing::Values(
        ProposalRow{"drivePath", u"D:\\data\\memo.txt", u"D:\\data\\memo.html"},
        ProposalRow{"onlyTheLastDotCounts", u"D:\\data\\memo.old.txt", u"D:\\data\\memo.old.html"},
        ProposalRow{"noDotInTheName", u"D:\\data\\readme", u"D:\\data\\readme.html"},
        ProposalRow{"dotOnlyInAFolderName", u"D:/rel.2/readme", u"D:/rel.2/readme.html"},
        ProposalRow{"leadingDotIsNoExtension", u"/home/u/.bashrc", u"/home/u/.bashrc.html"},
        ProposalRow{"alreadyHtmlGivesTheSourceItself", u"/d/page.html", u"/d/page.html"},
        ProposalRow{"japaneseNames", u"/文書/日本語のメモ.txt", u"/文書/日本語のメモ.html"},
        ProposalRow{"halfWidthKatakana", u"/tmp/ﾃｷｽﾄ.txt", u"/tmp/ﾃｷｽﾄ.html"},
        ProposalRow{"characterOutsideTheBasicPlane", u"/d/\U0001F600.txt", u"/d/\U0001F600.html"}),
    testing::RowName());

// The dialog opens three times. The first time there is no earlier choice; the second and third
// times it gets /d/first.log with file type 1, so a cancel neither clears nor replaces what was
// remembered.
TEST_F(Form, CancelChangesNeitherBoxNorWhereTheDialogOpens) {
    Choose(u"/d/first.log", 1);
    Type(Control::txtSave, u"/elsewhere/edited.htm");
    Cancel();
    Cancel();
    EXPECT_EQ(form.Text(Control::txtFile), u"/d/first.log");
    EXPECT_EQ(form.Text(Control::txtSave), u"/elsewhere/edited.htm");
    // ASSERT rather than EXPECT, because the lines below index into the list.
    ASSERT_EQ(view.dialogOpenedAt.size(), 3u);
    EXPECT_FALSE(view.dialogOpenedAt[0].has_value());
    for (std::size_t i = 1; i < 3; ++i) {
        ASSERT_TRUE(view.dialogOpenedAt[i].has_value());
        EXPECT_EQ(view.dialogOpenedAt[i]->path, u"/d/first.log");
        EXPECT_EQ(view.dialogOpenedAt[i]->fileType, 1u);
    }
}

TEST_F(Form, SecondChoiceReplacesBothBoxesAndIsWhereTheDialogOpensNext) {
    Choose(u"/d/one.txt");
    Type(Control::txtSave, u"/typed.htm");
    Choose(u"/その他/二番目.text", 1);
    // Cancelled only to open a third dialog, whose starting point is the last entry checked below.
    Cancel();
    EXPECT_EQ(form.Text(Control::txtFile), u"/その他/二番目.text");
    EXPECT_EQ(form.Text(Control::txtSave), u"/その他/二番目.html");
    ASSERT_TRUE(view.dialogOpenedAt.back().has_value());
    EXPECT_EQ(view.dialogOpenedAt.back()->path, u"/その他/二番目.text");
    EXPECT_EQ(view.dialogOpenedAt.back()->fileType, 1u);
}

// A file handed over comes with no file type, so the form keeps the type of the last choice: the
// dialog next opens at dropped.txt, still with type 1 from one.log.
TEST_F(Form, FileHandedOverIsTakenAsAChoice) {
    Choose(u"/d/one.log", 1);
    form.TakeSourceFile(u"/d/dropped.txt");
    EXPECT_EQ(form.Text(Control::txtFile), u"/d/dropped.txt");
    EXPECT_EQ(form.Text(Control::txtSave), u"/d/dropped.html");
    Cancel();
    ASSERT_TRUE(view.dialogOpenedAt.back().has_value());
    EXPECT_EQ(view.dialogOpenedAt.back()->path, u"/d/dropped.txt");
    EXPECT_EQ(view.dialogOpenedAt.back()->fileType, 1u);
}

// The program's arguments after its name, as each system's start-up hands them over.
struct ArgumentsRow {
    const char* name;
    std::vector<std::filesystem::path> arguments;
    std::optional<std::filesystem::path> source;  // relative: in the current folder
};

class StartArguments : public Form, public ::testing::WithParamInterface<ArgumentsRow> {};

TEST_P(StartArguments, FirstNamesTheSourceMadeAbsolute) {
    const ArgumentsRow& row = GetParam();
    // Joining an absolute path to the current folder yields the absolute path itself, so a single
    // expression serves the relative and the absolute rows.
    const std::optional<std::filesystem::path> expected =
        row.source ? std::optional(std::filesystem::current_path() / *row.source) : std::nullopt;
    EXPECT_EQ(SourceFileArgument(row.arguments), expected);

    form.TakeStartArguments(row.arguments);
    const std::optional<std::filesystem::path> taken = SourceFileArgument(row.arguments);
    // With no source both boxes must stay empty, which is also how the form opens.
    const std::u16string shown = taken ? text::Utf16FromPathOrReplace(*taken) : u"";
    EXPECT_EQ(form.Text(Control::txtFile), shown);
    EXPECT_EQ(form.Text(Control::txtSave),
              taken ? text::Utf16FromPathOrReplace(ProposeSavePath(*taken)) : u"");
    EXPECT_TRUE(view.boxes.empty());
    ExpectViewShowsModel();
    // Taken as a choice: the open-file dialog opens there next.
    Cancel();
    // Exactly one opening, the one made by Cancel: taking the arguments opens no dialog itself.
    ASSERT_EQ(view.dialogOpenedAt.size(), 1u);
    EXPECT_EQ(view.dialogOpenedAt[0].has_value(), expected.has_value());
    if (expected) {
        EXPECT_EQ(view.dialogOpenedAt[0]->path, shown);
    }
}

// Only the first argument is looked at. When it is empty or starts with a dash there is no source
// at all, even if a.txt follows; the form does not move on to the next argument. The Japanese name
// is a u8 literal, so the path is built from UTF-8 whatever narrow encoding the system uses.
INSTANTIATE_TEST_SUITE_P(
    Rows, StartArguments,
    ::testing::Values(ArgumentsRow{"none", {}, std::nullopt},
                      ArgumentsRow{"aRelativeName", {u8"議事録.txt"}, u8"議事録.txt"},
                      ArgumentsRow{"anAbsolutePath", {"/d/memo.txt"}, "/d/memo.txt"},
                      ArgumentsRow{"onlyTheFirstCounts", {"a.txt", "b.txt"}, "a.txt"},
                      ArgumentsRow{"anOptionIsNoFile", {"--help", "a.txt"}, std::nullopt},
                      ArgumentsRow{"aDashAloneIsNoFile", {"-"}, std::nullopt},
                      ArgumentsRow{"anEmptyArgumentIsNoFile", {"", "a.txt"}, std::nullopt}),
    testing::RowName());

// `taken` is the expected answer both while the items are still held over the window and when they
// are dropped.
struct DropRow {
    const char* name;
    std::vector<DroppedItem> items;
    bool taken;
};

class Drops : public Form, public ::testing::WithParamInterface<DropRow> {};

TEST_P(Drops, OneFileNotAFolderIsTakenAsAChoice) {
    // Both boxes start with text, so a refused drop has something it could wrongly change.
    Type(Control::txtFile, u"kept by hand");
    Type(Control::txtSave, u"kept by hand");
    // The question asked beforehand and the drop itself have to agree, or the window would offer a
    // drop that it then refuses.
    EXPECT_EQ(MainForm::TakesDrop(GetParam().items), GetParam().taken);
    EXPECT_EQ(form.Drop(GetParam().items), GetParam().taken);
    // The first item is read only when the drop is taken, which the row without items relies on.
    EXPECT_EQ(form.Text(Control::txtFile), GetParam().taken ? GetParam().items[0].path : u"kept by hand");
    EXPECT_EQ(form.Text(Control::txtSave), GetParam().taken ? u"/d/memo.html" : u"kept by hand");
    EXPECT_TRUE(view.boxes.empty());
}

// A drop is taken whole or refused whole: a file next to a second file or a web link is not picked
// out. A web link shows up as an item with an empty path that is no folder, so the folder flag
// alone cannot turn it away.
INSTANTIATE_TEST_SUITE_P(
    Rows, Drops,
    ::testing::Values(DropRow{"aFile", {{u"/d/memo.txt", false}}, true},
                      DropRow{"aFolder", {{u"/d/memo.d", true}}, false},
                      DropRow{"twoFiles", {{u"/d/memo.txt", false}, {u"/d/note.txt", false}}, false},
                      DropRow{"aFileAndAWebLink", {{u"/d/memo.txt", false}, {u"", false}}, false},
                      DropRow{"aWebLink", {{u"", false}}, false}, DropRow{"nothing", {}, false}),
    testing::RowName());

// 議事録は来週の会議で配ります。 ("the minutes are handed out at next week's meeting") in each
// encoding a page can declare, and in UTF-16 with its byte order mark.
const std::string kShiftJisText =
    "\x8B\x63\x8E\x96\x98\x5E\x82\xCD\x97\x88\x8F\x54\x82\xCC\x89\xEF\x8B\x63\x82\xC5\x94\x7A\x82\xE8\x82\xDC"
    "\x82"
    "\xB7\x81\x42";
const std::string kEucJpText =
    "\xB5\xC4\xBB\xF6\xCF\xBF\xA4\xCF\xCD\xE8\xBD\xB5\xA4\xCE\xB2\xF1\xB5\xC4\xA4\xC7\xC7\xDB\xA4\xEA\xA4\xDE"
    "\xA4"
    "\xB9\xA1\xA3";
// Each byte here is below 0x80. Only the escape sequences, ESC $ B into the two-byte characters
// and ESC ( B back to ASCII, tell this text from plain ASCII.
const std::string kIso2022JpText = "\x1B$B5D;vO?$OMh=5$N2q5D$GG[$j$^$9!#\x1B(B";
const std::string kUtf8Text = "議事録は来週の会議で配ります。";
// 32 bytes: two for the byte order mark and two for each of the fifteen characters. The length is
// given by hand, so it must be changed along with the text.
const std::string kUtf16LeText = std::string(
    "\xFF\xFE\x70\x8B\x8B\x4E\x32\x93\x6F\x30\x65\x67\x31\x90\x6E\x30\x1A\x4F\x70\x8B\x67\x30\x4D\x91"
    "\x8A\x30\x7E\x30\x59\x30\x02\x30",
    32);
const std::string kUtf16BeText = std::string(
    "\xFE\xFF\x8B\x70\x4E\x8B\x93\x32\x30\x6F\x67\x65\x90\x31\x30\x6E\x4F\x1A\x8B\x70\x30\x67\x91\x4D"
    "\x30\x8A\x30\x7E\x30\x59\x30\x02",
    32);

// The encodings as the radio group numbers them.
constexpr std::int32_t kIso2022Jp = 0;
constexpr std::int32_t kShiftJis = 1;
constexpr std::int32_t kEucJp = 2;
constexpr std::int32_t kUtf8 = 3;

// Where reading the source for a proposal goes wrong: the file cannot be opened, or it opens and
// the read fails.
enum class ReadFault { None, OpenFails, ReadFails };

// A source chosen while `before` is selected: what is selected afterwards.
struct EncodingProposalRow {
    const char* name;
    std::optional<std::string> bytes;  // nothing: no file at the chosen path
    std::int32_t before;
    std::int32_t after;
    // Has a default so that rows without a fault can leave it out.
    ReadFault fault = ReadFault::None;
};

class EncodingProposal : public Form, public ::testing::WithParamInterface<EncodingProposalRow> {};

TEST_P(EncodingProposal, SelectsWhatTheFirstBytesName) {
    const EncodingProposalRow& row = GetParam();
    if (row.bytes) files.files["/d/memo.txt"] = *row.bytes;
    files.openFails = row.fault == ReadFault::OpenFails;
    if (row.fault == ReadFault::ReadFails) files.readFailsAt = 0;
    // Selected before the choice, so the test also shows whether a proposal replaces a selection
    // made earlier.
    form.CharCodeChanged(row.before);

    Choose(u"/d/memo.txt");
    EXPECT_EQ(form.CharCodeIndex(), row.after);
    EXPECT_EQ(form.Options().charCodeIndex, row.after);
    // The save path is proposed in each row, including those where the source is missing or cannot
    // be read, and none of these shows a box.
    EXPECT_EQ(form.Text(Control::txtSave), u"/d/memo.html");
    EXPECT_TRUE(view.boxes.empty());
    // Closed again at once: the run that follows must be able to hold it.
    EXPECT_EQ(files.openSources, 0);
    EXPECT_EQ(files.openSaves, 0);
    ExpectViewShowsModel();
}

// Where the bytes name an encoding, `before` differs from `after`, so a form that proposes nothing
// fails the row. Where they cannot, the selection starts at something other than the default 0, so
// falling back to the default would show as well. The two rows with a fault hold UTF-8 text, which
// would move the selection from 2 to 3 if it were read after all.
INSTANTIATE_TEST_SUITE_P(
    Rows, EncodingProposal,
    ::testing::Values(EncodingProposalRow{"shiftJis", kShiftJisText, kIso2022Jp, kShiftJis},
                      EncodingProposalRow{"eucJp", kEucJpText, kIso2022Jp, kEucJp},
                      EncodingProposalRow{"iso2022Jp", kIso2022JpText, kUtf8, kIso2022Jp},
                      EncodingProposalRow{"utf8", kUtf8Text, kIso2022Jp, kUtf8},
                      EncodingProposalRow{"utf8MarkBeforeAscii", "\xEF\xBB\xBFmemo\r\n", kShiftJis, kUtf8},
                      // The run writes UTF-16 as UTF-8 and declares that.
                      EncodingProposalRow{"utf16LittleEndianAsUtf8", kUtf16LeText, kShiftJis, kUtf8},
                      EncodingProposalRow{"utf16BigEndianAsUtf8", kUtf16BeText, kEucJp, kUtf8},
                      EncodingProposalRow{"asciiCantTellAndKeepsTheSelection", "memo\r\n\r\nnotes", kEucJp,
                                          kEucJp},
                      EncodingProposalRow{"emptyFileKeepsTheSelection", "", kShiftJis, kShiftJis},
                      EncodingProposalRow{"noSelectionStaysNone", "memo", -1, -1},
                      EncodingProposalRow{"missingFileKeepsTheSelection", std::nullopt, kEucJp, kEucJp},
                      EncodingProposalRow{"fileHeldElsewhereKeepsTheSelection", kUtf8Text, kEucJp, kEucJp,
                                          ReadFault::OpenFails},
                      EncodingProposalRow{"unreadableFileKeepsTheSelection", kUtf8Text, kEucJp, kEucJp,
                                          ReadFault::ReadFails}),
    testing::RowName());

// Each way a source is chosen, as the open-file dialog would give it.
struct ChoiceRoute {
    const char* name;
    // Takes the view as well as the form, because the dialog route has to queue its choice there
    // first.
    std::function<void(MainForm&, RecordingView&, const std::filesystem::path&)> choose;
};

class EncodingProposalRoutes : public Form, public ::testing::WithParamInterface<ChoiceRoute> {};

TEST_P(EncodingProposalRoutes, ProposeEveryTimeAndTheRunDeclaresWhatIsSelected) {
    // Absolute as a start argument is made, on either system.
    const std::filesystem::path first = std::filesystem::current_path() / "first.txt";
    const std::filesystem::path second = std::filesystem::current_path() / "second.txt";
    // Two sources in different encodings: the selection has to go to 3 for the first and then to 2
    // for the second, so a route that proposes only once fails.
    files.files[first] = kUtf8Text;
    files.files[second] = kEucJpText;
    // The page is proposed beside its source, so the current folder takes the place of /d for this
    // run.
    files.folders = {std::filesystem::current_path()};

    GetParam().choose(form, view, first);
    EXPECT_EQ(form.CharCodeIndex(), kUtf8);
    GetParam().choose(form, view, second);
    EXPECT_EQ(form.CharCodeIndex(), kEucJp);
    ExpectViewShowsModel();

    // The user may still change it; the run declares what is selected then.
    form.CharCodeChanged(kUtf8);
    form.btnGoClick();
    // Indexing the map adds an empty page when the run wrote none, so the search below then fails
    // and the test with it.
    const std::string page = files.files[std::filesystem::current_path() / "second.html"];
    EXPECT_NE(page.find("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"),
              std::string::npos)
        << page;
}

INSTANTIATE_TEST_SUITE_P(
    Routes, EncodingProposalRoutes,
    ::testing::Values(
        ChoiceRoute{"openFileDialog",
                    [](MainForm& form, RecordingView& view, const std::filesystem::path& path) {
                        // The dialog hands over UTF-16 text and not a path, hence the conversion;
                        // the drop route needs it too.
                        view.choices.push_back(FileChoice{text::Utf16FromPathOrReplace(path), 0});
                        form.btnFileClick();
                    }},
        ChoiceRoute{"startArgument",
                    [](MainForm& form, RecordingView&, const std::filesystem::path& path) {
                        const std::filesystem::path arguments[] = {path};
                        form.TakeStartArguments(arguments);
                    }},
        ChoiceRoute{"drop",
                    [](MainForm& form, RecordingView&, const std::filesystem::path& path) {
                        const DroppedItem items[] = {{text::Utf16FromPathOrReplace(path), false}};
                        // Checked here because a refused drop would otherwise show up only as a
                        // wrong encoding later in the test.
                        EXPECT_TRUE(form.Drop(items));
                    }}),
    testing::RowName());

// The proposal moves the number from 0 to 1 although the group is disabled and its option is off.
// Ticking the box then shows the proposed encoding without the file being chosen again.
TEST_F(Form, EncodingIsProposedWhileItsBoxIsUntickedAndShownOnceItIsTicked) {
    files.files["/d/memo.txt"] = kShiftJisText;
    form.CheckChanged(Control::chkCharCode, false);
    Choose(u"/d/memo.txt");
    EXPECT_EQ(form.CharCodeIndex(), kShiftJis);
    EXPECT_FALSE(form.Enabled(Control::rgrpCharCode));
    EXPECT_FALSE(form.Options().charCode);
    ExpectViewShowsModel();

    form.CheckChanged(Control::chkCharCode, true);
    EXPECT_TRUE(form.Enabled(Control::rgrpCharCode));
    EXPECT_EQ(form.Options().charCodeIndex, kShiftJis);
    ExpectViewShowsModel();
}

// The click only returns the request to end, with its status; the form does not end the process
// itself, so the test can go on and inspect it.
TEST_F(Form, QuitAsksToEndWithStatusZero) {
    EXPECT_EQ(form.btnQuitClick().status, 0);
    EXPECT_TRUE(view.boxes.empty());
}

// Choosing sets the source box before the proposal, so a failure while the save box is being shown
// must leave the new source in place and the typed save path untouched. The exception has to stop
// inside btnFileClick, or it would escape from Choose and fail the test.
TEST_F(Form, FailureWhileProposingShowsTheBadNameBoxAndKeepsTheChosenPath) {
    Type(Control::txtSave, u"/typed/by hand.html");
    view.refreshing = [](Control control) {
        if (control == Control::txtSave) throw std::runtime_error("the save box cannot be shown");
    };
    Choose(u"/d/memo.txt");
    // Puts the hook back so that the second choice below can show its proposal.
    view.refreshing = [](Control) {};

    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, "指定したファイル名が正しくありませんでした。");
    EXPECT_EQ(view.boxes[0].caption, "KOVRIN - エラー");
    EXPECT_EQ(view.boxes[0].buttons, Buttons::Ok);
    EXPECT_EQ(form.Text(Control::txtFile), u"/d/memo.txt");
    EXPECT_EQ(view.texts[Control::txtFile], u"/d/memo.txt");
    // The proposal /d/memo.html must not stay behind in the form when the window could not show
    // it, or a run would write to a path the user does not see.
    EXPECT_EQ(form.Text(Control::txtSave), u"/typed/by hand.html");
    EXPECT_EQ(view.texts[Control::txtSave], u"/typed/by hand.html");

    // The window goes on working.
    Choose(u"/d/次.txt");
    EXPECT_EQ(form.Text(Control::txtSave), u"/d/次.html");
    EXPECT_EQ(view.boxes.size(), 1u);
}

TEST_F(Form, SuccessfulRunMovesTheFocusToQuit) {
    // Keyed through the same kind of UTF-8 conversion as the result below, so the Japanese name
    // does not depend on the system's narrow encoding.
    files.files[text::PathFromUtf8OrReplace("/d/例.txt")] = testing::kExampleSource;
    Type(Control::txtFile, u"/d/例.txt");
    Type(Control::txtSave, u"/d/例.html");
    form.btnGoClick();
    EXPECT_EQ(files.files[text::PathFromUtf8OrReplace("/d/例.html")], testing::kExampleDocument);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, texts::kSucceeded);
    EXPECT_EQ(view.boxes[0].caption, texts::kSucceededCaption);
    // Compared as a whole list: exactly one focus move, and it goes to btnQuit.
    EXPECT_EQ(view.focus, std::vector<Control>{Control::btnQuit});
}

// `answers` go to the boxes in turn and `boxTexts` lists the text of each box expected, in order;
// an empty list means that the run must end without showing one.
struct RunEndRow {
    const char* name;
    std::u16string source;
    std::vector<Answer> answers;
    std::vector<std::string> boxTexts;
};

class RunEndings : public Form, public ::testing::WithParamInterface<RunEndRow> {};

TEST_P(RunEndings, LeaveTheFocusWhereItWas) {
    files.files["/d/in.txt"] = "text";
    // An existing page makes the overwrite question possible, and its old content shows whether a
    // run that ended early wrote anything.
    files.files["/d/out.html"] = "old";
    Type(Control::txtFile, GetParam().source);
    Type(Control::txtSave, u"/d/out.html");
    view.answers = GetParam().answers;
    form.btnGoClick();
    std::vector<std::string> shown;
    for (const Box& box : view.boxes) shown.push_back(box.text);
    // Comparing the whole list fixes both the number of boxes and their order.
    EXPECT_EQ(shown, GetParam().boxTexts);
    EXPECT_TRUE(view.focus.empty());
    EXPECT_EQ(files.files["/d/out.html"], "old");
}

// The missing source is reported alone although /d/out.html exists, so the source is checked
// before the overwrite question is asked. In the last row the Cancel is needed, because the view
// answers Ok when nothing is queued.
INSTANTIATE_TEST_SUITE_P(Rows, RunEndings,
                         ::testing::Values(RunEndRow{"emptySourceShowsNothing", u"", {}, {}},
                                           RunEndRow{"missingSourceIsNamed",
                                                     u"/d/なし.txt",
                                                     {},
                                                     {"/d/なし.txt" + texts::kSourceMissing}},
                                           RunEndRow{"cancelAtTheOverwriteQuestion",
                                                     u"/d/in.txt",
                                                     {Answer::Cancel},
                                                     {"/d/out.html" + texts::kOverwrite}}),
                         testing::RowName());

// A path with a lone surrogate names no file in Unicode; a stand-in character would name another
// file, so the window refuses it as the command line does.
const std::u16string kLoneSurrogatePath = std::u16string(u"/d/in") + char16_t{0xD800} + u".txt";

struct LoneSurrogateRow {
    const char* name;
    std::u16string source;
    std::u16string save;
};

class LoneSurrogateAtRun : public Form, public ::testing::WithParamInterface<LoneSurrogateRow> {};

TEST_P(LoneSurrogateAtRun, ShowsTheBadNameBoxAndTouchesNoFile) {
    files.files["/d/in.txt"] = "text";
    // EF BF BD is U+FFFD in UTF-8, the character that replaces a lone surrogate. With this file
    // present, a conversion that replaces would find a source and leave traces in the log instead
    // of failing for want of a file.
    files.files["/d/in\xEF\xBF\xBD.txt"] = "the file a stand-in character would name";
    Type(Control::txtFile, GetParam().source);
    Type(Control::txtSave, GetParam().save);
    form.btnGoClick();
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, "指定したファイル名が正しくありませんでした。");
    EXPECT_EQ(view.boxes[0].caption, "KOVRIN - エラー");
    EXPECT_EQ(view.boxes[0].buttons, Buttons::Ok);
    // Filling files.files directly leaves no entry, so anything in the log comes from the run.
    EXPECT_TRUE(files.log.empty());
    EXPECT_TRUE(view.focus.empty());
    EXPECT_EQ(form.Text(Control::txtFile), GetParam().source);
}

// In the second row the source is valid and exists, and still no file may be touched: both paths
// have to be converted before the run opens anything.
INSTANTIATE_TEST_SUITE_P(
    Rows, LoneSurrogateAtRun,
    ::testing::Values(LoneSurrogateRow{"inTheSource", kLoneSurrogatePath, u"/d/out.html"},
                      LoneSurrogateRow{"inTheSavePath", u"/d/in.txt", kLoneSurrogatePath},
                      LoneSurrogateRow{"inBoth", kLoneSurrogatePath, kLoneSurrogatePath}),
    testing::RowName());

TEST_F(Form, ChosenPathWithALoneSurrogateShowsTheBadNameBoxAndProposesNothing) {
    // The file a stand-in character would name holds text that would propose an encoding.
    files.files["/d/in\xEF\xBF\xBD.txt"] = kEucJpText;
    form.CharCodeChanged(kShiftJis);
    Type(Control::txtSave, u"/typed/by hand.html");
    Choose(kLoneSurrogatePath);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, "指定したファイル名が正しくありませんでした。");
    EXPECT_EQ(form.Text(Control::txtSave), u"/typed/by hand.html");
    EXPECT_EQ(form.CharCodeIndex(), kShiftJis);
    EXPECT_TRUE(files.log.empty()) << "no file is read for a refused path";
    ExpectViewShowsModel();
}

// Both states are noted from inside the callback, because the button is enabled again by the time
// btnAboutClick returns. The view's copy is false only if the form also refreshed the button
// before opening the box.
TEST_F(Form, AboutIsDisabledWhileItsBoxIsOpen) {
    std::vector<bool> enabledWhileOpen;
    view.aboutShown = [&] {
        enabledWhileOpen.push_back(form.Enabled(Control::btnAbout));
        enabledWhileOpen.push_back(view.enabled.at(Control::btnAbout));
    };
    form.btnAboutClick();
    EXPECT_EQ(enabledWhileOpen, (std::vector<bool>{false, false}));
    EXPECT_TRUE(form.Enabled(Control::btnAbout));
    EXPECT_TRUE(view.enabled.at(Control::btnAbout));
    // One focus move, back to the button that opened the box.
    EXPECT_EQ(view.focus, std::vector<Control>{Control::btnAbout});
}

// Unlike a failure while proposing, this one passes on to the caller. The button has to be enabled
// and refreshed on the way out, or the user could not open the box again.
TEST_F(Form, AboutComesBackWhenItsBoxFails) {
    view.aboutShown = [] { throw std::runtime_error("no box"); };
    EXPECT_THROW(form.btnAboutClick(), std::runtime_error);
    EXPECT_TRUE(form.Enabled(Control::btnAbout));
    EXPECT_TRUE(view.enabled.at(Control::btnAbout));
}

TEST_F(Form, EncodingSelectionIsShown) {
    form.CharCodeChanged(1);
    EXPECT_EQ(form.CharCodeIndex(), 1);
    EXPECT_EQ(form.Options().charCodeIndex, 1);
    // The test does not set the view's copy of the number, as Type does for text, so this holds
    // only if the form refreshed the group.
    ExpectViewShowsModel();
}

}  // namespace
}  // namespace kovrin::form
