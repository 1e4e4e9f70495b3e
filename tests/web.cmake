# The web page in a real browser (web_page_test.py): scripts/web builds the site into the
# build folder first, then headless Chromium shows it beside wormdance-render's pictures.
# Registered where Emscripten and Chromium are installed, and always under CI, where a
# missing tool fails the test instead of skipping it.
find_program(WORMDANCE_EMCC emcc)
find_program(WORMDANCE_CHROMIUM chromium)
if(TARGET wormdance-render AND ((WORMDANCE_EMCC AND WORMDANCE_CHROMIUM) OR "$ENV{CI}" STREQUAL "true"))
  set(web_site ${CMAKE_CURRENT_BINARY_DIR}/web_site)
  add_test(NAME web_site_build
    COMMAND env WEB_BUILD_DIR=${CMAKE_BINARY_DIR}/web-build bash ${PROJECT_SOURCE_DIR}/scripts/web build ${web_site})
  set_tests_properties(web_site_build PROPERTIES FIXTURES_SETUP web_site TIMEOUT ${long_test_limit})
  # Debian's own Python, which has python3-selenium.
  add_test(NAME web_page
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/web_page_test.py ${web_site}
            $<TARGET_FILE:wormdance-render> ${PROJECT_SOURCE_DIR}/web/serve.py)
  set_tests_properties(web_page PROPERTIES FIXTURES_REQUIRED web_site SKIP_RETURN_CODE 77
                                           TIMEOUT ${long_test_limit})
endif()
