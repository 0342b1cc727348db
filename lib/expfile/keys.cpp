// Record keys of the families and the histogram list " EXPR  NHST " / " EXPR  HTYPk".
#include "lib/base/layout.h"
#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/expfile/expfile.h"

namespace vorn {
namespace {

// Reads and writes the histogram count " EXPR  NHST " and each histogram's 4-character type,
// twelve types per " EXPR  HTYPk" record, and builds the keys of other record families. Histogram
// n sits in record (n-1)/12+1, so 14 histograms take two records. A missing count reads as zero
// histograms, while a count outside 0 to MAXHST stops the run before anything is read or written.
constexpr int TYPES_PER_RECORD = 12;

std::string htyp_key(int k) { return layout_write("(A,I1)", " EXPR  HTYP", k); }

// Number of type records for a list of nhst histograms (one for an empty list).
int type_records(int nhst) { return (nhst - 1) / TYPES_PER_RECORD + 1; }

[[noreturn]] void bad_count(int nhst) {
  unit_write(6, "(A,I6,A,I3)", " *** ERROR - Histogram count", nhst, " in \" EXPR  NHST \" is outside 0 to", MAXHST);
  stop_error();
}

}  // namespace

std::string PHSKEY(int n) { return layout_write("(A,I1,A)", "CRS", n, "  "); }
std::string HSTKEY(int n) { return layout_write("(A,I2)", "HST ", n); }
std::string HAPKEY(int nph, int nhst) { return layout_write("(A,I1,I2)", "HAP", nph, nhst); }
std::string INSKEY(int n) { return layout_write("(A,I2)", "INS ", n); }

void RDHSTTYP(int iexp, int& nhst, Array1<std::string>& htyp) {
  std::string value;
  if (read_exact(iexp, " EXPR  NHST ", value) != 0) {
    nhst = 0;
    return;
  }
  int n = 0;
  // A count that cannot be read stops the run, the same as one out of range.
  if (!layout_read("(I5)", value, n) || n < 0 || n > MAXHST) bad_count(n);
  nhst = n;
  if (htyp.size() < MAXHST) htyp.resize(MAXHST, std::string(4, ' '));
  for (int k = 1; k <= type_records(nhst); ++k) {
    read_exact(iexp, htyp_key(k), value);  // a missing record reads as blanks
    std::vector<std::string> t(TYPES_PER_RECORD, std::string(4, ' '));
    InList in;
    for (auto& x : t) in.add(x);
    std::string rec = value;
    bool used = false;
    // The line source gives the record text on its first call and an empty line after that, so the
    // read never goes past this one record.
    layout_read_from("(2X,12(A4,1X))", in, [&](std::string& line) {
      line = used ? std::string() : rec;
      used = true;
      return 0;
    });
    for (int j = 1; j <= TYPES_PER_RECORD; ++j) {
      // For example, k=2 and j=3 give histogram 15, so with nhst=14 the loop stops there.
      int n_hist = TYPES_PER_RECORD * (k - 1) + j;
      if (n_hist > nhst) break;
      htyp[n_hist] = fit(t[static_cast<std::size_t>(j - 1)], 4);
    }
  }
}

void WRHSTTYP(int iexp, int nhst, const Array1<std::string>& htyp) {
  if (nhst < 0 || nhst > MAXHST || nhst > htyp.size()) bad_count(nhst);
  WRITEXP(iexp, " EXPR  NHST ", layout_write("(I5)", nhst));
  for (int k = 1; k <= type_records(nhst); ++k) {
    OutList out;
    std::vector<std::string> t;
    for (int n = TYPES_PER_RECORD * (k - 1) + 1; n <= std::min(TYPES_PER_RECORD * k, nhst); ++n)
      t.push_back(fit(htyp[n], 4));
    for (const auto& x : t) out.add(x);
    std::vector<std::string> recs = layout_records("(2X,12(A,1X))", out);
    // With nhst=0, type_records still gives one record, so HTYP1 is written with no types in it.
    WRITEXP(iexp, htyp_key(k), recs.empty() ? std::string() : recs.front());
  }
}

}  // namespace vorn
