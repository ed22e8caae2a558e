// The Windows main window, driven in-process: its frame, places and font, the start state, the
// wiring of every control to the window model (ticks, texts, the encoding, the buttons), the tab
// order both ways, the hints, and an exception from a handler.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/RowName.h"
#include "tests/support/TempFolder.h"
#include "tests/win32/WindowDriver.h"
#include "win32/WindowFont.h"

namespace kovrin::testing {
namespace {

using kovrin::testing::PrintTo;

using win32::Part;

// The order matters: TickedBoxes lists names in it, and TickedInModel adds them in the same one,
// so a single expected string serves for both.
constexpr Part kCheckBoxes[] = {Part::chkTagHeader, Part::chkTitle, Part::chkCharCode,
                                Part::chkCss,       Part::chkTagP,  Part::chkTagBr,
                                Part::chkEscape,    Part::chkLinks, Part::chkRuby};

// The controls whose enabled state follows the ticks of others; the encoding group is its frame
// and its four items.
constexpr Part kDependants[] = {Part::chkTitle,    Part::txtTitle,   Part::chkCharCode, Part::rgrpCharCode,
                                Part::rbIso2022jp, Part::rbShiftJis, Part::rbEucJp,     Part::rbUtf8,
                                Part::chkCss,      Part::txtCss};

// Reads the tick the control shows, for check boxes and radio buttons alike; the model is read
// separately through ReadOptions.
bool Ticked(HWND item) {
    return SendMessageW(item, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Joins the names of the enabled dependants with single spaces, in the order of kDependants. With
// none enabled the result is empty.
std::string EnabledDependants(const WindowDriver& w) {
    std::string names;
    for (const Part part : kDependants) {
        if (IsWindowEnabled(w.Item(part))) names += (names.empty() ? "" : " ") + NameOf(part);
    }
    return names;
}

// The ticks as the window shows them, for comparison with TickedInModel.
std::string TickedBoxes(const WindowDriver& w) {
    std::string names;
    for (const Part part : kCheckBoxes) {
        if (Ticked(w.Item(part))) names += (names.empty() ? "" : " ") + NameOf(part);
    }
    return names;
}

// The same list built from the options the model hands out. A box that changes on screen without
// reaching the model makes the two strings differ.
std::string TickedInModel(WindowDriver& w) {
    const ConversionOptions options = w.Window().ReadOptions();
    std::string names;
    // The name is turned into a std::string first, because the two sides would otherwise both be
    // plain pointers, which can't be added.
    const auto add = [&](bool ticked, const char* name) {
        if (ticked) names += (names.empty() ? "" : " ") + std::string(name);
    };
    // Keep these calls in the order of kCheckBoxes; a new check box needs an entry in both places.
    add(options.tagHeader, "chkTagHeader");
    add(options.title, "chkTitle");
    add(options.charCode, "chkCharCode");
    add(options.css, "chkCss");
    add(options.tagP, "chkTagP");
    add(options.tagBr, "chkTagBr");
    add(options.escape, "chkEscape");
    add(options.links, "chkLinks");
    add(options.ruby, "chkRuby");
    return names;
}

// Looks at the start state twice, in the controls and in the model, so that a default set on one
// side alone is caught.
TEST(MainWindow, StartsWithEveryOptionAtItsDefault) {
    WindowDriver w;
    EXPECT_EQ(TickedBoxes(w), "chkTagHeader chkTitle chkCharCode chkCss chkTagP chkTagBr");
    // Relies on the values of Part running from 0 up to kPartCount without a gap.
    for (std::size_t i = 0; i < win32::kPartCount; ++i)
        EXPECT_TRUE(IsWindowEnabled(w.Item(static_cast<Part>(i)))) << NameOf(static_cast<Part>(i));
    for (const Part edit : {Part::txtFile, Part::txtSave, Part::txtTitle, Part::txtCss})
        EXPECT_EQ(TextOf(w.Item(edit)), L"") << NameOf(edit);
    EXPECT_TRUE(Ticked(w.Item(Part::rbIso2022jp)));
    EXPECT_FALSE(Ticked(w.Item(Part::rbShiftJis)));
    EXPECT_FALSE(Ticked(w.Item(Part::rbEucJp)));
    EXPECT_FALSE(Ticked(w.Item(Part::rbUtf8)));
    EXPECT_EQ(w.FocusName(), "txtFile");

    const ConversionOptions options = w.Window().ReadOptions();
    EXPECT_EQ(TickedInModel(w), "chkTagHeader chkTitle chkCharCode chkCss chkTagP chkTagBr");
    // Index 0 is the first radio button, rbIso2022jp, the one found ticked above.
    EXPECT_EQ(options.charCodeIndex, 0);
    EXPECT_EQ(options.titleText, "");
    EXPECT_EQ(options.cssHref, "");
}

TEST(MainWindow, FrameCaptionIconAndNoMenu) {
    WindowDriver w;
    HWND window = w.Window().Handle();
    EXPECT_EQ(TextOf(window), L"KOVRIN - メイン");
    wchar_t className[32] = {};
    GetClassNameW(window, className, 32);
    EXPECT_STREQ(className, L"TfrmKovrin");

    RECT frame{};
    GetWindowRect(window, &frame);
    EXPECT_EQ(frame.left, 193);
    EXPECT_EQ(frame.top, 107);
    RECT client{};
    GetClientRect(window, &client);
    // The client area is measured, not the frame, because the frame's thickness depends on the
    // system. Its rectangle starts at 0, 0, so right and bottom are the width and height.
    EXPECT_EQ(client.right, 545);
    EXPECT_EQ(client.bottom, 275);

    // An ordinary resizable frame with the usual title-bar buttons; no menu.
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    // WS_OVERLAPPEDWINDOW is several bits together. Comparing with the whole value demands them
    // all, where a plain test for non-zero would accept one.
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
    EXPECT_EQ(GetMenu(window), nullptr);
    // The program's icon in the title bar and on the task bar.
    EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_SMALL, 0), 0);
    EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0);
}

// Where each control stands at 96 dots per inch, in the window's client area, and its size.
// Labels take the size of their text, and check boxes and radio buttons may grow to the right
// to show theirs: for them only the least width is given.
struct PlaceRow {
    Part part;
    // A RECT used as a store for four numbers: right and bottom hold sizes, not edges, so it can't
    // be passed to Windows functions or compared with PlaceOf's result as it stands.
    RECT place;  // left, top, width, height
    // When true, the width is a minimum and a height of 0 means that the height isn't checked.
    bool fitsText;
};

// Both the place test and the scaling test read this table, the latter multiplying it by 3/2, so
// the numbers must stay those of 96 dots per inch. The encoding items stand side by side inside
// their frame: 160 + 103 = 263, 263 + 103 = 366, 366 + 103 = 469, and 469 + 52 = 521, short of the
// frame's right edge at 152 + 377 = 529.
const PlaceRow kPlaces[] = {
    {Part::lblFile, {16, 12, 0, 0}, true},
    {Part::txtFile, {88, 8, 361, 20}, false},
    {Part::btnFile, {456, 6, 73, 25}, false},
    {Part::lblSave, {16, 36, 0, 0}, true},
    {Part::txtSave, {88, 32, 361, 20}, false},
    {Part::grpKovrin, {8, 56, 529, 169}, false},
    {Part::chkTagHeader, {16, 72, 137, 17}, true},
    {Part::chkTitle, {40, 96, 105, 17}, true},
    {Part::txtTitle, {152, 94, 377, 20}, false},
    {Part::chkCharCode, {40, 128, 105, 17}, true},
    {Part::rgrpCharCode, {152, 120, 377, 33}, false},
    {Part::rbIso2022jp, {160, 133, 103, 16}, true},
    {Part::rbShiftJis, {263, 133, 103, 16}, true},
    {Part::rbEucJp, {366, 133, 103, 16}, true},
    {Part::rbUtf8, {469, 133, 52, 16}, true},
    {Part::chkCss, {40, 160, 97, 17}, true},
    {Part::txtCss, {152, 158, 377, 20}, false},
    {Part::chkTagP, {16, 184, 169, 17}, true},
    {Part::chkTagBr, {16, 200, 169, 17}, true},
    {Part::chkEscape, {192, 184, 161, 17}, true},
    {Part::chkLinks, {192, 200, 161, 17}, true},
    {Part::chkRuby, {360, 184, 169, 17}, true},
    {Part::btnQuit, {8, 232, 89, 25}, false},
    {Part::btnAbout, {392, 240, 57, 17}, false},
    {Part::btnGo, {456, 232, 81, 25}, false},
};

// The width a control needs to show all of its text in its font.
LONG NeededWidth(HWND item) {
    // Must start at zero: a width passed in asks a button for the height that goes with that
    // width.
    SIZE ideal{};
    // Buttons, check boxes and radio buttons can answer this with room for their mark included. A
    // label doesn't know the message and returns 0, so its text is measured below.
    if (SendMessageW(item, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)) && ideal.cx > 0)
        return ideal.cx;
    HDC dc = GetDC(item);
    // A fresh device context holds the system font, which would give the wrong width, so the
    // control's own font is selected first. The earlier one goes back before the context is
    // released.
    const HGDIOBJ before = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(item, WM_GETFONT, 0, 0)));
    const std::wstring text = TextOf(item);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, before);
    ReleaseDC(item, dc);
    return extent.cx;
}

