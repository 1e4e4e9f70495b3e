# The window's tests: Qt Test programs driving the real TForm1 on the offscreen platform
# (no display needed), and one script that runs the real program in a virtual X server.
find_package(Qt6 REQUIRED COMPONENTS Test)

function(wormdance_ui_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE wormdance::ui wormdance::test_support wormdance::warnings
                        Qt6::Test)
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  add_test(NAME ${name} COMMAND ${name})
  # Qt's file dialog keeps its history in the user's configuration: a folder of the build's
  # own, not the home of whoever runs the tests. Two screens: a large one, where the window
  # opens as designed, and an 800 x 600 one beside it, too small for it.
  set_tests_properties(${name} PROPERTIES
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/support/offscreen_screens.json;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/config-home"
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
# The tests that start a virtual X server with xvfb-run -a take turns: two that start at
# once can pick the same free display number, and one of the servers then fails.
add_test(NAME ui_window
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/ui_window.sh $<TARGET_FILE:wormdance>
          $<TARGET_FILE:wormdance-render> ${CMAKE_CURRENT_BINARY_DIR}/ui_window)
set_tests_properties(ui_window PROPERTIES SKIP_RETURN_CODE 77 RESOURCE_LOCK xvfb_run TIMEOUT ${long_test_limit})

# The real program on Qt's Wayland platform under a headless compositor (weston), and on X
# with the Wayland platform installed: it starts, shows its window and ends; skipped
# without weston, a virtual X server or Qt's Wayland platform.
foreach(platform wayland x11)
  add_test(NAME ui_platform_${platform}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/ui_platform.sh ${platform} $<TARGET_FILE:wormdance>
            ${CMAKE_CURRENT_BINARY_DIR}/ui_platform_${platform})
  # Its X server picks a free display itself, but between xvfb-run's look for a free one
  # and its server's start it may take that one: it takes turns with them too.
  set_tests_properties(ui_platform_${platform} PROPERTIES SKIP_RETURN_CODE 77 RESOURCE_LOCK xvfb_run
                       TIMEOUT ${unit_test_limit})
endforeach()

# The window on screens too small for it: it fits them, and every control stays in reach.
add_test(NAME ui_small_screen
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/ui_small_screen.sh $<TARGET_FILE:wormdance>
          ${CMAKE_CURRENT_BINARY_DIR}/ui_small_screen)
set_tests_properties(ui_small_screen PROPERTIES SKIP_RETURN_CODE 77 RESOURCE_LOCK xvfb_run TIMEOUT ${unit_test_limit})

# Saving and copying the picture: its actions, the file, the clipboard and the save dialog.
wormdance_ui_test(wd_ui_save_tests ui_save_test.cpp)

# Recording the window: the animated WebP, the GIF and the videos decoded again, their
# failures, the close.
if(NOT TARGET PkgConfig::ffmpeg_decoders)
  pkg_check_modules(ffmpeg_decoders REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
endif()
find_package(GIF REQUIRED)
wormdance_ui_test(wd_ui_record_tests ui_record_test.cpp)
target_link_libraries(wd_ui_record_tests PRIVATE PkgConfig::libwebpdemux PkgConfig::ffmpeg_decoders GIF::GIF)

# The picture on the whole screen: F11 and back, the dance and the picture's keys there.
wormdance_ui_test(wd_ui_full_screen_tests ui_full_screen_test.cpp)
add_test(NAME ui_full_screen
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/ui_full_screen.sh $<TARGET_FILE:wormdance>
          $<TARGET_FILE:wormdance-render> ${CMAKE_CURRENT_BINARY_DIR}/ui_full_screen)
set_tests_properties(ui_full_screen PROPERTIES SKIP_RETURN_CODE 77 RESOURCE_LOCK xvfb_run TIMEOUT ${unit_test_limit})
# The same at a fractional scale, where Qt's logical pixels fall short of the screen.
add_test(NAME ui_full_screen_scaled
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/ui_full_screen_scaled.sh $<TARGET_FILE:wormdance>
          ${CMAKE_CURRENT_BINARY_DIR}/ui_full_screen_scaled)
set_tests_properties(ui_full_screen_scaled PROPERTIES SKIP_RETURN_CODE 77 RESOURCE_LOCK xvfb_run TIMEOUT ${unit_test_limit})
# Started with --full-screen: straight into it, the dance running; Escape leaves it.
add_test(NAME ui_full_screen_start
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/ui_full_screen_start.sh $<TARGET_FILE:wormdance>
          ${CMAKE_CURRENT_BINARY_DIR}/ui_full_screen_start)
set_tests_properties(ui_full_screen_start PROPERTIES SKIP_RETURN_CODE 77 RESOURCE_LOCK xvfb_run TIMEOUT ${unit_test_limit})

# The screensaver in a virtual X server: its pictures, its window, its end.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WORMDANCE_TEST_XCB REQUIRED IMPORTED_TARGET xcb)
add_executable(wd_x_test_window x_test_window.cpp)
target_link_libraries(wd_x_test_window PRIVATE PkgConfig::WORMDANCE_TEST_XCB wormdance::exact_float wormdance::warnings)
add_test(NAME ui_saver
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/ui_saver.sh $<TARGET_FILE:wormdance> $<TARGET_FILE:wormdance-render>
          $<TARGET_FILE:wd_x_test_window> ${CMAKE_CURRENT_BINARY_DIR}/ui_saver)
set_tests_properties(ui_saver PROPERTIES SKIP_RETURN_CODE 77 RESOURCE_LOCK xvfb_run TIMEOUT ${unit_test_limit})
# The same on a server without MIT-SHM: the pictures as plain requests.
add_test(NAME ui_saver_plain_puts
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/ui_saver.sh $<TARGET_FILE:wormdance> $<TARGET_FILE:wormdance-render>
          $<TARGET_FILE:wd_x_test_window> ${CMAKE_CURRENT_BINARY_DIR}/ui_saver_plain_puts)
set_tests_properties(ui_saver_plain_puts PROPERTIES ENVIRONMENT "X_SERVER_OPTIONS=-extension MIT-SHM"
                     SKIP_RETURN_CODE 77 RESOURCE_LOCK xvfb_run TIMEOUT ${unit_test_limit})

# The screensaver under the real xscreensaver, run by an ordinary user; skipped unless root.
add_test(NAME ui_xscreensaver
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/xscreensaver.sh $<TARGET_FILE:wormdance> ${CMAKE_CURRENT_BINARY_DIR}/ui_xscreensaver)
set_tests_properties(ui_xscreensaver PROPERTIES SKIP_RETURN_CODE 77 RESOURCE_LOCK xvfb_run TIMEOUT ${unit_test_limit})

# The screensaver's options.
add_executable(wd_saver_options_tests saver_options_test.cpp)
target_link_libraries(wd_saver_options_tests PRIVATE wormdance::saver wormdance::warnings GTest::gtest_main)
gtest_discover_tests(wd_saver_options_tests PROPERTIES TIMEOUT ${unit_test_limit})

# The window's steps on their own thread: what they read, what waits, closing.
wormdance_ui_test(wd_ui_steps_tests ui_steps_test.cpp)
