# The window's tests: Qt Test programs driving the real TForm1 on the offscreen platform
# (no display needed), and one script that runs the real program in a virtual X server.
find_package(Qt6 REQUIRED COMPONENTS Test)

function(wormdance_ui_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE wormdance::ui wormdance::test_support wormdance::warnings
                        Qt6::Test)
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                                          TIMEOUT ${unit_test_limit})
endfunction()

wormdance_ui_test(wd_ui_timer_tests ui_timer_test.cpp)

wormdance_ui_test(wd_ui_form_tests ui_form_test.cpp)
target_compile_definitions(wd_ui_form_tests PRIVATE WORMDANCE_RENDER_PATH="$<TARGET_FILE:wormdance-render>")
add_dependencies(wd_ui_form_tests wormdance-render)

# Showing an error with memory exhausted (this program replaces operator new).
wormdance_ui_test(wd_ui_error_fallback_tests ui_error_fallback_test.cpp)

# The program's command line: --help, --version, Qt's own options, the rest refused.
wormdance_ui_test(wd_ui_command_line_tests ui_command_line_test.cpp)
target_compile_definitions(wd_ui_command_line_tests PRIVATE WORMDANCE_PATH="$<TARGET_FILE:wormdance>")
add_dependencies(wd_ui_command_line_tests wormdance)

# The real program in a real X window (a virtual X server); skipped without one.
add_test(NAME ui_window
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/ui_window.sh $<TARGET_FILE:wormdance>
          $<TARGET_FILE:wormdance-render> ${CMAKE_CURRENT_BINARY_DIR}/ui_window)
set_tests_properties(ui_window PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT ${long_test_limit})

# The real program on Qt's Wayland platform under a headless compositor (weston), and on X
# with the Wayland platform installed: it starts, shows its window and ends; skipped
# without weston, a virtual X server or Qt's Wayland platform.
foreach(platform wayland x11)
  add_test(NAME ui_platform_${platform}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/ui_platform.sh ${platform} $<TARGET_FILE:wormdance>
            ${CMAKE_CURRENT_BINARY_DIR}/ui_platform_${platform})
  set_tests_properties(ui_platform_${platform} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT ${unit_test_limit})
endforeach()
