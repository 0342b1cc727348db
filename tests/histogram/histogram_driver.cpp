// Runs the selection routines named on the command line and writes each result to standard
// error, so standard output holds only the dialogue. Commands:
//   types:T1,T2,...      the histogram list (NHST = its length)
//   nhst:N               NHST as the caller passes it
//   askhst | askphst     IHST
//   askdamp:WHAT:IDAMP   IDAMP
//   askhsrng:IH1:IH2 | askphrng:IP1:IP2 | askhprng:IH1:IH2:IP1:IP2
//   hstdef:PATH          HSTDEF on a keyed file opened on unit 11
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editors/common/hstsel.h"
#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/expfile/expfile.h"

using namespace vorn;

namespace {

void result(const std::string& s) { std::fprintf(stderr, "%s\n", s.c_str()); }

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    std::size_t at = s.find(sep, from);
    parts.push_back(s.substr(from, at - from));
    if (at == std::string::npos) return parts;
    from = at + 1;
  }
}

int number(const std::vector<std::string>& parts, std::size_t i) {
  return i < parts.size() ? std::atoi(parts[i].c_str()) : 0;
}

std::string numbers(std::initializer_list<int> v) {
  std::string s;
  for (int x : v) s += (s.empty() ? "" : " ") + std::to_string(x);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  Array1<std::string> htyp(MAXHST, std::string(4, ' '));
  int nhst = 0;
  for (int a = 1; a < argc; ++a) {
    const std::vector<std::string> p = split(argv[a], ':');
    const std::string& cmd = p[0];
    if (cmd == "types") {
      const std::vector<std::string> t = split(p.size() > 1 ? p[1] : "", ',');
      nhst = static_cast<int>(t.size());
      for (int i = 1; i <= nhst && i <= MAXHST; ++i) htyp[i] = fit(t[static_cast<std::size_t>(i - 1)], 4);
    } else if (cmd == "nhst") {
      nhst = number(p, 1);
    } else if (cmd == "askhst" || cmd == "askphst") {
      int ihst = -1;
      (cmd == "askhst" ? ASKHST : ASKPHST)(nhst, htyp, ihst);
      result("IHST " + std::to_string(ihst));
    } else if (cmd == "askdamp") {
      int idamp = number(p, 2);
      ASKDAMP(p.size() > 1 ? p[1] : "", idamp);
      result("IDAMP " + std::to_string(idamp));
    } else if (cmd == "askhsrng" || cmd == "askphrng") {
      int n1 = number(p, 1), n2 = number(p, 2);
      if (cmd == "askhsrng")
        ASKHSRNG(nhst, n1, n2);
      else
        ASKPHRNG(n1, n2);
      result(numbers({n1, n2}));
    } else if (cmd == "askhprng") {
      int ih1 = number(p, 1), ih2 = number(p, 2), ip1 = number(p, 3), ip2 = number(p, 4);
      ASKHPRNG(nhst, ih1, ih2, ip1, ip2);
      result(numbers({ih1, ih2, ip1, ip2}));
    } else if (cmd == "hstdef" && p.size() > 1) {
      const int iexp = 11;
      if (unit_open(iexp, p[1], FileStatus::Old, Access::Direct, 82) != IO_OK) stop_error("no file");
      HSTDEF(iexp);
      CLOSEISAM(iexp, "KEEP");
      result("HSTDEF done");
    }
  }
  stop();
}
