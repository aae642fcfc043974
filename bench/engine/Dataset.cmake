# Walking, scrolling, deleting and appending through the engine's dataset.
add_executable(engine_dataset_bench ${CMAKE_CURRENT_LIST_DIR}/DatasetBench.cpp)
target_link_libraries(engine_dataset_bench PRIVATE vorn_engine benchmark::benchmark vorn_warnings)