class MainWindowPlaces : public ::testing::TestWithParam<PlaceRow> {};

// Opens a new window for each row and checks one control, so a misplaced control fails under its
// own name and doesn't hide the others.
TEST_P(MainWindowPlaces, AtItsPlaceShowingItsWholeText) {
    const PlaceRow& row = GetParam();
    WindowDriver w;
    HWND item = w.Item(row.part);
    const RECT place = PlaceOf(item);
    EXPECT_EQ(place.left, row.place.left);
    EXPECT_EQ(place.top, row.place.top);
    const LONG width = place.right - place.left;
    const LONG height = place.bottom - place.top;
    // Controls of fixed size must match exactly, and nothing further applies to them.
    if (!row.fitsText) {
        EXPECT_EQ(width, row.place.right);
        EXPECT_EQ(height, row.place.bottom);
        return;
    }
    // Two lower limits: the width in the table, and the room the text needs in the font in use.
    EXPECT_GE(width, row.place.right);
    EXPECT_GE(width, NeededWidth(item)) << "its text would be cut off";
    // Labels carry 0 here, as their height comes from the font.
    if (row.place.bottom != 0) {
        EXPECT_EQ(height, row.place.bottom);
    }
}

// GoogleTest finds this overload through the namespace of PlaceRow and prints the control's name
// in failures instead of the bytes of the struct.
void PrintTo(const PlaceRow& row, std::ostream* out) {
    *out << NameOf(row.part);
}

