# Whole TANQUIL and cfityk runs of the same peak fit, side by side; included from
# bench/CMakeLists.txt.
vorn_bench(peakfit_run LIBS vorn_peakfit DEFINES VORN_TANQUIL_BINARY="$<TARGET_FILE:tanquil>" DEPENDS tanquil)
