# The peak refinement: 6 pseudo-Voigt peaks and a 3-term background on 9000 points; included
# from bench/CMakeLists.txt.
vorn_bench(peakfit LIBS vorn_peakfit)
