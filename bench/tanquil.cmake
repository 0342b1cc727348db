# TANQUIL on a 90000-point bank: read, converted and plotted; included from bench/CMakeLists.txt.
if(VORN_BENCH)
  find_package(benchmark REQUIRED)
  add_executable(tanquil_bench ${CMAKE_CURRENT_LIST_DIR}/tanquil_bench.cpp)
  target_link_libraries(tanquil_bench vorn_tanquil benchmark::benchmark)
endif()
