add_executable(wd_picture_tests
  picture_test.cpp
  pass_exactness_test.cpp
  color_ramp_test.cpp
)
target_link_libraries(wd_picture_tests PRIVATE wd_picture wd_test_support wd_warnings GTest::gtest_main)
gtest_discover_tests(wd_picture_tests)

add_executable(wd_picture_qt_tests
  picture_qt_test.cpp
  picture_memory_test.cpp
)
target_link_libraries(wd_picture_qt_tests PRIVATE wd_picture_qt wd_test_support wd_warnings GTest::gtest_main)
gtest_discover_tests(wd_picture_qt_tests)

# The tests decode animations with libwebp's own decoder.
find_package(PkgConfig REQUIRED)
pkg_check_modules(libwebpdemux REQUIRED IMPORTED_TARGET libwebpdemux)

add_executable(wd_render_tool_tests
  render_tool_test.cpp
  render_size_test.cpp
  frame_pipeline_test.cpp
  progress_bar_test.cpp
)
target_link_libraries(wd_render_tool_tests PRIVATE wd_render_tool wd_test_support PkgConfig::libwebpdemux wd_warnings
                      GTest::gtest_main)
target_compile_definitions(wd_render_tool_tests PRIVATE WORMDANCE_RENDER_PATH="$<TARGET_FILE:wormdance-render>"
                           WORMDANCE_VERSION="${PROJECT_VERSION}")
add_dependencies(wd_render_tool_tests wormdance-render)
gtest_discover_tests(wd_render_tool_tests)

add_executable(wd_picture_files_tests
  file_writer_test.cpp
  picture_files_test.cpp
)
target_link_libraries(wd_picture_files_tests PRIVATE wd_picture_qt PkgConfig::libwebpdemux wd_warnings GTest::gtest_main)
gtest_discover_tests(wd_picture_files_tests)
