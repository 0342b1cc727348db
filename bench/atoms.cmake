# Atoms added in one run, by command A and by PDB import; included from bench/CMakeLists.txt.
vorn_bench(atoms LIBS vorn_phase DEFINES VORN_BENCH_BIN_DIR="${VORN_BIN_DIR}" VORN_BENCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}" DEPENDS dovralt)
