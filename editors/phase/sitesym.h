// Site symmetry: the operators of the current space group that leave a position in place, its
// point-group symbol and multiplicity, and the constraints the site puts on x, y, z and on Uij.
// Owns no state; reads the space group given (SYMCOM for UIJSYM), never the experiment file.
// Never allocates: every work array has the fixed size of 24 operators x 4 centrings x 2.
#pragma once
#include <array>
#include <string>

#include "editors/phase/spacegroup.h"
#include "lib/base/array1.h"

namespace vorn {

// IOPS(1..IOPS(50)-1)... : the numbers (1..NEQ, in generation order) of the invariant images that
// carry a site bit, IOPS(1) = 1 the identity; IOPS(50) = how many are listed, IOPS(1) included.
using SiteOps = Fixed1<int, 50>;
// ICON(1) = 1, FCON(1) = 1; (2-4) x, y, z; (5-10) U11, U22, U33, U12, U13, U23: parameter numbers
// (0: fixed, or held at 0 for Uij) and factors, coordinate = factor x parameter.
using SiteIcon = Fixed1<int, 10>;
using SiteFcon = Fixed1<float, 10>;

// Site point group and multiplicity of XYZ (reduced into the cell first). STSYM 8 characters,
// "ERROR   " with IPG 0 when the site's mask is not in the table (a message says so on unit 6).
void FNDSITPG(const float XYZ[3], const SymCom& sym, int& MULT, int& IPG, SiteOps& IOPS, std::string& STSYM);
// FNDSITPG, then the constraints of its row; a site not in the table leaves everything free.
void FNDSITSYM(const float XYZ[3], const SymCom& sym, int& MULT, SiteIcon& ICON, SiteFcon& FCON,
               std::string& STSYM, int& IPG, SiteOps& IOPS);
// What the atom editors show and store: the site's symbol and multiplicity in SYMCOM (FNDSITSYM).
void site_symbol_and_multiplicity(const float XYZ[3], std::string& STSYM, int& MULT);
// Make U (U11, U22, U33, U12, U13, U23) obey the site symmetry of XYZ in SYMCOM; each change
// is reported on unit 6.
void UIJSYM(const float XYZ[3], float U[6]);

}  // namespace vorn
