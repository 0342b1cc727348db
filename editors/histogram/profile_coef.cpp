// The coefficient editors: one walker over the profile-type tables lists the coefficients with
// their flags, asks new values group by group, or asks new refinement flags.
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "editors/histogram/profile.h"
#include "editors/histogram/profile_tables.h"
#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"

namespace vorn {
namespace {

using namespace proftab;

// Every listing line and message goes to unit 6 as one text record.
void say(std::string_view text) { unit_write(6, "(A)", text); }

// The function of one call: its table and, for the strain types, the strain terms of the phase.
struct Profile {
  ProfileKind kind;
  // Null when the kind has no function of that type; every caller checks it before using ncof or
  // first_strain.
  const TypeTable* table = nullptr;
  const StrainRow* strain = nullptr;

  // Named coefficients plus strain terms, the empty terms included: XC5 in Laue class 2 with
  // another unique axis counts 13 + 4 = 17.
  int ncof() const {
    return static_cast<int>(table->names.size() + (strain ? strain->terms.size() : 0));
  }
  // One-based number of the first strain term, for example 13 for XC4, whose table names 12
  // coefficients.
  int first_strain() const { return static_cast<int>(table->names.size()) + 1; }
};

// Only a time-of-flight type may be negative, which leaves its moderator terms unedited; the
// magnitude picks the table. INT_MIN cannot be negated, so it maps to 0, which has no table.
int type_magnitude(ProfileKind kind, int itype) {
  if (kind != ProfileKind::NT || itype >= 0) return itype;
  return itype == INT_MIN ? 0 : -itype;
}

Profile profile_of(ProfileKind kind, int itype, int laue, int uniqax) {
  Profile p{kind};
  p.table = type_table(kind, type_magnitude(kind, itype));
  if (p.table && p.table->strain != Strain::None) p.strain = &strain_row(p.table->strain, laue, uniqax);
  return p;
}

// "A, B and C" with the group's last joiner.
std::string name_list(const std::vector<std::string_view>& names, std::size_t from, std::string_view joiner) {
  std::string s;
  for (std::size_t k = from; k < names.size(); ++k) {
    if (k > from) s += k + 1 == names.size() ? std::string(joiner) : std::string(", ");
    s += names[k];
  }
  return s;
}

// One group as asked: coefficient numbers with their prompt names, and its first prompts.
struct AskGroup {
  std::vector<int> coefs;
  std::vector<std::string_view> names;
  // The whole prompt for the group's first value; later prompts are cut from it.
  std::string cfirst;
  std::string_view vfirst;
  bool flag_word = false;

