# Reading 90000-point banks of raw files; included from bench/CMakeLists.txt.
if(VORN_BENCH)
  find_package(benchmark REQUIRED)
  add_executable(datafiles_bench ${CMAKE_CURRENT_LIST_DIR}/datafiles_bench.cpp)
  target_link_libraries(datafiles_bench vorn_datafiles benchmark::benchmark)
endif()