// PlaceRow has no name of its own, so the test's name comes from the part. GoogleTest requires
// unique names, hence one row for each control in kPlaces.
struct PartName {
    std::string operator()(const ::testing::TestParamInfo<PlaceRow>& row) const {
        return NameOf(row.param.part);
    }
};

INSTANTIATE_TEST_SUITE_P(EveryControl, MainWindowPlaces, ::testing::ValuesIn(kPlaces), PartName());

TEST(MainWindow, EveryControlUsesTheWindowFont) {
    WindowDriver w;
    for (std::size_t i = 0; i < win32::kPartCount; ++i) {
        HWND item = w.Item(static_cast<Part>(i));
        LOGFONTW font{};
        // Stops at a control that has no font set: the lines below would then compare an empty
        // LOGFONTW.
        ASSERT_NE(
            GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(item, WM_GETFONT, 0, 0)), sizeof font, &font),
            0)
            << NameOf(static_cast<Part>(i));
        // The test machine's Wine lists "ＭＳ Ｐゴシック" (a stand-in face under that name).
        EXPECT_STREQ(font.lfFaceName, L"ＭＳ Ｐゴシック") << NameOf(static_cast<Part>(i));
        // Twelve pixels at 96 dots per inch are 12 * 72 / 96 = 9 points.
        EXPECT_EQ(font.lfHeight, -12) << NameOf(static_cast<Part>(i));
        EXPECT_EQ(font.lfCharSet, SHIFTJIS_CHARSET) << NameOf(static_cast<Part>(i));
    }
}

// Plays both halves of a scaling change by hand, then checks the frame, the places and the fonts
// against the 96-dot table times 144 / 96 = 1.5.
TEST(MainWindow, AnotherScalingLaysTheWindowOutAgain) {
    WindowDriver w;
    HWND window = w.Window().Handle();
    // What Windows sends when the window is moved to a monitor at 150 %: first the question
    // of the size there, answered with the client area scaled inside that scaling's frame, then
    // the change, with a place of that size.
    SIZE size{};
    ASSERT_TRUE(SendMessageW(window, WM_GETDPISCALEDSIZE, 144, reinterpret_cast<LPARAM>(&size)));
    // The client area of 545 by 275 times 1.5 is 817.5 by 412.5, rounded up to 818 by 413. The
    // frame is added for 144 dots per inch, since its thickness needn't grow by exactly the same
    // factor.
    RECT frameThere{0, 0, 818, 413};
    AdjustWindowRectExForDpi(&frameThere, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE, 0,
                             144);
    EXPECT_EQ(size.cx, frameThere.right - frameThere.left);
    EXPECT_EQ(size.cy, frameThere.bottom - frameThere.top);

    // Built from the size the window has just answered, as Windows does, at a place it can't have
    // had before, so that the move shows as well.
    RECT suggested{300, 200, 300 + size.cx, 200 + size.cy};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT frame{};
    GetWindowRect(window, &frame);
    EXPECT_EQ(frame.left, 300);
    EXPECT_EQ(frame.top, 200);
    EXPECT_EQ(frame.right - frame.left, size.cx);
    EXPECT_EQ(frame.bottom - frame.top, size.cy);
    for (const PlaceRow& row : kPlaces) {
        const RECT place = PlaceOf(w.Item(row.part));
        // MulDiv rounds a half up, where plain integer division would drop it: the width 361
        // becomes 542, not 541.
        EXPECT_EQ(place.left, MulDiv(row.place.left, 3, 2)) << NameOf(row.part);
        EXPECT_EQ(place.top, MulDiv(row.place.top, 3, 2)) << NameOf(row.part);
        if (!row.fitsText) {
            EXPECT_EQ(place.right - place.left, MulDiv(row.place.right, 3, 2)) << NameOf(row.part);
            EXPECT_EQ(place.bottom - place.top, MulDiv(row.place.bottom, 3, 2)) << NameOf(row.part);
        } else {
            // Text doesn't grow by exactly 1.5 with its font, so these controls are held to the
            // width their text needs now, not to a scaled number.
            EXPECT_GE(place.right - place.left, NeededWidth(w.Item(row.part))) << NameOf(row.part);
        }
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(w.Item(row.part), WM_GETFONT, 0, 0)), sizeof font,
                   &font);
        // The start height of -12 times 1.5. An unchanged -12 would mean that the places were
        // scaled but the font wasn't made anew.
        EXPECT_EQ(font.lfHeight, -18) << NameOf(row.part);
    }
    EXPECT_EQ(w.Window().Dpi(), 144u);
}

