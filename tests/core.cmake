add_executable(wd_core_tests
  random_source_test.cpp
  convert_test.cpp
  errors_test.cpp
  worm_test.cpp
  generation_test.cpp
  cell_region_test.cpp
  row_pool_test.cpp
)
target_link_libraries(wd_core_tests PRIVATE wd_simulation wd_test_support wd_warnings GTest::gtest_main)
gtest_discover_tests(wd_core_tests)
