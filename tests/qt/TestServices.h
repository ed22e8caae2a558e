#pragma once

#include "form/MainForm.h"

namespace kovrin::testing {

// What the program's start-up hands a window, for a window under test: the real file layer and
// encoder of typed text. The quit button, which would end the test program, fails the test.
const form::Services& WindowServices();

}  // namespace kovrin::testing
