# Every failure path of the fault table and the hostile input driven through the window: each
# run ends with its boxes and loses nothing, and the same window then converts another file.
add_executable(WindowSurvivesTest WindowSurvivesTest.cpp)
set_target_properties(WindowSurvivesTest PROPERTIES AUTOMOC ON)
target_link_libraries(WindowSurvivesTest PRIVATE kovrin_qt_test_support kovrin::test_support
                      kovrin_robustness_support kovrin::warnings)
add_test(NAME qt.WindowSurvivesTest COMMAND WindowSurvivesTest)
# A run that blocked on a FIFO or a device would hang: the timeout makes that a failure.
set_tests_properties(qt.WindowSurvivesTest PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
