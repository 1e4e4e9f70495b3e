add_executable(wd_core_tests
  random_source_test.cpp
  convert_test.cpp
  errors_test.cpp
  worm_test.cpp
  generation_test.cpp
)
target_link_libraries(wd_core_tests PRIVATE wd_simulation wd_test_support wd_warnings GTest::gtest_main)
gtest_discover_tests(wd_core_tests)

# Replaces operator new to make one allocation fail, so it is a binary of its own.
add_executable(wd_walk_memory_test walk_memory_test.cpp)
target_link_libraries(wd_walk_memory_test PRIVATE wd_simulation wd_test_support wd_warnings GTest::gtest_main)
gtest_discover_tests(wd_walk_memory_test)
