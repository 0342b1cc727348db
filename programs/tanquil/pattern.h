// Between a bank as read and what is plotted or written: the incident spectrum and its
// per-point weights, conversion to d-spacing and normalised intensity, compression by
// grouping points, and the text table.
// Owns the default name of the text table. Never divides by a zero position, step or
// spectrum: such points get a position or weight of 0.
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "lib/base/array1.h"
#include "lib/datafiles/rawfile.h"

namespace vorn {

using SpectrumCoefs = Fixed1<float, 12>;

// Incident spectrum of type ITYP at position T. 0 where a type is not defined (T = 0 for
// the types in 1/T).
float CALCINCS(int ITYP, float T, const SpectrumCoefs& A);
// WINC(i) := 1/I0(X(i)) inside TMIN..TMAX (inclusive) where I0 > 0, else 0; N points.
void CALCINCW(int ITYP, const SpectrumCoefs& A, float TMIN, float TMAX, int N, std::span<const float> X,
              std::span<float> WINC);
// XOUT, YOUT from X, Y for N points; XMIN, XMAX the range to plot (d falling with angle and
// energy is reversed). HTYPE column 3 T, C or E; IDSP 1 d-spacing; NOINC 1 not divided.
void CNVPAT(std::string_view HTYPE, int IDSP, int NOINC, float DIFC, float DIFA, float ZERO, float WAVE, int N,
            std::span<const float> X, std::span<const float> Y, std::span<const float> WINC, std::span<float> XOUT,
            std::span<float> YOUT, float& XMIN, float& XMAX);
// Groups of points into YC, XC; M in: the most points wanted, M out: the points made.
void CMPRPAT(std::string_view HTYPE, int N, std::span<const float> Y, std::span<const float> X, int& M,
             std::span<float> YC, std::span<float> XC);
// The O command: asks a file name and writes the table of the N points. A name that stands for
// one of the files KEPT is refused, and another asked for.
void WRPATTXT(std::string_view HTYPE, std::string_view WHAT, int N, std::span<const float> X,
              std::span<const float> Y, std::span<const float> WINC, std::span<const ReadFile> KEPT = {});

}  // namespace vorn
