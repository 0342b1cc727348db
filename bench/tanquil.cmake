# TANQUIL on a 90000-point bank: read, converted and plotted; included from bench/CMakeLists.txt.
vorn_bench(tanquil LIBS vorn_tanquil DEFINES VORN_BENCH_BIN_DIR="${VORN_BIN_DIR}" DEPENDS tanquil)
