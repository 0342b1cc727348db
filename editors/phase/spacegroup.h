// Space-group symmetry of the current phase: the symbol interpreter, loading a phase's symbol
// from the experiment file and the space-group dialogue.
// Owns the state blocks SPGSYM (the symbol) and SYMCOM (its interpretation); one phase at a time.
// Never derives symmetry anywhere but INTSGSYM; a rejected symbol is never written to a phase.
#pragma once
#include <string>
#include <string_view>

#include "editors/phase/symop.h"

namespace vorn {

struct SymCom {
  int CENTRO = 0;  // 1 when the group contains the inversion
  int NOPS = 0;    // stored operators, 1-24
  int LATTYP = 0;  // 1 P, 2 A, 3 B, 4 C, 5 I, 6 F, 7 R
  int NCENT = 0;   // centring vectors, (0,0,0) included
  int LAUE = 0;    // Laue class 1-14; 0 while no symmetry is loaded
  int POLAR = 0;   // 1 x + 2 y + 4 z, or 8 for [111]; 0 when centric
  int UNIQAX = 0;  // 1-3 monoclinic unique axis, 0 other groups, -1 R on hexagonal axes, 4 invalid
  OpsTable OPS{};
  CentTable CENTV{};
};
extern SymCom SYMCOM;

struct SpgSym {
  std::string SGSYM = std::string(20, ' ');
};
extern SpgSym SPGSYM;

// The interpreter's operator slots, supplied by the caller.
struct SymWork {
  SymOp op[MAXOPS];
};

// Interpret a space-group symbol (cut or padded to 20 characters) into sym. IUNITD > 0 writes the
// description of the group on that unit, IUNITE > 0 the error lines and translation conflicts.
// The results are valid only when sym.UNIQAX is 3 or less.
void INTSGSYM(std::string_view SGSYM, SymCom& sym, int IUNITD, int IUNITE, SymWork& WORK);

// Read the symbol of phase IPHASE (record 'CRSn  SG SYM') and interpret it silently. A missing
// record stops the run; an invalid stored symbol leaves sym.UNIQAX = 4.
void RDPHSYM(int IEXP, int IPHASE, SymCom& sym, std::string& SGSYM);

// Space-group dialogue of one phase (PKEY 'CRSn  '); on return SPGSYM and SYMCOM hold its symmetry.
void SGPENT(int IEXP, int IOUT, std::string_view PKEY);

}  // namespace vorn
