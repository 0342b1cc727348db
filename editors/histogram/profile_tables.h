// The profile-type tables (data in profile_tables.cpp): for each histogram kind and profile type
// the captions, the listing lines, the coefficient names, the prompt groups and the strain terms
// by Laue class. Owns nothing that changes; profile_coef.cpp walks them. Never index a strain row
// without strain_row, which keeps the Laue class inside the table.
#pragma once
#include <string_view>
#include <vector>

#include "editors/histogram/profile.h"

namespace vorn::proftab {

// One coefficient in a listing line: label text, value format (a layout item) and flag.
struct Item {
  int coef;
  std::string_view label;
  std::string_view format;
  bool gauss = false;  // a Gaussian term: one decimal in the constant-wavelength neutron listing
};

// Consecutive coefficients asked together. The first prompts are the tables' own; a missing
// refinement prompt is built from the names.
struct Group {
  int count;
  std::string_view cprompt;
  std::string_view vprompt = {};
  bool flag_word = false;  // "Enter refinement flag(s)" instead of "Enter refinement code(s)"
};

enum class Strain { None, S, D };

struct TypeTable {
  int type;
  std::vector<std::string_view> captions;
  std::vector<std::vector<Item>> lines;
  std::vector<std::string_view> names;  // coefficient order, before any strain term
  std::vector<Group> groups;            // covering the names in order
  int moderator = 0;                    // leading terms a negative time-of-flight type leaves alone
  Strain strain = Strain::None;
  std::string_view strain_label = {};   // layout of a strain term's label: number and name
  std::vector<std::string_view> change_note = {};  // lines mode 'C' writes before its questions
};

// Strain terms of one Laue class, from the first coefficient after the named ones. An empty
// term is counted but neither listed nor asked.
struct StrainRow {
  std::vector<std::string_view> terms;
  std::vector<int> cgroups;                   // group sizes in mode 'C'
  std::vector<int> vgroups;                   // group sizes in mode 'V'
  std::vector<std::string_view> prompt_names = {};  // names in the prompts, when they differ
};

// The table of a kind and type (NC shares the XC tables); null when the type has no function.
const TypeTable* type_table(ProfileKind kind, int type);
// The strain row of a Laue class; outside 1-14 the triclinic row.
const StrainRow& strain_row(Strain strain, int laue, int uniqax);

}  // namespace vorn::proftab