  // Later values keep the text up to and including " for " and list the names still to come, so
  // the third value of "Enter new values for GU, GV, GW & GP" is asked as "Enter new values for GW
  // & GP".
  std::string change_prompt(std::size_t k) const {
    if (k == 0) return cfirst;
    const std::size_t lead = cfirst.find(" for ");
    const std::string_view joiner = cfirst.find(" & ") != std::string::npos ? " & " : " and ";
    return cfirst.substr(0, lead == std::string::npos ? 0 : lead + 5) + name_list(names, k, joiner);
  }
  // Plural while more than one name is left: an alp-0/alp-1 group with the flag word and no prompt
  // of its own asks "Enter refinement flags for alp-0 and alp-1 (Y/<N>)".
  std::string flag_prompt(std::size_t k) const {
    if (k == 0 && !vfirst.empty()) return std::string(vfirst);
    std::string word = flag_word ? "flag" : "code";
    if (names.size() - k > 1) word += "s";
    return "Enter refinement " + word + " for " + name_list(names, k, " and ") + " (Y/<N>)";
  }
};

// Numbers the table's coefficients in group order from 1, then the strain terms from first_strain;
// the group counts must not exceed the table's names.
std::vector<AskGroup> groups_of(const Profile& p, bool flags, bool skip_moderator) {
  std::vector<AskGroup> out;
  const TypeTable& t = *p.table;
  int next = 1;
  for (const Group& g : t.groups) {
    AskGroup a{{}, {}, std::string(g.cprompt), g.vprompt, g.flag_word};
    for (int k = 0; k < g.count; ++k, ++next) {
      a.coefs.push_back(next);
      a.names.push_back(t.names[static_cast<std::size_t>(next - 1)]);
    }
    // A group is dropped only when its last coefficient is a moderator term: with moderator 4 the
    // groups of 1-2 and 3-4 go, and the group of 5-7 stays.
    if (!(skip_moderator && a.coefs.back() <= t.moderator)) out.push_back(std::move(a));
  }
  if (!p.strain) return out;
  const StrainRow& s = *p.strain;
  const std::vector<std::string_view>& names = s.prompt_names.empty() ? s.terms : s.prompt_names;
  const bool aniso = t.strain == Strain::S;
  std::size_t i = 0;
  // Values and flags each use their own group sizes, which may split the same terms differently,
  // as the two lists of Laue class 4 do.
  for (int size : flags ? s.vgroups : s.cgroups) {
    AskGroup a;
    for (int k = 0; k < size && i < names.size(); ++k, ++i) {
      if (names[i].empty()) continue;  // counted, not asked
      a.coefs.push_back(p.first_strain() + static_cast<int>(i));
      a.names.push_back(names[i]);
    }
    // A group of only empty terms is never asked, as with the one-term group of the Laue class 2
    // row for another unique axis.
    if (a.coefs.empty()) continue;
    a.cfirst = (aniso ? "Enter new values for " : "Enter new value for ") + name_list(a.names, 0, aniso ? " & " : " and ");
    out.push_back(std::move(a));
  }
  return out;
}

std::string item_text(std::string_view label, std::string_view format, float value, char flag) {
  std::string layout = "(" + std::string(format) + ")";
  return std::string(label) + layout_write(layout, value) + " " + std::string(1, flag);
}

void list(const Profile& p, int ncof, int itype, const ProfileCoefs& coef, const std::string& flags) {
  const TypeTable& t = *p.table;
  unit_write(6, "(A,I2,A,I3)", " Peak profile type no.", itype, " Number of coefficients:", ncof);
  for (std::string_view c : t.captions) say(c);
  for (const std::vector<Item>& line : t.lines) {
    std::string s;
    for (const Item& it : line) {
      // Constant-wavelength neutron histograms share the X-ray tables but print their Gaussian
      // terms with one decimal.
      const std::string_view format = p.kind == ProfileKind::NC && it.gauss ? "F8.1" : it.format;
      s += item_text(it.label, format, coef[it.coef], flags[static_cast<std::size_t>(it.coef - 1)]);
    }
    say(s);
  }
  if (!p.strain) return;
  const std::vector<std::string_view>& terms = p.strain->terms;
  const bool aniso = t.strain == Strain::S;
  // Four anisotropic terms go two to a line, all else three to a line: Laue class 5 prints S400
  // and S004, then S220 and S202.
  const std::size_t per_line = aniso && terms.size() == 4 ? 2 : 3;
  std::string s;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (terms[i].empty()) continue;  // counted, not shown
    const int n = p.first_strain() + static_cast<int>(i);
    s += item_text(layout_write(t.strain_label, n, terms[i]), aniso ? "1PE8.1" : "F8.3", coef[n],
                   flags[static_cast<std::size_t>(n - 1)]);
    // Breaks fall by term position: the Laue class 2 row for another unique axis prints D11, D22
    // and D33 on one line and nothing for its empty fourth term.
    if ((i + 1) % per_line == 0) {
      say(s);
      s.clear();
    }
  }
  if (!s.empty()) say(s);
}

void change(const Profile& p, int itype, ProfileCoefs& coef) {
  const bool moderator_fixed = p.kind == ProfileKind::NT && itype < 0;
  for (std::string_view line : p.table->change_note) say(line);
  if (moderator_fixed)
    for (int i = 1; i <= p.table->moderator; ++i) coef[i] = 0.0f;
  for (const AskGroup& g : groups_of(p, false, moderator_fixed))
    for (std::size_t k = 0; k < g.coefs.size(); ++k) ASKREAL(g.change_prompt(k), k == 0 ? -1 : 1, coef[g.coefs[k]]);
}

void ask_flags(const Profile& p, int itype, std::string& flags) {
  const bool moderator_fixed = p.kind == ProfileKind::NT && itype < 0;
  // Answers go to a copy first, so that a slash can be told apart from a real flag when copying
  // back.
  std::string scratch = flags;
  for (const AskGroup& g : groups_of(p, true, moderator_fixed)) {
    for (std::size_t k = 0; k < g.coefs.size(); ++k) {
      char& flag = scratch[static_cast<std::size_t>(g.coefs[k] - 1)];
      std::string answer(1, flag);
      ASKSTR(g.flag_prompt(k), 1, answer);
      flag = answer[0];
      if (flag == '/') break;  // the rest of the group keeps its flags
    }
  }
  // Every position answered with a slash keeps its old flag, including the coefficient that got
  // the slash.
  for (std::size_t i = 0; i < flags.size(); ++i)
    if (scratch[i] != '/') flags[i] = scratch[i];
}

void edit(ProfileKind kind, char mode, int& ncof, int& itype, ProfileCoefs& coef, std::string& flags, int laue,
          int uniqax) {
  if (mode != 'L' && mode != 'C' && mode != 'V') {
    say(" ****** Illegal option - Programming ERROR ******");
    return;
  }
  // Fitted to MAXPRCF characters before any index by coefficient number.
  if (flags.size() != MAXPRCF) flags = fit(flags, MAXPRCF);
  const Profile p = profile_of(kind, itype, laue, uniqax);
  if (!p.table) {
    say(kind == ProfileKind::NT ? " Profile option not installed" : " Profile function not installed");
    // NCOF stays as it was; only mode C clears ITYPE.
    if (mode == 'C') itype = 0;
    return;
  }
  ncof = p.ncof();
  switch (mode) {
    case 'L': list(p, ncof, itype, coef, flags); break;
    case 'C': change(p, itype, coef); break;
    default: ask_flags(p, itype, flags); break;
  }
}

}  // namespace

