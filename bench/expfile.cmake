# The keyed store and a whole DOVRALT run on a 30000-record file, beside the least such a run must
# do (expfile_ideal); included from bench/CMakeLists.txt.
add_executable(expfile_ideal ${CMAKE_CURRENT_LIST_DIR}/expfile_ideal.cpp)
set_target_properties(expfile_ideal PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VORN_BIN_DIR})
vorn_bench(expfile LIBS vorn_expfile DEFINES VORN_BENCH_BIN_DIR="${VORN_BIN_DIR}" DEPENDS dovralt expfile_ideal)
