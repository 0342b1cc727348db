// Peak-profile coefficients of a powder histogram: the four coefficient editors (one per kind
// of histogram), the counts and names of each profile type, and the profile editor of the
// histogram-phase pairs with its coefficient constraints.
// Owns nothing between calls. The coefficient editors never touch a file: they only talk to the
// terminal, so programs without an experiment file can list coefficients through them.
#pragma once
#include <string>
#include <string_view>

#include "lib/base/array1.h"
#include "lib/expfile/prcf.h"

namespace vorn {

// Histogram kinds by characters 2-3 of the histogram type.
enum class ProfileKind { XE, XC, NC, NT };
// The kind of a 4-character histogram type; false for a kind without profile functions.
bool profile_kind(std::string_view htype, ProfileKind& kind);

// Coefficient count of a profile type (time of flight: its absolute value) for Laue class LAUE
// (1-14) and unique axis UNIQAX; 0 when the type has no function. A Laue class outside 1-14
// counts as triclinic, so no strain term is ever dropped.
int profile_ncof(ProfileKind kind, int itype, int laue, int uniqax);
// Name of coefficient i as the prompts give it ("U", "GW", "S400", "D11"); empty when the type
// has no coefficient i or the coefficient has no name.
std::string profile_coef_name(ProfileKind kind, int itype, int laue, int uniqax, int i);

// The coefficient editors. MODE 'L' lists, 'C' asks new values, 'V' asks new refinement flags
// (one character each in FLAGS, 36 characters; left as typed for the caller to normalise).
// Every mode sets NCOF to the count of a known type; mode 'C' sets ITYPE to 0 for a type
// without a function. A negative ITYPE in EDTPFNT leaves the moderator terms unedited.
void EDTPFXE(char MODE, int& NCOF, int& ITYPE, ProfileCoefs& COEF, std::string& FLAGS, int LAUE, int UNIQAX);
void EDTPFXC(char MODE, int& NCOF, int& ITYPE, ProfileCoefs& COEF, std::string& FLAGS, int LAUE, int UNIQAX);
void EDTPFNC(char MODE, int& NCOF, int& ITYPE, ProfileCoefs& COEF, std::string& FLAGS, int LAUE, int UNIQAX);
void EDTPFNT(char MODE, int& NCOF, int& ITYPE, ProfileCoefs& COEF, std::string& FLAGS, int LAUE, int UNIQAX);

// The profile editor of the experiment open on IEXP. MODE 'W': histogram N; MODE 'V': all
// powder histograms, N being their count. HTYP: the histogram types as RDHSTTYP returns them.
// Every change is in the file when it returns (at X).
void EDTPRF(int IEXP, int N, const Array1<std::string>& HTYP, char MODE);

// The constraint lists of the profile coefficients 1-36 ("LEQV PF" and the number).
void EDTPFCNS(int IEXP);

}  // namespace vorn