// The face where "ＭＳ Ｐゴシック" is missing.
struct FaceRow {
    const char* name;
    // The order in this list carries no meaning; the preference is ChooseWindowFace's own.
    std::vector<std::wstring> installed;
    std::wstring chosen;
};

class WindowFaceChoice : public ::testing::TestWithParam<FaceRow> {};

// Tests the choice alone, without a window, so the result doesn't depend on the fonts of the
// machine running it.
TEST_P(WindowFaceChoice, FirstPresentJapaneseFace) {
    const FaceRow& row = GetParam();
    // Answers for the row's list in place of the system's fonts. Names must match exactly,
    // including full-width letters.
    const auto installed = [&](std::wstring_view face) {
        for (const std::wstring& present : row.installed)
            if (present == face) return true;
        return false;
    };
    // The second argument is the face to fall back on. It is returned even though the last row's
    // list doesn't contain it.
    EXPECT_EQ(Narrow(win32::ChooseWindowFace(installed, L"Segoe UI")), Narrow(row.chosen));
}

// Taken together the rows fix a ranking: the Japanese name beats Yu Gothic UI and Meiryo UI, MS
// PGothic beats Yu Gothic UI, and Yu Gothic UI beats Meiryo UI even when listed after it.
INSTANTIATE_TEST_SUITE_P(
    Faces, WindowFaceChoice,
    ::testing::Values(
        FaceRow{"WindowsFaceFirst", {L"Meiryo UI", L"Yu Gothic UI", L"ＭＳ Ｐゴシック"}, L"ＭＳ Ｐゴシック"},
        FaceRow{"WindowsFaceByItsEnglishName", {L"Yu Gothic UI", L"MS PGothic"}, L"MS PGothic"},
        FaceRow{"YuGothicUiWithoutTheSupplementalFonts", {L"Meiryo UI", L"Yu Gothic UI"}, L"Yu Gothic UI"},
        FaceRow{"MeiryoUiOnAnOlderWindows", {L"Meiryo UI", L"MS UI Gothic"}, L"Meiryo UI"},
        FaceRow{"TheSystemFaceWithoutAnyOfThem", {L"Arial"}, L"Segoe UI"}),
    RowName());

// Each check box wired to the model: a click changes the tick, the model follows, and the
// enabling rules reach the window.
struct RuleRow {
    const char* name;
    // Clicked in this order on a window in its start state, so a box ticked at the start is
    // unticked by its first click.
    std::vector<Part> clicks;
    // Expected of the controls and of the model alike, in the order of kCheckBoxes.
    std::string ticked;
    std::string enabled;
};

// What EnabledDependants returns when nothing is disabled, so it must follow the order of
// kDependants.
const char* const kAllDependants =
    "chkTitle txtTitle chkCharCode rgrpCharCode rbIso2022jp rbShiftJis rbEucJp rbUtf8 chkCss txtCss";

class EnablingRules : public ::testing::TestWithParam<RuleRow> {};

// Performs the clicks and then looks at three things: the ticks shown, the ticks in the model, and
// which dependants the model's rules left enabled.
TEST_P(EnablingRules, ClicksReachTheModelAndItsRulesTheWindow) {
    const RuleRow& row = GetParam();
    WindowDriver w;
    for (const Part part : row.clicks) w.Click(part);
    EXPECT_EQ(TickedBoxes(w), row.ticked);
    EXPECT_EQ(TickedInModel(w), row.ticked);
    EXPECT_EQ(EnabledDependants(w), row.enabled);
}

