# SPDX-License-Identifier: MIT
# Fails when a test of the build tree has a name made from raw bytes or
# pointers, or one too long to read: a parameterised test names its cases
# after what they are. Run as a test: cmake -DBUILD_DIR=<tree> -P this file.
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} -N --test-dir ${BUILD_DIR}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot list the tests of ${BUILD_DIR}")
endif()
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*" tests "${listing}")
list(LENGTH tests count)
if(count EQUAL 0)
  message(FATAL_ERROR "no tests listed in ${BUILD_DIR}")
endif()
set(bad 0)
foreach(test IN LISTS tests)
  string(REGEX REPLACE "^Test +#[0-9]+: " "" name "${test}")
  string(LENGTH "${name}" length)
  if(name MATCHES "byte object|0x[0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F]" OR length GREATER 160)
    message(SEND_ERROR "unreadable test name: ${name}")
    math(EXPR bad "${bad} + 1")
  endif()
endforeach()
if(bad GREATER 0)
  message(FATAL_ERROR "${bad} of ${count} test names are unreadable")
endif()
message(STATUS "${count} test names are readable")
