# One profile point through CALCPROF for every kind and type; included from bench/CMakeLists.txt.
if(VORN_BENCH)
  find_package(benchmark REQUIRED)
  add_executable(profiles_bench ${CMAKE_CURRENT_LIST_DIR}/profiles_bench.cpp)
  target_link_libraries(profiles_bench vorn_profiles benchmark::benchmark)
endif()