// Turning the header off disables its dependants but leaves their ticks alone. So with the
// encoding unticked first, turning the header off and on again brings back chkCharCode but not its
// group, which still follows its own box.
INSTANTIATE_TEST_SUITE_P(
    Clicks, EnablingRules,
    ::testing::Values(
        RuleRow{"HeaderOffDisablesAllSix",
                {Part::chkTagHeader},
                "chkTitle chkCharCode chkCss chkTagP chkTagBr",
                ""},
        RuleRow{"HeaderOnAgain",
                {Part::chkTagHeader, Part::chkTagHeader},
                "chkTagHeader chkTitle chkCharCode chkCss chkTagP chkTagBr",
                kAllDependants},
        RuleRow{"TitleOff",
                {Part::chkTitle},
                "chkTagHeader chkCharCode chkCss chkTagP chkTagBr",
                "chkTitle chkCharCode rgrpCharCode rbIso2022jp rbShiftJis rbEucJp rbUtf8 chkCss txtCss"},
        RuleRow{"CharCodeOff",
                {Part::chkCharCode},
                "chkTagHeader chkTitle chkCss chkTagP chkTagBr",
                "chkTitle txtTitle chkCharCode chkCss txtCss"},
        RuleRow{"CssOff",
                {Part::chkCss},
                "chkTagHeader chkTitle chkCharCode chkTagP chkTagBr",
                "chkTitle txtTitle chkCharCode rgrpCharCode rbIso2022jp rbShiftJis rbEucJp rbUtf8 chkCss"},
        RuleRow{"CharCodeOffThenHeaderOffAndOn",
                {Part::chkCharCode, Part::chkTagHeader, Part::chkTagHeader},
                "chkTagHeader chkTitle chkCss chkTagP chkTagBr",
                "chkTitle txtTitle chkCharCode chkCss txtCss"},
        RuleRow{"ParagraphsOff",
                {Part::chkTagP},
                "chkTagHeader chkTitle chkCharCode chkCss chkTagBr",
                kAllDependants},
        RuleRow{"LineBreaksOff",
                {Part::chkTagBr},
                "chkTagHeader chkTitle chkCharCode chkCss chkTagP",
                kAllDependants},
        RuleRow{"RewritingOnTiesNothing",
                {Part::chkEscape, Part::chkLinks, Part::chkRuby},
                "chkTagHeader chkTitle chkCharCode chkCss chkTagP chkTagBr chkEscape chkLinks chkRuby",
                kAllDependants},
        RuleRow{"HeaderOffLeavesRubyTicked",
                {Part::chkRuby, Part::chkTagHeader},
                "chkTitle chkCharCode chkCss chkTagP chkTagBr chkRuby",
                ""}),
    RowName());

// The keyboard route to the same result as a click: the tick, the model and the dependants must
// all follow.
TEST(MainWindow, SpaceBarTicksTheFocusedBox) {
    WindowDriver w;
    SetFocus(w.Item(Part::chkTagHeader));
    w.Press(VK_SPACE);
    EXPECT_FALSE(Ticked(w.Item(Part::chkTagHeader)));
    EXPECT_FALSE(w.Window().ReadOptions().tagHeader);
    EXPECT_EQ(EnabledDependants(w), "");
}

TEST(MainWindow, TypedTextReachesTheModel) {
    WindowDriver w;
    w.TypeInto(Part::txtTitle, L"議事録 <1>");
    w.TypeInto(Part::txtCss, L"style.css");
    const ConversionOptions options = w.Window().ReadOptions();
    // The title arrives as typed, with its angle brackets; nothing is escaped at this point.
    EXPECT_EQ(options.titleText, "議事録 <1>");
    EXPECT_EQ(options.cssHref, "style.css");
    // Disabled, the box keeps its text and the run still reads it.
    w.Click(Part::chkTitle);
    EXPECT_FALSE(IsWindowEnabled(w.Item(Part::txtTitle)));
    EXPECT_EQ(TextOf(w.Item(Part::txtTitle)), L"議事録 <1>");
    EXPECT_EQ(w.Window().ReadOptions().titleText, "議事録 <1>");
}

// Setting text from code isn't held to an edit control's limit, but typing is. The test therefore
// sets a long path and types the ending.
TEST(MainWindow, EditBoxesSetNoLimitOfTheirOwn) {
    WindowDriver w;
    // Longer than an edit control takes from the keyboard unless told otherwise (30,000).
    const std::wstring longPath = L"C:\\" + std::wstring(40000, L'a');
    HWND source = w.Item(Part::txtFile);
    SetWindowTextW(source, longPath.c_str());
    SetFocus(source);
    // Start and end both past the last character put the caret there with nothing selected, so the
    // typing adds to the path instead of replacing it.
    SendMessageW(source, EM_SETSEL, longPath.size(), static_cast<LPARAM>(longPath.size()));
    w.Type(L".txt");
    // The path is 3 + 40,000 characters and four are typed, which makes 40,007. A control still at
    // its default limit would refuse the keys and stay at 40,003.
    EXPECT_EQ(TextOf(source).size(), longPath.size() + 4);
    w.Click(Part::btnGo);
    // Stops here if the run showed no box, since the next lines read the first one.
    ASSERT_EQ(w.Script().boxes.size(), 1u);
    EXPECT_EQ(w.Script().boxes[0].text.substr(0, 4), "C:\\a");
    // Finding the ending exactly at the path's old length shows that the box's text begins with
    // the whole path, with nothing cut or put before it.
    EXPECT_EQ(w.Script().boxes[0].text.find(".txt\n"), longPath.size()) << "the run took the whole path";
}

