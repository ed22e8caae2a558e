#pragma once

#include <array>

#include "engine/TextLayout.h"
#include "tests/support/LiteralReference.h"

namespace kovrin::testing {

// A layout a run can decide, as the engine takes it and as the literal reference does.
struct LayoutPair {
    const char* name;
    TextLayout engine;
    reference::Layout reference;
};

// Every one: each line end with either rule; the first is the one of texts in Shift_JIS with CR LF.
inline const std::array<LayoutPair, 6>& AllLayouts() {
    static const std::array<LayoutPair, 6> layouts = {{
        {"CrLfShiftJis", {BreakRule::ShiftJis, LineEnd::CrLf}, {"\r\n", true}},
        {"CrLfEveryLineEnd", {BreakRule::EveryLineEnd, LineEnd::CrLf}, {"\r\n", false}},
        {"LfShiftJis", {BreakRule::ShiftJis, LineEnd::Lf}, {"\n", true}},
        {"LfEveryLineEnd", {BreakRule::EveryLineEnd, LineEnd::Lf}, {"\n", false}},
        {"CrShiftJis", {BreakRule::ShiftJis, LineEnd::Cr}, {"\r", true}},
        {"CrEveryLineEnd", {BreakRule::EveryLineEnd, LineEnd::Cr}, {"\r", false}},
    }};
    return layouts;
}

}  // namespace kovrin::testing
