# The keyed store and a whole DOVRALT run on a 30000-record file; included from bench/CMakeLists.txt.
vorn_bench(expfile LIBS vorn_expfile DEFINES VORN_BENCH_BIN_DIR="${VORN_BIN_DIR}" DEPENDS dovralt)
