// Asks the questions named on the command line and writes each answer to standard error, so
// standard output holds only the dialogue. A question is KIND[MODE][=DEFAULT]:PROMPT with KIND
// S (ASKSTR), I (ASKINT), R (ASKREAL) or L (ASKLIN); "F<n>" reads n free-format reals;
// "banner:NAME:DESCR" prints the banner.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/dialog/dialog.h"

using namespace vorn;

static void answer(const std::string& s) { std::fprintf(stderr, "%s\n", s.c_str()); }

int main(int argc, char** argv) {
  for (int a = 1; a < argc; ++a) {
    std::string arg = argv[a];
    if (arg.rfind("banner:", 0) == 0) {
      std::size_t c = arg.find(':', 7);
      PRGBNR(6, arg.substr(7, c - 7), c == std::string::npos ? "" : arg.substr(c + 1));
      continue;
    }
    if (arg[0] == 'F') {
      int n = std::atoi(arg.c_str() + 1);
      float v[16] = {};
      if (n > 16) n = 16;
      read_free_reals(n, v);
      std::string s = "F";
      for (int i = 0; i < n; ++i) s += " " + std::to_string(v[i]);
      answer(s);
      continue;
    }
    std::size_t colon = arg.find(':');
    if (colon == std::string::npos) continue;
    std::string head = arg.substr(1, colon - 1), prompt = arg.substr(colon + 1);
    std::size_t eq = head.find('=');
    int mode = head.empty() || eq == 0 ? 0 : std::atoi(head.substr(0, eq).c_str());
    std::string def = eq == std::string::npos ? "" : head.substr(eq + 1);
    switch (arg[0]) {
      case 'S': {
        std::string s = fit(def, 20);
        ASKSTR(prompt, mode, s);
        answer("S '" + s + "'");
        break;
      }
      case 'I': {
        int i = std::atoi(def.c_str());
        ASKINT(prompt, mode, i);
        answer("I " + std::to_string(i));
        break;
      }
      case 'R': {
        float r = static_cast<float>(std::atof(def.c_str()));
        ASKREAL(prompt, mode, r);
        answer("R " + std::to_string(r));
        break;
      }
      case 'L': {
        std::string l(255, ' ');
        ASKLIN(prompt, l);
        answer("L '" + trim_right(l) + "'");
        break;
      }
    }
  }
  stop();
}
