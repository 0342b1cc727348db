# The peak refinement: 6 pseudo-Voigt peaks and a 3-term background on 9000 points; included
# from bench/CMakeLists.txt.
if(VORN_BENCH)
  find_package(benchmark REQUIRED)
  add_executable(peakfit_bench ${CMAKE_CURRENT_LIST_DIR}/peakfit_bench.cpp)
  target_link_libraries(peakfit_bench vorn_peakfit benchmark::benchmark)
endif()
