// Whole runs from the Windows main window: paths typed into the boxes, the run button clicked,
// the boxes answered, the document on disk and the focus where the run leaves it.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

#include "platform/Unicode.h"
#include "tests/support/MessageTexts.h"
#include "tests/support/RowName.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkedExample.h"
#include "tests/win32/WindowDriver.h"
#include "win32/WideText.h"

namespace kovrin::testing {
namespace {

using kovrin::testing::PrintTo;

using win32::Part;

// On Windows a path holds UTF-16, so wstring() hands over the same units, lone surrogates
// included, and the boxes get exactly the name on disk.
std::wstring WideOf(const std::filesystem::path& path) {
    return path.wstring();
}

// Message texts are compared as UTF-8, so a path that a box is expected to quote is converted with
// this before it is joined to the sentence.
std::string Utf8Of(const std::filesystem::path& path) {
    return text::Utf8FromPathOrReplace(path);
}

// No answer is scripted, so the success box gets the script's fallback, Cancel. The focus must
// reach btnQuit all the same, as the box offers OK alone.
TEST(RunFromWindow, TypedPathsToTheSuccessBoxWithTheDocumentOnDisk) {
    TempFolder folder;
    const std::filesystem::path source = folder.Write(u8"議事録.txt", kExampleSource);
    const std::filesystem::path save = folder / u8"議事録.html";
    WindowDriver w;
    w.TypeInto(Part::txtFile, WideOf(source));
    w.TypeInto(Part::txtSave, WideOf(save));
    w.Click(Part::btnGo);

    // An assertion rather than an expectation: the lines below index boxes[0], which does not
    // exist if nothing was shown.
    ASSERT_EQ(w.Script().boxes.size(), 1u);
    EXPECT_EQ(w.Script().boxes[0].caption, texts::kSucceededCaption);
    EXPECT_EQ(w.Script().boxes[0].text, texts::kSucceeded);
    EXPECT_EQ(w.Script().boxes[0].buttons, Buttons::Ok);
    EXPECT_EQ(ReadBytes(save), kExampleDocument);
    // The run reads the source and must leave its bytes as they were.
    EXPECT_EQ(ReadBytes(source), kExampleSource);
    EXPECT_EQ(w.FocusName(), "btnQuit");
}

TEST(RunFromWindow, PathWithALoneSurrogateIsRefusedWithTheBadNameBox) {
    // Windows can name a file so; UTF-8 cannot, and a stand-in character would name another file.
    TempFolder folder;
    // A decoy. If the lone surrogate were turned into U+FFFD on the way, the path would name this
    // readable file and the run would succeed instead of being refused.
    folder.Write(u8"memo\uFFFD.txt", kExampleSource);
    // 0xD800 is the first half of a surrogate pair. The full stop after it is no second half, so
    // the name is not valid UTF-16.
    const std::wstring lone = WideOf(folder / "memo") + wchar_t{0xD800} + L".txt";
    WindowDriver w;
    // Pasted, say: an edit box holds any UTF-16.
    SetWindowTextW(w.Item(Part::txtFile), lone.c_str());
    w.Pump();
    // The save path is well formed, so the refusal can come only from the source path.
    w.TypeInto(Part::txtSave, WideOf(folder / "memo.html"));
    w.Click(Part::btnGo);

    ASSERT_EQ(w.Script().boxes.size(), 1u);
    EXPECT_EQ(w.Script().boxes[0].caption, "KOVRIN - エラー");
    EXPECT_EQ(w.Script().boxes[0].text, "指定したファイル名が正しくありませんでした。");
    EXPECT_FALSE(std::filesystem::exists(folder / "memo.html"));
    // The refused text stays in the box unit for unit, so the user can still see and correct what
    // was entered.
    EXPECT_EQ(TextOf(w.Item(Part::txtFile)), lone);
}

TEST(RunFromWindow, OptionsSetInTheWindowReachTheDocument) {
    TempFolder folder;
    // The blank line parts two paragraphs, so ab and cd each get a p element of their own. All of
    // the text is ASCII, which has the same bytes in Shift_JIS as in UTF-8; the encoding chosen
    // therefore shows only in the charset of the meta line.
    const std::filesystem::path source = folder.Write("memo.txt", "ab\r\n\r\ncd");
    WindowDriver w;
    w.TypeInto(Part::txtFile, WideOf(source));
    w.TypeInto(Part::txtSave, WideOf(folder / "memo.html"));
    w.TypeInto(Part::txtTitle, L"Notes");
    w.Click(Part::rbShiftJis);
    w.Click(Part::chkCss);
    w.Click(Part::chkTagBr);
    w.Click(Part::btnGo);
    EXPECT_EQ(ReadBytes(folder / "memo.html"),
              "<html>\r\n<head>\r\n<title>Notes</title>\r\n"
              "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=shift_jis\">\r\n"
              "</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n"
              "<p>\r\nab\r\n</p>\r\n<p>\r\ncd</p>\r\n</body>\r\n</html>");
}

TEST(RunFromWindow, EncodingOfTheChosenSourceIsSelectedAndDeclared) {
    TempFolder folder;
    // Nothing but the bytes themselves marks this source as UTF-8: they carry no byte order mark.
    const std::filesystem::path source = folder.Write(u8"議事録.txt",
                                                      "\xE8\xAD\xB0\xE4\xBA\x8B\xE9\x8C\xB2\r\n"
                                                      "\xE4\xBA\x8C\xE8\xA1\x8C\xE7\x9B\xAE");
    WindowDriver w;
    // Selected first, so that finding rbUtf8 checked below can only be the effect of choosing the
    // file.
    w.Click(Part::rbShiftJis);
    // Must be set before btnFile is clicked: without a choose function the scripted dialog returns
    // no file, as if the user had cancelled.
    w.Script().choose = [&](const auto&) {
        return form::FileChoice{text::Utf16FromPathOrReplace(source), 0};
    };
    w.Click(Part::btnFile);
    EXPECT_EQ(SendMessageW(w.Item(Part::rbUtf8), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(w.Item(Part::rbShiftJis), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // Nothing was typed into txtSave. Choosing the source filled it in, with the same folder and
    // name and the extension .html.
    EXPECT_EQ(TextOf(w.Item(Part::txtSave)), WideOf(folder / u8"議事録.html"));

    // The source was closed again: the run holds it, and writes the title in the UTF-8 declared.
    w.TypeInto(Part::txtTitle, L"日本語");
    w.Click(Part::btnGo);
    // Choosing a file is recorded in the script's opened list and not in boxes, so the success box
    // is the only entry.
    ASSERT_EQ(w.Script().boxes.size(), 1u);
    EXPECT_EQ(w.Script().boxes[0].text, texts::kSucceeded);
    EXPECT_EQ(
        ReadBytes(folder / u8"議事録.html"),
        "<html>\r\n<head>\r\n<title>\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E</title>\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
        "</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n"
        "<p>\r\n\xE8\xAD\xB0\xE4\xBA\x8B\xE9\x8C\xB2<br>\r\n\xE4\xBA\x8C\xE8\xA1\x8C\xE7\x9B\xAE</p>\r\n"
        "</body>\r\n</html>");
}

TEST(RunFromWindow, CancelAtTheOverwriteQuestionKeepsTheFile) {
    TempFolder folder;
    const std::filesystem::path source = folder.Write("memo.txt", kExampleSource);
    const std::filesystem::path save = folder.Write("memo.html", "old");
    WindowDriver w;
    // Answers are matched to boxes by position, so this one goes to the first box, the overwrite
    // question.
    w.Script().answers = {Answer::Cancel};
    w.TypeInto(Part::txtFile, WideOf(source));
    w.TypeInto(Part::txtSave, WideOf(save));
    w.Click(Part::btnGo);

    ASSERT_EQ(w.Script().boxes.size(), 1u) << "nothing more after Cancel";
    EXPECT_EQ(w.Script().boxes[0].caption, texts::kOverwriteCaption);
    EXPECT_EQ(w.Script().boxes[0].text, Utf8Of(save) + texts::kOverwrite);
    EXPECT_EQ(w.Script().boxes[0].buttons, Buttons::OkCancel);
    // The old bytes are still there, so the save file must not be opened for writing before the
    // question has been answered.
    EXPECT_EQ(ReadBytes(save), "old");
    // After a run that wrote nothing the focus is back on the run button; after a success it is on
    // btnQuit.
    EXPECT_EQ(w.FocusName(), "btnGo");
}

TEST(RunFromWindow, OkAtTheOverwriteQuestionReplacesTheFile) {
    TempFolder folder;
    const std::filesystem::path source = folder.Write("memo.txt", kExampleSource);
    // Long old contents: if the new document is shorter, a tail left over from these 5000 bytes
    // would make the comparison below fail.
    const std::filesystem::path save = folder.Write("memo.html", std::string(5000, 'x'));
    WindowDriver w;
    // The first Ok answers the overwrite question, the second the success box that follows it.
    w.Script().answers = {Answer::Ok, Answer::Ok};
    w.TypeInto(Part::txtFile, WideOf(source));
    w.TypeInto(Part::txtSave, WideOf(save));
    w.Click(Part::btnGo);
    ASSERT_EQ(w.Script().boxes.size(), 2u);
    EXPECT_EQ(w.Script().boxes[1].caption, texts::kSucceededCaption);
    EXPECT_EQ(ReadBytes(save), kExampleDocument);
}

TEST(RunFromWindow, MissingSourceIsReportedWithItsPath) {
    TempFolder folder;
    WindowDriver w;
    w.TypeInto(Part::txtFile, WideOf(folder / u8"ない.txt"));
    w.TypeInto(Part::txtSave, WideOf(folder / "out.html"));
    w.Click(Part::btnGo);
    ASSERT_EQ(w.Script().boxes.size(), 1u);
    EXPECT_EQ(w.Script().boxes[0].caption, texts::kSourceMissingCaption);
    EXPECT_EQ(w.Script().boxes[0].text, Utf8Of(folder / u8"ない.txt") + texts::kSourceMissing);
    // ReadBytes yields this marker where there is no file, so the failed run left no empty
    // document behind.
    EXPECT_EQ(ReadBytes(folder / "out.html"), "<missing>");
}

// The file error box keeps its sentence and adds a line naming the file at fault, the step and the
// system's cause: here the save file, whose folder is missing.
TEST(RunFromWindow, FileErrorBoxNamesTheSaveFileAndTheCause) {
    TempFolder folder;
    const std::filesystem::path source = folder.Write("memo.txt", kExampleSource);
    // The folder "missing" is not created, so the source can be read but the save file cannot be
    // made. As no file exists there, no overwrite question comes first.
    const std::filesystem::path save = folder / "missing" / "memo.html";
    WindowDriver w;
    w.TypeInto(Part::txtFile, WideOf(source));
    w.TypeInto(Part::txtSave, WideOf(save));
    w.Click(Part::btnGo);

    ASSERT_EQ(w.Script().boxes.size(), 1u);
    EXPECT_EQ(w.Script().boxes[0].caption, texts::kFileErrorCaption);
    EXPECT_EQ(w.Script().boxes[0].text,
              texts::kFileError + "\n" + Utf8Of(save) +
                  ": 保存ファイルを作れません: ファイルまたはフォルダーがありません。");
    EXPECT_EQ(ReadBytes(save), "<missing>");
    EXPECT_EQ(w.FocusName(), "btnGo");
}

// The run's boxes as the system shows them: the focus is where the run's ending puts it once the
// box has closed and the window is active again.
struct SystemBoxRow {
    const char* name;
    // Picks the ending: true lets the run succeed, false makes creating the save file fail.
    bool saveFolderExists;
    std::string caption;
    std::string focus;
};

class RunWithTheSystemsBoxes : public ::testing::TestWithParam<SystemBoxRow> {};

TEST_P(RunWithTheSystemsBoxes, FocusAfterTheBoxCloses) {
    const SystemBoxRow& row = GetParam();
    TempFolder folder;
    const std::filesystem::path source = folder.Write("memo.txt", kExampleSource);
    const std::filesystem::path save =
        row.saveFolderExists ? folder / "memo.html" : folder / "missing" / "memo.html";
    // The system's own dialogs take the place of the scripted ones, so w.Script() records no boxes
    // here and the caption is read from the real window.
    WindowDriver w(std::make_unique<win32::SystemDialogs>());
    w.TypeInto(Part::txtFile, WideOf(source));
    w.TypeInto(Part::txtSave, WideOf(save));
    std::string caption;
    // Must be set up before the click. The box runs its own message loop inside Click, and that
    // loop delivers the timer that finds it; Click does not return until the box has closed. The
    // locals captured by reference are therefore still alive.
    WhenShown(L"#32770", [&](HWND box) {
        caption = Narrow(TextOf(box));
        // Posted to the control with the focus, so the action returns first and the box's own loop
        // then takes Return as pressing its default button.
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
    });
    w.Click(Part::btnGo);
    // Handles messages that closing the box and activating the window again may have left, before
    // the focus is read.
    w.Pump();
    EXPECT_EQ(caption, row.caption);
    EXPECT_EQ(w.FocusName(), row.focus);
    EXPECT_EQ(ReadBytes(save), row.saveFolderExists ? kExampleDocument : "<missing>");
}

INSTANTIATE_TEST_SUITE_P(
    Endings, RunWithTheSystemsBoxes,
    ::testing::Values(SystemBoxRow{"SucceededOnQuit", true, texts::kSucceededCaption, "btnQuit"},
                      SystemBoxRow{"FileErrorBackOnRun", false, texts::kFileErrorCaption, "btnGo"}),
    RowName());

// With no source named, the run ends silently: neither a message box nor the error box appears.
TEST(RunFromWindow, EmptySourceBoxShowsNothing) {
    WindowDriver w;
    w.Click(Part::btnGo);
    EXPECT_TRUE(w.Script().boxes.empty());
    EXPECT_TRUE(w.Script().errors.empty());
}

}  // namespace
}  // namespace kovrin::testing
