# The engine's dataset: the table store seen through the dataset framework.
add_library(vorn_engine STATIC
  ${CMAKE_CURRENT_LIST_DIR}/FieldTypeMap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TIlvarBlobStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TIlvarDatasetCore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TIlvarDatasetDatabase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TIlvarDatasetEdit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TIlvarDatasetFields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TIlvarDatasetKeys.cpp
)
target_link_libraries(vorn_engine PUBLIC vorn_engine_core vorn_dataset PRIVATE vorn_warnings)
