add_executable(wd_picture_tests
  picture_test.cpp
  pass_exactness_test.cpp
  color_ramp_test.cpp
  dance_session_test.cpp
  restarting_dance_test.cpp
)
target_link_libraries(wd_picture_tests PRIVATE wormdance::picture wormdance::test_support
                      wormdance::warnings
                      GTest::gtest_main)
# The random dances take tens of seconds here.
gtest_discover_tests(wd_picture_tests
                     PROPERTIES TIMEOUT ${long_test_limit}
                     DISCOVERY_TIMEOUT ${test_discovery_limit})

# The tests below drive the Qt adapters, or read pictures back and handle files through Qt.
if(NOT TARGET Qt6::Gui)
  return()
endif()

add_executable(wd_picture_qt_tests
  picture_qt_test.cpp
  picture_memory_test.cpp
)
target_link_libraries(wd_picture_qt_tests PRIVATE wormdance::picture_qt wormdance::test_support
                      wormdance::warnings
                      GTest::gtest_main)
gtest_discover_tests(wd_picture_qt_tests
                     PROPERTIES TIMEOUT ${unit_test_limit}
                     DISCOVERY_TIMEOUT ${test_discovery_limit})

# The tests decode animations with libwebp's own decoder.
find_package(PkgConfig REQUIRED)
pkg_check_modules(libwebpdemux REQUIRED IMPORTED_TARGET libwebpdemux)
# Videos with FFmpeg's decoders, GIFs with giflib's.
pkg_check_modules(ffmpeg_decoders REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
find_package(GIF REQUIRED)

add_executable(wd_render_tool_tests
  render_tool_test.cpp
  render_size_test.cpp
  frame_files_test.cpp
  frame_pipeline_test.cpp
  progress_bar_test.cpp
  video_outputs_test.cpp
)
# Qt only to read the pictures back and run the tool; the renderer itself loads no Qt.
target_link_libraries(wd_render_tool_tests PRIVATE wormdance::render_tool wormdance::test_support
                      PkgConfig::libwebpdemux PkgConfig::ffmpeg_decoders GIF::GIF Qt6::Gui wormdance::warnings
                      GTest::gtest_main)
target_compile_definitions(wd_render_tool_tests PRIVATE WORMDANCE_RENDER_PATH="$<TARGET_FILE:wormdance-render>")
add_dependencies(wd_render_tool_tests wormdance-render)
gtest_discover_tests(wd_render_tool_tests
                     PROPERTIES TIMEOUT ${unit_test_limit}
                     DISCOVERY_TIMEOUT ${test_discovery_limit})

add_executable(wd_picture_files_tests
  file_writer_test.cpp
  picture_files_test.cpp
)
target_link_libraries(wd_picture_files_tests PRIVATE wormdance::picture_qt wormdance::test_support PkgConfig::libwebpdemux PkgConfig::libacl
                      wormdance::warnings
                      GTest::gtest_main)
gtest_discover_tests(wd_picture_files_tests
                     PROPERTIES TIMEOUT ${unit_test_limit}
                     DISCOVERY_TIMEOUT ${test_discovery_limit})
