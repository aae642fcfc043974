# Tests of the engine's dataset, driven through the dataset framework.
vorn_add_test(engine_dataset_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/TIlvarDatasetCoreTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TIlvarDatasetEditTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TIlvarDatasetFieldsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TIlvarDatasetKeysTest.cpp
  LIBS vorn_engine
)
