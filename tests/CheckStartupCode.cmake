# SPDX-License-Identifier: MIT
# Holds the engine's libraries to run no code of their own before main: a
# namespace-scope object with a constructor (a std::string, a table filled
# by a loop) runs in every program that links them, at every start, and
# touches its pages then. Run as a test:
# cmake -DNM=<nm> -DLIBRARIES=<archive;...> -P this file.
cmake_minimum_required(VERSION 3.25)
set(found "")
foreach(library IN LISTS LIBRARIES)
  execute_process(COMMAND ${NM} --defined-only ${library} OUTPUT_VARIABLE symbols
                  RESULT_VARIABLE result ERROR_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot list the symbols of ${library}")
  endif()
  string(REGEX MATCHALL "_GLOBAL__sub_I_[A-Za-z0-9_.]+" initializers "${symbols}")
  foreach(initializer IN LISTS initializers)
    list(APPEND found "${library}: ${initializer}")
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "code that runs before main (make it constant-initialized):\n  ${text}")
endif()