// The index in the model follows the order of the buttons, 0 to 3. The click also gives rbEucJp
// the focus, which the arrow keys below start from.
TEST(MainWindow, EncodingChosenByClickOrArrowKeys) {
    WindowDriver w;
    w.Click(Part::rbEucJp);
    EXPECT_EQ(w.Window().ReadOptions().charCodeIndex, 2);
    EXPECT_FALSE(Ticked(w.Item(Part::rbIso2022jp)));

    // The arrow keys move the selection and the focus within the group, round its ends.
    w.Press(VK_RIGHT);
    EXPECT_EQ(w.FocusName(), "rbUtf8");
    EXPECT_TRUE(Ticked(w.Item(Part::rbUtf8)));
    EXPECT_FALSE(Ticked(w.Item(Part::rbEucJp)));
    EXPECT_EQ(w.Window().ReadOptions().charCodeIndex, 3);
    // From the last item the selection goes round to the first, index 3 to 0. The second press to
    // the left further down crosses the same end the other way.
    w.Press(VK_RIGHT);
    EXPECT_EQ(w.FocusName(), "rbIso2022jp");
    EXPECT_EQ(w.Window().ReadOptions().charCodeIndex, 0);
    w.Press(VK_RIGHT);
    EXPECT_EQ(w.FocusName(), "rbShiftJis");
    EXPECT_TRUE(Ticked(w.Item(Part::rbShiftJis)));
    EXPECT_EQ(w.Window().ReadOptions().charCodeIndex, 1);
    w.Press(VK_LEFT);
    EXPECT_EQ(w.Window().ReadOptions().charCodeIndex, 0);
    w.Press(VK_LEFT);
    EXPECT_EQ(w.FocusName(), "rbUtf8");
    EXPECT_EQ(w.Window().ReadOptions().charCodeIndex, 3);

    // A check box does not pass the arrow keys on.
    SetFocus(w.Item(Part::chkTagP));
    w.Press(VK_DOWN);
    EXPECT_EQ(w.FocusName(), "chkTagP");
}

// Presses Tab, or Shift+Tab when going backwards, and notes the focus after each press. The
// starting control isn't in the result unless the walk comes back to it.
std::vector<std::string> TabWalk(WindowDriver& w, Part from, int steps, bool backwards) {
    SetFocus(w.Item(from));
    std::vector<std::string> seen;
    for (int i = 0; i < steps; ++i) {
        w.Press(VK_TAB, backwards);
        seen.push_back(w.FocusName());
    }
    return seen;
}

// The stops after txtFile, ending with txtFile itself once the walk has gone round. It holds for
// the start state: of the encoding items only the selected one is a stop, and a disabled control
// would drop out.
const std::vector<std::string> kTabOrder = {
    "btnFile",     "txtSave", "chkTagHeader", "chkTitle", "txtTitle", "chkCharCode",
    "rbIso2022jp", "chkCss",  "txtCss",       "chkTagP",  "chkTagBr", "chkEscape",
    "chkLinks",    "chkRuby", "btnGo",        "btnAbout", "btnQuit",  "txtFile"};

TEST(MainWindow, TabVisitsEveryStopInOrderAndWraps) {
    WindowDriver w;
    // As many steps as kTabOrder has entries, so one full round.
    EXPECT_EQ(TabWalk(w, Part::txtFile, 18, false), kTabOrder);
}

TEST(MainWindow, ShiftTabGoesBackwards) {
    WindowDriver w;
    // Reversed without its last entry: txtFile is where the walk starts, so the first stop
    // backwards is btnQuit and txtFile comes last.
    std::vector<std::string> expected(kTabOrder.rbegin() + 1, kTabOrder.rend());
    expected.push_back("txtFile");
    EXPECT_EQ(TabWalk(w, Part::txtFile, 18, true), expected);
}

TEST(MainWindow, TheEncodingGroupIsOneStopAtItsSelectedItem) {
    WindowDriver w;
    // rbShiftJis is in the middle of the group and rbUtf8 at its end, so a walk that simply
    // entered at the first or the last item would fail for one of them.
    for (const Part item : {Part::rbShiftJis, Part::rbUtf8}) {
        w.Click(item);
        EXPECT_EQ(TabWalk(w, Part::chkCharCode, 2, false),
                  (std::vector<std::string>{NameOf(item), "chkCss"}));
        // Coming from behind must land on the selected item too, not on the item nearest to
        // chkCss.
        EXPECT_EQ(TabWalk(w, Part::chkCss, 1, true), std::vector<std::string>{NameOf(item)});
    }
}

TEST(MainWindow, TabPassesOverDisabledControls) {
    WindowDriver w;
    w.Click(Part::chkTagHeader);
    // With the header off, the controls between it and chkTagP are disabled, so one press crosses
    // them in either direction.
    EXPECT_EQ(TabWalk(w, Part::chkTagHeader, 1, false), std::vector<std::string>{"chkTagP"});
    EXPECT_EQ(TabWalk(w, Part::chkTagP, 1, true), std::vector<std::string>{"chkTagHeader"});
}

