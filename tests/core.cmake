add_executable(wd_core_tests
  random_source_test.cpp
  convert_test.cpp
  errors_test.cpp
  worm_test.cpp
  generation_test.cpp
  memory_test.cpp
  cell_region_test.cpp
  row_pool_test.cpp
  step_thread_test.cpp
  tree_table_test.cpp
  dance_option_table_test.cpp
  output_paths_test.cpp
)
target_link_libraries(wd_core_tests PRIVATE wormdance::simulation wormdance::test_support
                      wormdance::warnings GTest::gtest_main)
gtest_discover_tests(wd_core_tests
                     PROPERTIES TIMEOUT ${unit_test_limit}
                     DISCOVERY_TIMEOUT ${test_discovery_limit})

# Memory refusals before any crash, hang or kill: the renderer swept under an address-space
# limit, and the window's first Lines under one (where a virtual X server is to hand).
if(WORMDANCE_GUI)
  set(memory_limits_window $<TARGET_FILE:wormdance>)
endif()
add_test(NAME memory_limits
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/memory_limits.sh $<TARGET_FILE:wormdance-render>
          ${CMAKE_CURRENT_BINARY_DIR}/memory_limits ${memory_limits_window})
set_tests_properties(memory_limits PROPERTIES SKIP_RETURN_CODE 77 RESOURCE_LOCK xvfb_run TIMEOUT ${long_test_limit})

# Replaces operator new to make one allocation fail, so it is a binary of its own.
add_executable(wd_walk_memory_test walk_memory_test.cpp)
target_link_libraries(wd_walk_memory_test PRIVATE wormdance::simulation wormdance::test_support
                      wormdance::warnings GTest::gtest_main)
gtest_discover_tests(wd_walk_memory_test
                     PROPERTIES TIMEOUT ${unit_test_limit}
                     DISCOVERY_TIMEOUT ${test_discovery_limit})
