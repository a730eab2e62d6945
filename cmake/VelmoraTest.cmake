# SPDX-License-Identifier: MIT
# velmora_add_test(NAME name SOURCES a.cpp ... LIBS lib ... [LABELS l ...])
# One GoogleTest binary per module; ctest runs each case on its own, so counts and skips show.
# tests/gtest_main.cpp fails a skip under CI.
include(GoogleTest)
function(velmora_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${T_NAME} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/gtest_main.cpp)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  # Run (and listed) through the faked clock, which does nothing unless VELMORA_TEST_TIME is set.
  set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/tests/faked_clock.sh")
  gtest_discover_tests(${T_NAME} TEST_PREFIX "${T_NAME}." TEST_LIST ${T_NAME}_cases
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VELMORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(T_LABELS)
    # Set once the cases are known: the discovery's property pass-through would split the list.
    set(labels ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_labels.cmake)
    file(WRITE ${labels} "set_tests_properties(\${${T_NAME}_cases} PROPERTIES LABELS \"${T_LABELS}\")\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels})
  endif()
endfunction()
