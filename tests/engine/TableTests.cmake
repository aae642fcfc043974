# Tests of the table component, databases and the session; search, ranges
# and refresh; the calculator's own use of its table.
vorn_add_test(engine_table_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/TIlvarCalculatorTableTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TIlvarDatabaseTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TIlvarRefreshTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TIlvarSearchTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TIlvarTableTest.cpp
  LIBS vorn_engine
)
