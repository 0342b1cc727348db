# Whole TANQUIL and cfityk runs of the same peak fit, side by side; included from
# bench/CMakeLists.txt.
if(VORN_BENCH)
  find_package(benchmark REQUIRED)
  add_executable(peakfit_run_bench ${CMAKE_CURRENT_LIST_DIR}/peakfit_run_bench.cpp)
  target_link_libraries(peakfit_run_bench vorn_peakfit benchmark::benchmark)
  target_compile_definitions(peakfit_run_bench PRIVATE VORN_TANQUIL_BINARY="$<TARGET_FILE:tanquil>")
  add_dependencies(peakfit_run_bench tanquil)
endif()
