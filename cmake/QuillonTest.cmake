# quillon_add_test(<name> SOURCES a.cpp b.cpp [LIBS ...] [LABELS ...])
# One GoogleTest executable per module suite, registered with ctest.
function(quillon_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE quillon_core GTest::gtest GTest::gtest_main ${ARG_LIBS})
  # The support every suite shares: temporary folders, the command probe.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  if(CMAKE_CROSSCOMPILING)
    # Each start under the emulator is costly: one run per suite, whose cases
    # the suite reports itself (scripts/test-windows counts them).
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()
