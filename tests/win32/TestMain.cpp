#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

// The window program's start, up to its message loop: the common controls it draws with.
int main(int argc, char** argv) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
