# The keyed store and a whole DOVRALT run on a 30000-record file; included from bench/CMakeLists.txt.
if(VORN_BENCH)
  find_package(benchmark REQUIRED)
  add_executable(expfile_bench ${CMAKE_CURRENT_LIST_DIR}/expfile_bench.cpp)
  target_link_libraries(expfile_bench vorn_expfile benchmark::benchmark)
  target_compile_definitions(expfile_bench PRIVATE VORN_BENCH_BIN_DIR="${VORN_BIN_DIR}")
  add_dependencies(expfile_bench dovralt)
endif()
