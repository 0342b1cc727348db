# One profile point through CALCPROF for every kind and type; included from bench/CMakeLists.txt.
vorn_bench(profiles LIBS vorn_profiles)
