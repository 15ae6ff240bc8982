# vucan_library(<name> SOURCES <files...> [LIBS ...]): a static library of the listed sources.
function(vucan_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# vucan_test(<name> [SERIAL] SOURCES <files...> [LIBS ...] [SCREENS <WxH...>]): one GoogleTest executable of the
# listed sources.
# SERIAL: its tests read back what they drew on the shared display, so no other test may run beside them.
# SCREENS: its tests run once per screen size, each on an X server of its own with that screen (OwnDisplay).
# Its tests see only the tests' own fonts (VUCAN_TEST_FONTCONFIG, set in tests/).
function(vucan_test name)
  cmake_parse_arguments(ARG "SERIAL" "" "SOURCES;LIBS;SCREENS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  set(serial FALSE)
  if(ARG_SERIAL)
    set(serial TRUE)
  endif()
  if(NOT ARG_SCREENS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 RUN_SERIAL ${serial}
                         ENVIRONMENT FONTCONFIG_FILE=${VUCAN_TEST_FONTCONFIG})
  endif()
  foreach(screen IN LISTS ARG_SCREENS)
    gtest_discover_tests(${name} TEST_SUFFIX "@${screen}" NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300 RUN_SERIAL ${serial} ENVIRONMENT FONTCONFIG_FILE=${VUCAN_TEST_FONTCONFIG}
                         ENVIRONMENT_MODIFICATION VUCAN_TEST_SCREEN=set:${screen})
  endforeach()
endfunction()

# vucan_fallback_font_test(<suite> <filter>): the suite's tests that match the GoogleTest filter, run once more with
# DejaVu's faces alone (VUCAN_TEST_FONTCONFIG_DEJAVU): a machine without Arial's metrics, where wide texts are set
# smaller to fit. The suite is one of the SERIAL ones.
function(vucan_fallback_font_test suite filter)
  add_test(NAME ${suite}_dejavu_only COMMAND ${suite} --gtest_filter=${filter} --gtest_brief=1)
  set_tests_properties(${suite}_dejavu_only PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE
                       ENVIRONMENT FONTCONFIG_FILE=${VUCAN_TEST_FONTCONFIG_DEJAVU})
endfunction()
