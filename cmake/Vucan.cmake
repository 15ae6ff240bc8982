# vucan_library(<name> [LIBS ...]): a static library of every .cpp in the current folder.
function(vucan_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# vucan_test(<name> [SERIAL] [LIBS ...]): one GoogleTest executable of every *_test.cpp in the current folder.
# SERIAL: its tests read back what they drew on the shared display, so no other test may run beside them.
function(vucan_test name)
  cmake_parse_arguments(ARG "SERIAL" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  set(serial FALSE)
  if(ARG_SERIAL)
    set(serial TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 RUN_SERIAL ${serial})
endfunction()

# vucan_sources(<out-var> <names...>): the existing .cpp files of the current folder among <names> (no suffix).
function(vucan_sources out)
  set(found "")
  foreach(n ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${n}.cpp)
      list(APPEND found ${CMAKE_CURRENT_SOURCE_DIR}/${n}.cpp)
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
