# Tables, databases and the session; ranges, search and refresh.
target_sources(vorn_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TIlvarDatabase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TIlvarDatasetSearch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TIlvarSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TIlvarTable.cpp
)
