# Reading 90000-point banks of raw files; included from bench/CMakeLists.txt.
vorn_bench(datafiles LIBS vorn_datafiles)
