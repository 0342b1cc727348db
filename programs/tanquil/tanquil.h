// TANQUIL: one bank of a raw powder pattern with the matching instrument set, plotted, written
// as a text table and handed to the peak fit.
// Owns the run state (TanquilRun): the open files, the current bank and its constants, the
// toggles. Never lets a command use a bank that was not wholly read (IBANK 0 means none).
#pragma once
#include <string>
#include <vector>

#include "lib/base/array1.h"
#include "lib/plot/plot.h"
#include "programs/tanquil/pattern.h"

namespace vorn {

// Everything a command needs, kept between commands. Positions X are held in milliseconds
// (time of flight), degrees 2-theta (constant wavelength) or keV (energy dispersive); the
// intensities Y as the raw-data reader gives them (per microsecond for time of flight).
struct TanquilRun {
  int IRAW = 0, IINST = 0;                     // open raw and instrument files; 0 = none
  std::string FNAME = std::string(66, ' ');    // raw file name
  std::string INSNAM = std::string(66, ' ');   // instrument file name
  std::string HTYPE = std::string(4, ' ');     // type of the instrument file, e.g. "PNTR"
  std::string WHAT = "bank";                   // "bank", or "scan" for constant wavelength
  int NBANK = 0;                               // sets in the instrument file
  int IBANK = 0;                               // bank or scan read; 0 = none selected
  int ISET = 0;                                // instrument set of its constants
  PlotTitle PTITLE = {std::string(66, ' '), std::string(66, ' ')};

  // Time of flight: DIFC, DIFA, ZERO in milliseconds, detector angle and |sin(TTH/2)|.
  float DIFC = 0, DIFA = 0, ZERO = 0, TTH = 0, SINTH = 0;
  // Constant wavelength: wavelengths and Ka2/Ka1 (ZERO in degrees); energy dispersive: WAVE1
  // is the detector 2-theta.
  float WAVE1 = 0, WAVE2 = 0, KRATIO = 0, POLA = 0;
  int IPOLA = 0;
  // Incident spectrum of the set.
  int ITYP = 0;
  float TMIN = 0, TMAX = 0;
  Fixed1<float, 12> COEF;

  // The bank: NCHAN points (element i-1 is point i), at most MAXRAWPTS.
  int NCHAN = 0;
  std::vector<float> X, Y, VAR;
  // Per point of the bank: converted positions and intensities, incident-spectrum weights.
  std::vector<float> XOUT, YOUT, WINC;

  int IDSP = 1;    // 1: x axis in d-spacing
  int IINC = 0;    // 1: intensities divided by the incident spectrum
  int IFLAG = 5;   // pattern plot options (2 range first, 8 cursor readout)
  int KCOMP = 1;   // data compression ratio 1-99
  int MODE = 1;    // input mode of the next command prompt
  std::string YLAB = std::string(20, ' ');  // kept from plot to plot
  std::vector<ReadFile> READ;  // the files the run reads, which no file it writes by a typed name replaces
};

// The whole program: banner, graphics choice, the files, the first bank, the command loop.
[[noreturn]] void tanquil_main();

// Commands of the loop, each on the run state.
void tanquil_file(TanquilRun& t);    // F: new raw file and its instrument file
void tanquil_bank(TanquilRun& t);    // B: read a bank or scan
void tanquil_plot(TanquilRun& t);    // P
void tanquil_list(const TanquilRun& t);  // L
void tanquil_text(TanquilRun& t);    // O
// R: the peak fit of the current bank (IBANK > 0, NCHAN points, ISET the instrument set).
void tanquil_refine(TanquilRun& t);

// Instrument file name from record 2 of the raw file ("Instrument parameter" in columns
// 1-20, the name from column 27); blanks otherwise, also when the record cannot be read.
void GETINSNM(int IRAW, std::string& INSNAM);
// End of graphics: screen windows closed (when any was opened), PostScript output finished.
void CLSGRAF();

}  // namespace vorn
