# vucan_library(<name> SOURCES <files...> [LIBS ...]): a static library of the listed sources.
function(vucan_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# vucan_support_contact(<address>): the header SupportContact.h with the address as kSupportContact, for the
# targets that link vucan_support_contact. Written as a C string, so any address makes valid code.
function(vucan_support_contact address)
  string(REPLACE "\\" "\\\\" escaped "${address}")
  string(REPLACE "\"" "\\\"" escaped "${escaped}")
  string(REPLACE "\n" "\\n" escaped "${escaped}")
  set(dir ${PROJECT_BINARY_DIR}/settings)
  file(CONFIGURE OUTPUT ${dir}/SupportContact.h CONTENT [=[
// Generated from the build setting VUCAN_UPDATE_CONTACT; do not edit.
#pragma once

/// Whom users send their log files to, and whom they are told to contact when the update server fails them.
constexpr const char* kSupportContact = "@escaped@";
]=] @ONLY)
  add_library(vucan_support_contact INTERFACE)
  target_include_directories(vucan_support_contact INTERFACE ${dir})
endfunction()

# vucan_test(<name> [SERIAL] [FONTS] SOURCES <files...> [LIBS ...] [SCREENS <WxH...>]): one GoogleTest executable of
# the listed sources.
# SERIAL: its tests read back what they drew on the shared display, so no other test may run beside them.
# FONTS: its tests lay out and draw text in windows and hold only with the tests' own fonts; without them
# (VUCAN_TEST_FONTS off, set in tests/fonts) the suite is built but none of its tests is run.
# SCREENS: its tests run once per screen size, each on an X server of its own with that screen (OwnDisplay); a size
# followed by "+openbox" ("1024x768+openbox") runs them once more under that window manager, as a desktop has one.
# Its tests see only the tests' own fonts (VUCAN_TEST_FONTCONFIG, set in tests/) where these are there.
function(vucan_test name)
  cmake_parse_arguments(ARG "SERIAL;FONTS" "" "SOURCES;LIBS;SCREENS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  if(ARG_FONTS AND NOT VUCAN_TEST_FONTS)
    return()
  endif()
  set(serial FALSE)
  if(ARG_SERIAL)
    set(serial TRUE)
  endif()
  set(environment)
  if(VUCAN_TEST_FONTS)
    set(environment ENVIRONMENT FONTCONFIG_FILE=${VUCAN_TEST_FONTCONFIG})
  endif()
  if(NOT ARG_SCREENS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 RUN_SERIAL ${serial} ${environment})
  endif()
  foreach(screen IN LISTS ARG_SCREENS)
    gtest_discover_tests(${name} TEST_SUFFIX "@${screen}" NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300 RUN_SERIAL ${serial} ${environment}
                         ENVIRONMENT_MODIFICATION VUCAN_TEST_SCREEN=set:${screen})
  endforeach()
endfunction()

# vucan_fallback_font_test(<suite> <filter>): the suite's tests that match the GoogleTest filter, run once more with
# DejaVu's faces alone (VUCAN_TEST_FONTCONFIG_DEJAVU): a machine without Arial's metrics, where wide texts are set
# smaller to fit. The suite is one of the SERIAL ones; like it, these tests are left out without the tests' fonts.
function(vucan_fallback_font_test suite filter)
  if(NOT VUCAN_TEST_FONTS)
    return()
  endif()
  add_test(NAME ${suite}_dejavu_only COMMAND ${suite} --gtest_filter=${filter} --gtest_brief=1)
  set_tests_properties(${suite}_dejavu_only PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE
                       ENVIRONMENT FONTCONFIG_FILE=${VUCAN_TEST_FONTCONFIG_DEJAVU})
endfunction()
