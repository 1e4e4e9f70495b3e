add_executable(wd_picture_tests
  picture_test.cpp
)
target_link_libraries(wd_picture_tests PRIVATE wd_picture GTest::gtest_main)
gtest_discover_tests(wd_picture_tests)