bool profile_kind(std::string_view htype, ProfileKind& kind) {
  const std::string k = cols(htype, 2, 3);
  if (k == "XE") kind = ProfileKind::XE;
  else if (k == "XC") kind = ProfileKind::XC;
  else if (k == "NC") kind = ProfileKind::NC;
  else if (k == "NT") kind = ProfileKind::NT;
  else return false;
  return true;
}

int profile_ncof(ProfileKind kind, int itype, int laue, int uniqax) {
  const Profile p = profile_of(kind, itype, laue, uniqax);
  return p.table ? p.ncof() : 0;
}

std::string profile_coef_name(ProfileKind kind, int itype, int laue, int uniqax, int i) {
  const Profile p = profile_of(kind, itype, laue, uniqax);
  // A type without a table, 0, or a number past ncof gives an empty name.
  if (!p.table || i < 1 || i > p.ncof()) return std::string();
  if (i < p.first_strain()) return std::string(p.table->names[static_cast<std::size_t>(i - 1)]);
  // A strain term may be empty (counted, not shown), and its name is then empty too.
  return std::string(p.strain->terms[static_cast<std::size_t>(i - p.first_strain())]);
}

void EDTPFXE(char MODE, int& NCOF, int& ITYPE, ProfileCoefs& COEF, std::string& FLAGS, int LAUE, int UNIQAX) {
  edit(ProfileKind::XE, MODE, NCOF, ITYPE, COEF, FLAGS, LAUE, UNIQAX);
}
void EDTPFXC(char MODE, int& NCOF, int& ITYPE, ProfileCoefs& COEF, std::string& FLAGS, int LAUE, int UNIQAX) {
  edit(ProfileKind::XC, MODE, NCOF, ITYPE, COEF, FLAGS, LAUE, UNIQAX);
}
void EDTPFNC(char MODE, int& NCOF, int& ITYPE, ProfileCoefs& COEF, std::string& FLAGS, int LAUE, int UNIQAX) {
  edit(ProfileKind::NC, MODE, NCOF, ITYPE, COEF, FLAGS, LAUE, UNIQAX);
}
void EDTPFNT(char MODE, int& NCOF, int& ITYPE, ProfileCoefs& COEF, std::string& FLAGS, int LAUE, int UNIQAX) {
  edit(ProfileKind::NT, MODE, NCOF, ITYPE, COEF, FLAGS, LAUE, UNIQAX);
}

}  // namespace vorn