// The file dialog is scripted, so an opened dialog is the sign that btnFile was pressed. Enter in
// the edit box must leave that list empty, and Enter on the button adds one entry.
TEST(MainWindow, EnterPressesTheFocusedButtonOnly) {
    WindowDriver w;
    w.Script().choose = [](const auto&) { return form::FileChoice{u"D:\\data\\memo.txt", 0}; };
    SetFocus(w.Item(Part::txtFile));
    w.Press(VK_RETURN);
    EXPECT_TRUE(w.Script().opened.empty()) << "Enter in an edit box pressed a button";
    SetFocus(w.Item(Part::btnFile));
    w.Press(VK_RETURN);
    EXPECT_EQ(w.Script().opened.size(), 1u);
    EXPECT_EQ(TextOf(w.Item(Part::txtFile)), L"D:\\data\\memo.txt");
}

// A tooltip control is a separate popup owned by the window, not one of its children, so it is
// looked for among the thread's windows. Returns null when there is none.
HWND HintsOf(HWND window) {
    // The callback of EnumThreadWindows can't capture, so both the owner to look for and the
    // result travel through its LPARAM.
    struct Search {
        HWND owner;
        HWND found;
    } search{window, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND candidate, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            GetClassNameW(candidate, name, 64);
            // The class alone isn't enough, as other windows of the thread may have tooltips of
            // their own.
            if (std::wstring(name) == TOOLTIPS_CLASSW && GetWindow(candidate, GW_OWNER) == s.owner) {
                s.found = candidate;
                // FALSE ends the search at the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring HintOf(HWND hints, HWND window, HWND item) {
    wchar_t text[256] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = window;
    tool.uId = reinterpret_cast<UINT_PTR>(item);
    // Tells the tooltip that uId is a window handle. The tool is found by hwnd and uId together,
    // so both must be what the window registered.
    tool.uFlags = TTF_IDISHWND;
    // The first message already copies the hint here and is told no length, so the buffer must be
    // roomy. The second is given the size, 256.
    tool.lpszText = text;
    if (!SendMessageW(hints, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool))) return L"<none>";
    SendMessageW(hints, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
    return text;
}

TEST(MainWindow, HintsOnTitleAndStyleSheetOnly) {
    WindowDriver w;
    HWND hints = HintsOf(w.Window().Handle());
    ASSERT_NE(hints, nullptr);
    // The count rules out hints on other controls, of which txtFile below is one example.
    EXPECT_EQ(SendMessageW(hints, TTM_GETTOOLCOUNT, 0, 0), 2);
    EXPECT_EQ(Narrow(HintOf(hints, w.Window().Handle(), w.Item(Part::txtTitle))),
              "ここにページタイトルを入力します。");
    EXPECT_EQ(Narrow(HintOf(hints, w.Window().Handle(), w.Item(Part::txtCss))),
              "ここにスタイルシートのhrefを入力します。");
    EXPECT_EQ(Narrow(HintOf(hints, w.Window().Handle(), w.Item(Part::txtFile))), "<none>");
}

TEST(MainWindow, ChosenFileFillsBothPathsAndTheDialogReopensThere) {
    WindowDriver w;
    w.Script().choose = [](const auto&) { return form::FileChoice{u"D:\\データ\\memo.old.txt", 1}; };
    w.Click(Part::btnFile);
    EXPECT_EQ(Narrow(TextOf(w.Item(Part::txtFile))), "D:\\データ\\memo.old.txt");
    // The last extension alone is replaced: memo.old.txt becomes memo.old.html and keeps its inner
    // dot.
    EXPECT_EQ(Narrow(TextOf(w.Item(Part::txtSave))), "D:\\データ\\memo.old.html");

    // An empty result means that the dialog was cancelled.
    w.Script().choose = [](const auto&) { return std::nullopt; };
    w.Click(Part::btnFile);
    w.Click(Part::btnFile);
    ASSERT_EQ(w.Script().opened.size(), 3u);
    // The first opening has no earlier choice to start from.
    EXPECT_FALSE(w.Script().opened[0].has_value());
    // Checked for both later openings, because the second follows a cancelled dialog, which must
    // not make the window forget the last choice.
    for (const std::size_t later : {1u, 2u}) {
        ASSERT_TRUE(w.Script().opened[later].has_value());
        EXPECT_EQ(w.Script().opened[later]->path, u"D:\\データ\\memo.old.txt");
        EXPECT_EQ(w.Script().opened[later]->fileType, 1u);
    }
    EXPECT_EQ(Narrow(TextOf(w.Item(Part::txtSave))), "D:\\データ\\memo.old.html");
}

// Files dropped on the window, made in a folder of the test's own; "sub" is a folder there.
struct DropRow {
    const char* name;
    std::vector<std::string> names;
    // Whether the drop is accepted; a refused one must leave both edit boxes as they were.
    bool taken;
};

class DroppedFiles : public ::testing::TestWithParam<DropRow> {};

// What the shell hands a window for a drop: the files' full paths, each ended by a null
// character, the list by another.
HGLOBAL Drop(const std::vector<std::filesystem::path>& paths) {
    std::wstring list;
    // Adding the null as a character keeps it in the string, where a null at the end of a literal
    // would be lost.
    for (const std::filesystem::path& path : paths) list += path.wstring() + L'\0';
    list += L'\0';
    // The block is zeroed, so the fields not set below, the drop point among them, are 0. With
    // WM_DROPFILES it passes to the receiver, which releases it through DragFinish; the test must
    // not free it after posting.
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
    auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
    // The distance in bytes from the start of the block to the list, which is copied right behind
    // the header. The next line marks the list as wide characters; without it the names would be
    // read as single bytes.
    files->pFiles = sizeof(DROPFILES);
    files->fWide = TRUE;
    std::memcpy(files + 1, list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    return memory;
}

// Builds the files on disk, posts a drop of the row's names and reads both edit boxes. The files
// must exist, since a folder has to be told apart from a file.
TEST_P(DroppedFiles, OneFileIsTakenAsAChoice) {
    const DropRow& row = GetParam();
    TempFolder folder;
    folder.Write("memo.txt", "memo");
    folder.Write("note.txt", "note");
    std::filesystem::create_directory(folder / "sub");
    std::vector<std::filesystem::path> paths;
    for (const std::string& name : row.names) paths.push_back(folder / name);

    WindowDriver w;
    // Typed beforehand so that both outcomes show: an accepted drop replaces it and a refused one
    // leaves it.
    w.TypeInto(Part::txtSave, L"typed.html");
    PostMessageW(w.Window().Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(Drop(paths)), 0);
    w.Pump();
    if (row.taken) {
        EXPECT_EQ(TextOf(w.Item(Part::txtFile)), (folder / "memo.txt").wstring());
        // An accepted drop fills the save path as a choice in the dialog does, with the extension
        // changed.
        EXPECT_EQ(TextOf(w.Item(Part::txtSave)), (folder / "memo.html").wstring());
    } else {
        EXPECT_EQ(TextOf(w.Item(Part::txtFile)), L"");
        EXPECT_EQ(TextOf(w.Item(Part::txtSave)), L"typed.html");
    }
    // A refusal is silent: no message box in either case.
    EXPECT_TRUE(w.Script().boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Drops, DroppedFiles,
                         ::testing::Values(DropRow{"OneFile", {"memo.txt"}, true},
                                           DropRow{"AFolderIsRefused", {"sub"}, false},
                                           DropRow{"TwoFilesAreRefused", {"memo.txt", "note.txt"}, false}),
                         RowName());

struct ThrowRow {
    const char* name;
    // Chooses between a std::runtime_error and a thrown int, which has no message to show.
    bool standard;
    std::wstring shown;
};

class ExceptionInAHandler : public ::testing::TestWithParam<ThrowRow> {};

// Lets the scripted dialog throw on its first call and work on the second, to show that the error
// is reported and the message loop survives it.
TEST_P(ExceptionInAHandler, IsShownAndTheWindowGoesOn) {
    const ThrowRow& row = GetParam();
    WindowDriver w;
    int calls = 0;
    w.Script().choose = [&](const auto&) -> std::optional<form::FileChoice> {
        // The counter lives outside the lambda and is captured by reference, so the second click
        // sees 2 and gets a file.
        if (++calls == 1) {
            if (row.standard) throw std::runtime_error("ダイアログを開けません");
            throw 42;
        }
        return form::FileChoice{u"C:\\memo.txt", 0};
    };
    w.Click(Part::btnFile);
    // Stops here when nothing was reported, as the next line reads the first entry.
    ASSERT_EQ(w.Script().errors.size(), 1u);
    EXPECT_EQ(Narrow(w.Script().errors[0]), Narrow(row.shown));
    // The failed choice must leave the path empty, not half filled.
    EXPECT_EQ(TextOf(w.Item(Part::txtFile)), L"");

    // The loop went on: the same button works the next time.
    w.Click(Part::btnFile);
    EXPECT_EQ(TextOf(w.Item(Part::txtFile)), L"C:\\memo.txt");
    EXPECT_EQ(TextOf(w.Item(Part::txtSave)), L"C:\\memo.html");
    // Still one: the second click added no error.
    EXPECT_EQ(w.Script().errors.size(), 1u);
}

// A standard exception is shown with its own message, anything else with a fixed sentence.
INSTANTIATE_TEST_SUITE_P(Kinds, ExceptionInAHandler,
                         ::testing::Values(ThrowRow{"StandardException", true, L"ダイアログを開けません"},
                                           ThrowRow{"AnythingElse", false,
                                                    L"予期しないエラーが発生しました。"}),
                         RowName());

}  // namespace
}  // namespace kovrin::testing
