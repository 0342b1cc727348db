// INTSGSYM: a Hermann-Mauguin symbol into lattice, Laue class, polar axes and operators.
// Each operator character yields one generator whose translation depends on the character, its
// field, the family and the translations preset from the other fields; every new generator is
// multiplied with the stored operators until the set closes. Operators that differ from a stored
// one only by the inversion are not stored: they make the group centric. The order in which
// operators are stored is part of the result (listings and site-symmetry operator numbers).
#include <cstdlib>
#include <string>
#include <vector>

#include "editors/phase/sgsym_tables.h"
#include "editors/phase/spacegroup.h"
#include "lib/base/text.h"
#include "lib/base/units.h"

namespace vorn {

namespace sg = sgtab;

namespace {

constexpr int HALF = 6;     // twelfths
constexpr int QUARTER = 3;

// Only the relative order of the table codes is used: any code from sg::C through sg::D counts as
// a letter, and any code from sg::D1 through sg::D6 counts as a digit.
bool is_letter(int code) { return code >= sg::C && code <= sg::D; }
bool is_digit(int code) { return code >= sg::D1 && code <= sg::D6; }

// Callers either set the translation afterwards (add) or store the operator as parsed (seed).
SymOp rotation(std::string_view triplet_text) {
  SymOp op;
  parse_triplet(triplet_text, op);
  return op;
}

class Interpreter {
 public:
  // split reads all 20 positions by index, so the symbol is fitted to 20 characters first.
  Interpreter(std::string_view symbol, SymCom& out, int iunitd, int iunite, SymWork& work)
      : sym_(fit(symbol, 20)), o_(out), iud_(iunitd), iue_(iunite), w_(work) {}

  // The steps must run in this order: family needs LATTYP from check_fields, set_centring needs
  // the final LATTYP, and seed must store the identity before generate adds anything. CENTRO,
  // UNIQAX and LAUE are cleared first so that values from an earlier call never leak into this
  // one.
  void run() {
    o_.CENTRO = 0;
    o_.UNIQAX = 0;
    o_.LAUE = 0;
    if (!split() || !check_fields() || !family()) return report(ierr_);
    set_centring();
    seed();
    if (!generate()) return report(ierr_);
    export_ops();
    describe();
    // This is reached only for the lattice that family keeps as type 7, that is, one not switched
    // to rhombohedral axes.
    if (o_.LATTYP == 7) o_.UNIQAX = -1;
    // A translation conflict is reported only after the operators have been exported and listed,
    // so the caller still gets the full set.
    if (conflict_) report(18);
  }

 private:
  std::string sym_;
  SymCom& o_;
  int iud_, iue_;
  SymWork& w_;
  // Indexing is 1-based, so row 0 and column 0 are never used. Column 5 lets a place-4 lookahead
  // stay inside the array.
  int fld_[5][6] = {};  // [field 1-4][character 1-4]; 0 past the end of a field
  int n_ = 0;           // fields found
  // Only indices 1 to 3 are used. T(i, j) is component i of the translation preset for the
  // operator of column j.
  int t_[4][4] = {};    // preset translations T(component, column), twelfths
  int ndgl_ = 0;        // d-glide fields of an orthorhombic symbol
  int nops_ = 0;
  int ierr_ = 0;
  bool conflict_ = false;
  bool rhomb_ = false;  // rhombohedral axes
  bool cubic_ = false;
  int field_ = 0;       // operator field being interpreted

  // Returns 0 outside fields 1 to 4 and places 1 to 4, so any read past a field's end, such as
  // F(k, i+1), sees an empty place.
  int F(int k, int i) const { return (k >= 1 && k <= 4 && i >= 1 && i <= 4) ? fld_[k][i] : 0; }
  int& T(int i, int j) { return t_[i][j]; }
  bool fail(int code) {
    ierr_ = code;
    return false;
  }
  // Field k is the rotation digit d followed by the screw digit s ("21").
  bool is_screw(int k, int d, int s) const { return F(k, 1) == d && F(k, 2) == s; }

  // ---- fields ----
  bool split() {
    // m is the field being filled and j is the place in it. A blank or tab closes a non-empty
    // field, and so does a letter or a fourth character. For example, "P 21/c" gives field 1 "P",
    // closed by the letter, and field 2 "2","1","/","c", closed by the letter in place 4, so n_ =
    // 2.
    int m = 1, j = 0;
    for (int pos = 1; pos <= 20 && m < 5; ++pos) {
      int code = sg::char_code(sym_[static_cast<std::size_t>(pos - 1)]);
      // Code 0 means the character is not in the table.
      if (code == 0) return fail(29);
      if (code == sg::BLANK || code == sg::TAB) {
        if (j > 0) {
          ++m;
          j = 0;
        }
        continue;
      }
      fld_[m][++j] = code;
      if (is_letter(code) || j == 4) {
        ++m;
        j = 0;
      }
    }
    n_ = m - 1;  // a field still open after the last character does not count
    return true;
  }

  bool check_fields() {
    // A symbol needs at least one operator field after the lattice field.
    if (n_ < 2) return fail(1);
    // The test relies on the table ordering: no lattice letter has a code above sg::R.
    if (F(1, 1) > sg::R) return fail(2);
    for (int k = 2; k <= n_; ++k) {
      if (F(k, 1) != sg::MINUS) continue;
      if (!is_digit(F(k, 2))) return fail(4);
      // "-3" is kept as "3-": the rotation digit first, the "-" marks the rotoinversion
      fld_[k][1] = fld_[k][2];
      fld_[k][2] = sg::MINUS;
    }
    // From here on, LATTYP drives the centring vectors, the presets and the glide shifts.
    o_.LATTYP = sg::lattice_type(F(1, 1));
    return true;
  }

  // ---- family and preset translations ----
  bool family() {
    // A trailing R selects rhombohedral axes: the lattice becomes type 1, the cyclic permutations
    // are seeded, and LAUE is n_+3, computed before the R field is dropped. For example, "R 3 R"
    // has n_ = 3, so LAUE = 6. Without R, an optional trailing H is dropped first, so "R -3 m" and
    // "R -3 m H" both give LAUE 9.
    if (o_.LATTYP == 7) {
      if (F(2, 1) != sg::D3) return fail(3);
      if (F(n_, 1) == sg::R) {
        o_.LATTYP = 1;
        o_.LAUE = n_ + 3;
        drop_last();
        rhomb_ = true;
      } else {
        if (F(n_, 1) == sg::H) drop_last();
        o_.LAUE = n_ + 6;
      }
      return true;
    }
    const int f21 = F(2, 1), f31 = F(3, 1), f41 = F(4, 1);
    // With a single operator field, 6, 3 and 1 fix the class directly, 4 needs the tetragonal
    // presets, and anything else is read as monoclinic with unique axis 2.
    if (n_ == 2) {
      if (f21 == sg::D6) o_.LAUE = 11;
      else if (f21 == sg::D3) o_.LAUE = 8;
      else if (f21 == sg::D1) o_.LAUE = 1;
      else if (f21 == sg::D4) {
        o_.LAUE = 4;
        return rules_t1();
      } else {
        monoclinic(2, 2);
      }
      return true;
    }
    // A three-field symbol must end in a 3. In field 2, a 21 presets the translation of the
    // field-2 two-fold, and an a or b glide presets z of the field-4 column.
    if (n_ == 3) {
      if (f31 != sg::D3) return fail(20);
      o_.LAUE = 13;
      if (F(2, 2) == sg::D1) T(2, 1) = HALF;
      if (f21 == sg::A || f21 == sg::B) T(3, 3) = HALF;
      cubic_ = true;
      return true;
    }
    // A 3 in field 3 of a four-field symbol is the full cubic form.
    if (f31 == sg::D3) return cubic_full();
    if (f21 == sg::D6) {
      o_.LAUE = (f31 == sg::D1 && f41 == sg::D1) ? 11 : 12;
    } else if (f21 == sg::D3) {
      if (f31 == sg::D1) o_.LAUE = f41 == sg::D1 ? 8 : 10;
      else o_.LAUE = f41 == sg::D1 ? 9 : 12;
    } else if (f21 == sg::D4) {
      o_.LAUE = 5;
      return rules_t3();
    } else if (f21 == sg::D1) {
      // The field that holds the one non-1 operator picks the unique axis. "P 1 1 2" gives
      // monoclinic(4, 3), "P 1 2 1" gives monoclinic(3, 2), and "P 2 1 1" reaches monoclinic(2, 1)
      // in the else branch.
      if (f31 == sg::D1 && f41 == sg::D1) o_.LAUE = 1;
      else if (f31 == sg::D1) monoclinic(4, 3);
      else if (f41 == sg::D1) monoclinic(3, 2);
      else rules_o();
    } else {
      if (f31 == sg::D1 && f41 == sg::D1) monoclinic(2, 1);
      else rules_o();
    }
    return true;
  }

  void drop_last() {
    // After clearing, F reads the dropped field as empty, and n_ no longer counts it.
    for (int i = 1; i <= 4; ++i) fld_[n_][i] = 0;
    --n_;
  }

  bool cubic_full() {
    o_.LAUE = 14;
    const int f21 = F(2, 1);
    if (f21 == sg::A || f21 == sg::B) T(3, 3) = HALF;
    if (f21 == sg::D4) {
      // Column 3 is the translation four_fold gives the 4-axis. For example, "P 42 3 2" gets
      // (6,6,6) twelfths, which is one half on each axis.
      auto set3 = [&](int a, int b, int c) {
        T(1, 3) = a;
        T(2, 3) = b;
        T(3, 3) = c;
      };
      switch (F(2, 2)) {
        case sg::MINUS:
          // With "-4" and a d in field 4, lattice type 5 is required (error 21). With "-4" and an
          // m, no preset is made.
          if (F(4, 1) == sg::M) break;
          if (F(4, 1) == sg::D) {
            if (o_.LATTYP != 5) return fail(21);
            set3(9, 3, 9);
          } else {
            set3(HALF, HALF, HALF);
          }
          break;
        case sg::D1:
          if (o_.LATTYP == 6) set3(9, 9, 3);
          else set3(3, 9, 3);
          break;
        case sg::D2: set3(HALF, HALF, HALF); break;
        case sg::D3: set3(9, 3, 9); break;
        default: break;
      }
    }
    cubic_ = true;
    return true;
  }

  // Preset translations of a monoclinic symbol whose operators are in field f, unique axis u.
  void monoclinic(int f, int u) {
    // l1 and l2 are the glide letters that put HALF on components c1 and c2, normal to the unique
    // axis, and cs is the screw component along it. For "P 1 21/c 1" (f = 3, u = 2), the 21 sets
    // T(2,2) and the c in place 4 sets T(3,2), so two_fold adds -x, y+1/2, -z+1/2.
    o_.LAUE = 2;
    o_.UNIQAX = u;
    int l1 = sg::A, l2 = sg::C, c1 = 1, cs = 2, c2 = 3;
    if (u == 1) {
      l1 = sg::B;
      c1 = 2;
      cs = 1;
    } else if (u == 3) {
      l2 = sg::B;
      cs = 3;
      c2 = 2;
    }
    // The loop covers places 3 and 4 because a glide letter sits there after "2/" or after "21/".
    if (F(f, 2) == sg::D1) T(cs, u) = HALF;
    for (int pos = 3; pos <= 4; ++pos) {
      int c = F(f, pos);
      if (c == l1 || c == sg::N) T(c1, u) = HALF;
      if (c == l2 || c == sg::N) T(c2, u) = HALF;
    }
  }

  // Preset translations of a tetragonal symbol of one operator field.
  bool rules_t1() {
    const int lat = o_.LATTYP;
    // Whether the n is in place 3 or place 4 depends on the screw digit. "P 4/n" sets T(1,3), and
    // "P 42/n" sets T(2,3).
    if (lat <= 3) {
      if (F(2, 3) == sg::N) T(1, 3) = HALF;
      else if (F(2, 4) == sg::N) T(2, 3) = HALF;
    } else if (lat == 4) {
      // An a in place 3 gives the 4-axis (3,3,0) twelfths, and an a in place 4 gives (3,9,0).
      if (F(2, 3) == sg::A || F(2, 4) == sg::A) {
        T(1, 3) = QUARTER;
        T(2, 3) = QUARTER;
        if (F(2, 4) == sg::A) T(2, 3) = 9;
      }
    } else {
      // One-field symbols pass 9 for T(1,3). rules_t3 passes QUARTER for T(1,3) and 9 for the
      // body-centred T(2,3).
      body_or_face_tetragonal(9, 3);
    }
    return true;
  }

  // I and F presets shared by one-field and three-field tetragonal symbols: an a or d in place 4
  // of field 2 sets T(1,3) (and T(2,3) for I); otherwise a 4-sub-1 screw sets the I or F preset.
  void body_or_face_tetragonal(int t13, int t23_body) {
    if (F(2, 4) == sg::A || F(2, 4) == sg::D) {
      T(1, 3) = t13;
      if (o_.LATTYP == 5) T(2, 3) = t23_body;
    } else if (F(2, 2) == sg::D1) {
      if (o_.LATTYP == 5) {
        T(2, 3) = HALF;
        T(1, 2) = HALF;
        T(3, 2) = 9;
      } else {
        T(1, 3) = QUARTER;
        T(2, 3) = 9;
      }
    }
  }

  // Preset translations of a tetragonal symbol of three operator fields.
  bool rules_t3() {
    const int lat = o_.LATTYP;
    const int f22 = F(2, 2), f23 = F(2, 3), f24 = F(2, 4), f31 = F(3, 1), f41 = F(4, 1);
    // s is the screw order of the 4: 1 for 41, 2 for 42 and 3 for 43, and 0 otherwise.
    const int s = (f22 >= sg::D1 && f22 <= sg::D3) ? f22 - sg::D1 + 1 : 0;
    const bool f3_21 = is_screw(3, sg::D2, sg::D1), f4_21 = is_screw(4, sg::D2, sg::D1);
    const bool screw4 = f22 >= 1 && f22 <= 15;  // a screw digit (or letter) right after the 4
    // The first block presets every lattice type from the glides and the 21 screws. The "-4" case
    // then returns early, and the later branches add lattice-specific presets.
    if (f23 == sg::N || f24 == sg::N) T(1, 1) = HALF;
    if (f23 == sg::A || f24 == sg::A) T(2, 2) = QUARTER;
    if (f3_21) T(1, 2) = HALF;
    if (f31 == sg::B || f31 == sg::N) T(1, 1) += HALF;
    if (f41 == sg::B || f41 == sg::N) T(2, 2) += QUARTER;
    if (lat == 1 && s > 0 && F(3, 2) != sg::D1) T(3, 1) = -QUARTER * s;
    if (f4_21 && s > 0) T(3, 1) = QUARTER * s;
    if (f3_21 && s > 0) T(3, 2) = QUARTER * s;
    if (lat == 6 && f23 + f31 == 11) T(2, 1) = 9;
    if (lat == 6 && f41 == sg::C) T(1, 1) = HALF;
    if (f22 == sg::MINUS) {
      if (lat == 6 && f31 == sg::D) T(3, 1) = QUARTER;
      if (f4_21) T(1, 1) = HALF;
      if (f41 == sg::C || f41 == sg::N) T(3, 2) = HALF;
      if (f41 == sg::B || f41 == sg::N) T(1, 2) = HALF;
      if (f41 == sg::D) {
        if (lat == 5) T(1, 2) = HALF;
        T(3, 2) = 9;
      }
      return true;
    }
    if (lat == 1) {
      if (f23 == sg::N || f24 == sg::N) {
        T(1, 3) = HALF;
      } else if (f3_21 || (f31 == sg::N && screw4)) {
        T(1, 3) = HALF;
        T(2, 3) = HALF;
      }
    } else if (lat == 2 || lat == 3) {
      // Lattice types 2 and 3 are rejected for three-field tetragonal symbols.
      return fail(23);
    } else if (lat == 4) {
      if (f23 == sg::A || f24 == sg::A) {
        T(1, 3) = QUARTER;
        T(2, 3) = QUARTER;
        if (f41 == sg::B || f41 == sg::N) T(1, 1) = HALF;
      } else {
        if (T(1, 1) == 0) T(1, 1) = 2 * T(2, 2);
        if (f4_21) {
          T(1, 3) = HALF;
        } else if (f41 == sg::N && screw4) {
          T(1, 1) = T(1, 1) - 2 * T(2, 2);
          T(1, 3) = HALF;
        }
      }
    } else if (lat == 5 || lat == 6) {
      if (f41 == sg::C) T(2, 1) += HALF;
      body_or_face_tetragonal(QUARTER, 9);
    }
    return true;
  }

  // Preset translations of an orthorhombic symbol, from the glides and screws of all three fields.
  void rules_o() {
    o_.LAUE = 3;
    // s is a bit mask of 21 screws: 4 for field 2, 2 for field 3 and 1 for field 4. nm marks
    // mirrors with the same weights. nl counts the fields that are not 2 or 21, and na, nb and nc
    // count the a, b and c glides. Each glide field presets its own diagonal T(i,i) from the
    // glides of the other two fields.
    int nl = 0, nm = 0, na = 0, nb = 0, nc = 0, s = 0;
    const int f21 = F(2, 1), f31 = F(3, 1), f41 = F(4, 1);
    auto either = [](int c, int x, int y) { return c == x || c == y; };
    if (f21 == sg::D2) {
      if (F(2, 2) == sg::D1) {
        T(1, 2) = HALF;
        T(1, 3) = HALF;
        s += 4;
      }
    } else {
      ++nl;
      if (f21 == sg::M) nm += 4;
      if (f21 == sg::B) nb = 1;
      if (f21 == sg::C) nc = 1;
      if (f21 == sg::D) ndgl_ = 1;
      if (either(f31, sg::A, sg::N)) T(1, 1) = HALF;
      if (either(f41, sg::A, sg::N)) T(1, 1) += HALF;
    }
    if (f31 == sg::D2) {
      if (F(3, 2) == sg::D1) {
        T(2, 1) = HALF;
        T(2, 3) = HALF;
        s += 2;
      }
    } else {
      ++nl;
      if (f31 == sg::M) nm += 2;
      if (f31 == sg::A) na = 1;
      if (f31 == sg::C) nc += 1;
      if (f31 == sg::D) ndgl_ += 1;
      if (either(f21, sg::B, sg::N)) T(2, 2) = HALF;
      if (either(f41, sg::B, sg::N)) T(2, 2) += HALF;
    }
    if (f41 == sg::D2) {
      if (F(4, 2) == sg::D1) {
        T(3, 1) = HALF;
        T(3, 2) = HALF;
        s += 1;
      }
    } else {
      ++nl;
      if (f41 == sg::M) nm += 1;
      if (f41 == sg::A) na += 1;
      if (f41 == sg::B) nb += 1;
      if (f41 == sg::D) ndgl_ += 1;
      if (either(f21, sg::C, sg::N)) T(3, 3) = HALF;
      if (either(f31, sg::C, sg::N)) T(3, 3) += HALF;
    }
    // With a two-fold among the fields, the screw presets not needed for that mask are cleared.
    // For example, "P 21 21 21" ends with s = 7 and keeps only T(2,1) and T(3,2), both HALF.
    if (nl < 3) {
      if (s == 4 || s == 5 || s == 7) T(1, 2) = 0;
      if (s == 6 || s == 7) T(1, 3) = 0;
      if (s == 3) T(2, 1) = 0;
      if (s == 2 || s == 6 || s == 7) T(2, 3) = 0;
      if (s == 1 || s == 3 || s == 7) T(3, 1) = 0;
      if (s == 5) T(3, 2) = 0;
      // a single mirror moves the glide translation onto the screw axis
      if (nm == 1 && (s == 2 || s == 4) && T(3, 3) != 0) {
        T(3, 3) = 0;
        T(3, 2) += HALF;
      }
      if (nm == 2 && (s == 1 || s == 4) && T(2, 2) != 0) {
        T(2, 2) = 0;
        T(2, 1) += HALF;
      }
      if (nm == 4 && (s == 1 || s == 2) && T(1, 1) != 0) {
        T(1, 1) = 0;
        T(1, 3) += HALF;
      }
      return;
    }
    const int lat = o_.LATTYP;
    // When all three fields are mirrors or glides, a centred lattice with exactly one glide of the
    // matching kinds adds HALF to the diagonal presets.
    if (lat == 2 && nc + nb == 1 && na != 2) {
      T(2, 2) += HALF;
      T(3, 3) += HALF;
    } else if (lat == 3 && nc + na == 1 && nb != 2) {
      T(1, 1) += HALF;
      T(3, 3) += HALF;
    } else if (lat == 4 && nb + na == 1 && nc != 2) {
      T(1, 1) += HALF;
      T(2, 2) += HALF;
    } else if (lat == 5 && na + nb + nc == 1) {
      T(1, 1) += HALF;
      T(2, 2) += HALF;
      T(3, 3) += HALF;
    }
  }

  // ---- centring and seed operators ----
  void set_centring() {
    // Every column up to MAXCENT is filled. Columns past NCENT get vector 1 of lattice type 1, and
    // the twelfths are converted to fractions.
    o_.NCENT = sg::centring_count(o_.LATTYP);
    for (int v = 1; v <= MAXCENT; ++v) {
      const int* c = sg::centring_twelfths(v <= o_.NCENT ? o_.LATTYP : 1, v <= o_.NCENT ? v : 1);
      for (int i = 1; i <= 3; ++i) o_.CENTV(i, v) = static_cast<float>(c[i - 1]) / 12.0f;
    }
  }

  // Half of component i of centring vector v, in twelfths.
  int half_centring(int i, int v) const { return sg::centring_twelfths(o_.LATTYP, v)[i - 1] / 2; }

  void seed() {
    nops_ = 0;
    // The identity is always operator 1, which is why the closure loop in add starts its left
    // factor at 2.
    w_.op[nops_++] = SymOp::identity();
    // The two cyclic permutations stand for the three-fold of cubic groups and of rhombohedral
    // axes, so three_fold adds nothing for them.
    if (rhomb_ || cubic_) {
      w_.op[nops_++] = rotation("z,x,y");
      w_.op[nops_++] = rotation("y,z,x");
    }
  }

  // ---- generators ----
  bool generate() {
    // field_ records the field for the conflict message and for the field-4 rule in conflict_test.
    // For "21/c", the 2 is interpreted, the 1 is skipped, and the "/" makes the c a second
    // generator, with i stepping past it.
    for (int k = 2; k <= n_; ++k) {
      field_ = k;
      if (F(k, 1) == 0) return fail(6);
      if (!interpret(k, F(k, 1))) return false;
      for (int i = 2; i <= 4 && F(k, i) != 0; ++i) {
        int c = F(k, i);
        if (is_digit(c) || c == sg::MINUS) continue;  // they qualify the rotation
        if (c == sg::SLASH) {
          if (F(k, i + 1) == 0) return fail(17);
          if (!interpret(k, F(k, i + 1))) return false;
          ++i;
          continue;
        }
        return fail(16);  // a letter before "/", or "H" or "." inside a rotation symbol
      }
    }
    return true;
  }

  bool interpret(int k, int code) {
    // The code's distance from sg::P, from 1 to 15, picks the operator kind through the dispatch
    // table.
    const int distance = std::abs(code - sg::P);
    if (distance < 1 || distance > 15) return fail(7);
    switch (sg::Sym s = sg::dispatch(distance)) {
      case sg::GL_A:
      case sg::GL_B:
      case sg::GL_C:
      case sg::MIRROR:
      case sg::GL_N: return letter(k, s);
      case sg::GL_D: return d_glide(k);
      case sg::ONE:
        // "-1", stored as 1 followed by a minus, only makes the group centric. A plain 1 adds
        // nothing.
        if (F(k, 2) == sg::MINUS) o_.CENTRO = 1;
        return true;
      case sg::TWO: return two_fold(k);
      case sg::THREE: return three_fold(k);
      case sg::FOUR: return four_fold(k);
      case sg::SIX: return six_fold(k);
      case sg::NONE: break;
    }
    return fail(25);
  }

  bool letter(int k, sg::Sym s) {
    const bool a = s == sg::GL_A, b = s == sg::GL_B, c = s == sg::GL_C, nn = s == sg::GL_N;
    const int f21 = F(2, 1), laue = o_.LAUE;
    // A glide shifts by HALF along the axis its letter names, and an n shifts along both in-plane
    // axes at once.
    const int h_an = (a || nn) ? HALF : 0, h_bn = (b || nn) ? HALF : 0, h_cn = (c || nn) ? HALF : 0;
    // A one-field monoclinic symbol has its mirror normal to y, so a b glide is impossible here
    // (error 9). The y shift comes from the screw preset.
    if (k == 2 && laue < 4 && n_ == 2) {
      if (b) return fail(9);
      return add("x,-y,z", h_an, T(2, 2), h_cn);
    }
    // In the four-field form with unique axis a, the mirror is normal to x, so an a glide is
    // rejected (error 8).
    if (k == 2 && laue < 4 && n_ == 4) {
      if (a) return fail(8);
      return add("-x,y,z", T(1, 1), h_bn, h_cn);
    }
    if (k == 3 && laue != 7) {
      if (f21 == sg::D3 || f21 == sg::D6) return add("-x+y,y,z", 0, 0, c ? HALF : 0);
      if (f21 != sg::D4) {
        if (b) return fail(9);
        return add("x,-y,z", h_an, T(2, 2), h_cn);
      }
      if (a) return fail(8);
      return add("-x,y,z", T(1, 1), h_bn, h_cn);
    }
    // Field 4 of tetragonal, trigonal, hexagonal and cubic symbols, and field 3 when LAUE is 7,
    // hold the diagonal mirror y,x,z. Its in-plane shift is a quarter for lattice types 4 and 6,
    // and a half otherwise.
    if ((k == 4 || (k == 3 && laue == 7)) &&
        (F(3, 1) == sg::D3 || f21 == sg::D3 || f21 == sg::D4 || f21 == sg::D6)) {
      int tx = T(2, 2), ty = -T(2, 2);
      if (a || b || nn || (c && laue == 7)) {
        int shift = (o_.LATTYP == 4 || o_.LATTYP == 6) ? QUARTER : HALF;
        tx += shift;
        ty += shift;
      }
      return add("y,x,z", tx, ty, h_cn);
    }
    if (c) return fail(10);
    int tz = T(3, 3);
    // A 63 in field 2 forces the half shift, so "P 63/m" gives x, y, -z+1/2.
    if (k == 2 && is_screw(2, sg::D6, sg::D3)) tz = HALF;
    return add("x,y,-z", h_an, h_bn, tz);
  }

  bool d_glide(int k) {
    // A d glide needs a centred lattice. Its shifts are halves of centring vector v, and a second
    // d glide in an orthorhombic symbol adds a quarter.
    if (o_.LATTYP == 1) return fail(11);
    const int v = o_.LATTYP == 6 ? 3 : 2;
    if (k == 2 && o_.LAUE < 4 && n_ == 2) return add("x,-y,z", half_centring(1, v), 0, half_centring(3, v));
    if (k == 2 && o_.LAUE < 4 && n_ == 4)
      return add("-x,y,z", ndgl_ == 2 ? QUARTER : 0, half_centring(2, 2), half_centring(3, 2));
    if (k == 3) {
      int ty = 0;
      if (ndgl_ == 2) ty = QUARTER;
      if (o_.LAUE == 5) ty = T(2, 1);
      return add("x,-y,z", half_centring(1, v), ty, half_centring(3, v));
    }
    if (k == 4 && (F(2, 1) == sg::D4 || F(3, 1) == sg::D3)) {
      // If field 3 is a 2, the diagonal d gets (0, 1/2, 1/4). Otherwise it gets (1/4, 1/4, 1/4).
      if (F(3, 1) == sg::D2) return add("y,x,z", 0, HALF, QUARTER);
      return add("y,x,z", QUARTER, QUARTER, QUARTER);
    }
    const int v4 = o_.LATTYP == 6 ? 4 : 2;
    return add("x,y,-z", half_centring(1, v4), half_centring(2, v4), ndgl_ == 2 ? QUARTER : 0);
  }

  bool two_fold(int k) {
    const int f2 = F(k, 2), f21 = F(2, 1);
    // A "-2" is rejected (error 19).
    if (f2 == sg::MINUS) return fail(19);
    const int screw = f2 == sg::D1 ? HALF : 0;
    // In field 2, a single-field symbol gives the two-fold along b. Otherwise the two-fold is
    // along a, with a half shift for a following 1 or 3.
    if (k == 2) {
      if (n_ == 2) return add("-x,y,-z", T(1, 2), screw, T(3, 2));
      return add("x,-y,-z", (f2 == sg::D1 || f2 == sg::D3) ? HALF : 0, T(2, 1), T(3, 1));
    }
    // In field 3, LAUE 7 gives -y,-x,-z and the trigonal case gives y,x,-z. The hexagonal case
    // gives x-y,-y,-z unless field 4 is a 1. Any other symbol falls through to the two-fold along
    // b.
    if (k == 3) {
      if (o_.LAUE == 7) return add("-y,-x,-z", 0, 0, 0);
      if (f21 == sg::D3) return add("y,x,-z", T(2, 1) + screw, -T(2, 1), T(3, 1));
      if (f21 == sg::D6 && F(4, 1) != sg::D1) return add("x-y,-y,-z", 0, 0, 0);
      int tx = (f21 == sg::M && F(4, 1) == sg::N) ? HALF : T(1, 2);
      return add("-x,y,-z", tx, screw, T(3, 2));
    }
    // In field 4, the axis is z. A following odd digit (1, 3 or 5) makes it a screw with a z shift
    // of one half.
    if (f21 < sg::D3 && F(3, 1) != sg::D3)
      return add("-x,-y,z", T(1, 3), T(2, 3), (f2 == sg::D1 || f2 == sg::D3 || f2 == sg::D5) ? HALF : 0);
    if (f21 != sg::D4) return add("x,x-y,-z", 0, 0, 0);
    return add("y,x,-z", T(2, 1) + screw, -T(2, 1), T(3, 1));
  }

  bool three_fold(int k) {
    const int f2 = F(k, 2);
    // On hexagonal axes, field 2 adds the three-fold itself, with 4 or 8 twelfths (1/3 or 2/3) for
    // a 31 or a 32.
    if (k == 2 && o_.LAUE >= 8) {
      if (f2 == sg::MINUS) o_.CENTRO = 1;
      return add("-y,x-y,z", 0, 0, f2 == sg::D1 ? 4 : f2 == sg::D2 ? 8 : 0);
    }
    if (k == 4 && o_.LAUE >= 8) return fail(25);
    // the three-fold of cubic groups and of rhombohedral axes is among the seed operators
    if (f2 == sg::MINUS) o_.CENTRO = 1;
    return true;
  }

  bool four_fold(int k) {
    // The 4-axis is accepted only in field 2 (error 12). Its x and y shifts come from the column-3
    // presets.
    if (k != 2) return fail(12);
    const int f2 = F(2, 2);
    if (f2 == sg::MINUS) return add("y,-x,-z", T(1, 3), T(2, 3), T(3, 3));
    int tz = 0;
    // The z shift is s quarters. For example, 42 gives 6 twelfths, which is one half.
    if (f2 >= sg::D1 && f2 <= sg::D3) tz = QUARTER * (f2 - sg::D1 + 1);
    return add("-y,x,z", T(1, 3), T(2, 3), tz);
  }

  bool six_fold(int k) {
    // The 6-axis is accepted only in field 2 (error 13). In "-6", a c in field 3 or field 4 adds a
    // half along z.
    if (k != 2) return fail(13);
    const int f2 = F(2, 2);
    if (f2 == sg::MINUS) return add("-x+y,-x,-z", 0, 0, (F(3, 1) == sg::C || F(4, 1) == sg::C) ? HALF : 0);
    int tz = 0;
    // A 6n screw shifts by 2n twelfths. For example, 61 gives 1/6 and 65 gives 5/6.
    if (f2 >= sg::D1 && f2 <= sg::D5) tz = 2 * (f2 - sg::D1 + 1);
    return add("x-y,x,z", 0, 0, tz);
  }

  // ---- adding a generator and closing the set ----
  enum class Match { None, Same, Inverse };

  Match find(const SymOp& cand, int& j) const {
    // Only rotation parts are compared. The first stored operator whose code equals the
    // candidate's, or its negative, wins, and j returns that operator's 1-based number, or 0 when
    // there is none.
    const int code = cand.packed_rotation_code();
    for (j = 1; j <= nops_; ++j) {
      int stored = w_.op[j - 1].packed_rotation_code();
      if (stored == code) return Match::Same;
      if (stored == -code) return Match::Inverse;
    }
    j = 0;
    return Match::None;
  }

  // A rotation that is already stored, or stored with the opposite sign, is never stored again. A
  // differing translation is only checked by conflict_test. An opposite sign also makes the group
  // centric.
  bool add(std::string_view rot, int tx, int ty, int tz) {
    SymOp g = rotation(rot);
    g.T = {tx, ty, tz};
    g.reduce();
    int j = 0;
    switch (find(g, j)) {
      case Match::Same:
        if (g.translation_code() != w_.op[j - 1].translation_code()) conflict_test(g, j, false);
        return true;
      case Match::Inverse:
        o_.CENTRO = 1;
        if (g.translation_code() != w_.op[j - 1].translation_code()) conflict_test(g, j, true);
        return true;
      case Match::None: break;
    }
    if (nops_ >= MAXOPS) return fail(14);
    w_.op[nops_++] = g;
    // s..e is the range added in the last pass. Each pass multiplies those operators by stored
    // operators 2..p, and the loop stops when a pass adds nothing new. MAXOPS bounds both the
    // generator (error 14) and the products (error 15).
    int s = nops_, e = nops_;
    while (true) {
      const int before = nops_;
      for (int p = s; p <= e; ++p) {
        for (int q = 2; q <= p; ++q) {
          SymOp prod = w_.op[q - 1].after(w_.op[p - 1]);
          Match m = find(prod, j);
          if (m == Match::Same) {
            if (prod.translation_code() != w_.op[j - 1].translation_code()) conflict_test(prod, j, false);
          } else if (m == Match::Inverse) {
            o_.CENTRO = 1;
          } else {
            if (nops_ >= MAXOPS) return fail(15);
            w_.op[nops_++] = prod;
          }
        }
      }
      if (nops_ == before) break;
      s = e + 1;
      e = nops_;
    }
    return true;
  }

  // A candidate whose rotation (or its negative) is stored with another translation: the two
  // agree when their translations differ by a lattice vector along the axes the rotations keep.
  void conflict_test(const SymOp& cand, int j, bool inverse) {
    const SymOp& stored = w_.op[j - 1];
    // For an inverse match, the candidate's diagonal is compared with the identity's rather than
    // with the stored rotation's.
    static const SymOp one = SymOp::identity();
    const SymOp& r = inverse ? one : stored;
    int d[3];
    // Per component, the sum of the two translations (mod 12) is tried with each conflict vector
    // of the lattice. The first vector that leaves every remaining component at 0 clears the
    // conflict.
    for (int i = 0; i < 3; ++i) d[i] = mod12(cand.T[static_cast<std::size_t>(i)] + stored.T[static_cast<std::size_t>(i)]);
    const int nv = sg::conflict_vector_count(o_.LATTYP);
    for (int v = 1; v <= nv; ++v) {
      const int* lv = sg::conflict_vector(o_.LATTYP, v);
      int e[3];
      for (int i = 0; i < 3; ++i) e[i] = mod12(d[i] + lv[i]);
      // A component is dropped when the two diagonal entries along that axis sum to zero or less,
      // because the rotations do not both keep that axis.
      if (cand.r(3, 3) + r.r(3, 3) <= 0) e[2] = 0;
      // In field 4 of higher families, the diagonal operators mix x and y, so the y residue is
      // folded into x before the test.
      if (o_.LAUE > 3 && field_ == 4) {
        e[0] = mod12(e[0] + e[1]);
        e[1] = 0;
      } else {
        if (cand.r(1, 1) + r.r(1, 1) <= 0) e[0] = 0;
        if (cand.r(2, 2) + r.r(2, 2) <= 0) e[1] = 0;
      }
      if (e[0] == 0 && e[1] == 0 && e[2] == 0) return;
    }
    conflict_ = true;
    // The candidate is reported under the number it would have had if it were stored, nops_ + 1.
    if (iue_ <= 0) return;
    unit_write(iue_, "(A,I2,A,I3,A,A,I2)", " Operator ", field_, " generates Matrix", nops_ + 1,
               " which has a translation conflict with", " matrix ", j);
    write_matrix(nops_ + 1, cand);
    write_matrix(j, stored);
  }

  void write_matrix(int number, const SymOp& op) const {
    OutList out;
    out.add("  Matrix");
    out.add(number);
    out.add(" is");
    for (int i = 1; i <= 3; ++i)
      for (int jj = 1; jj <= 3; ++jj) out.add(op.r(i, jj));
    // The translation is written as a fraction by dividing the twelfths by 12, followed by the
    // packed translation code.
    for (int i = 1; i <= 3; ++i) out.add(static_cast<float>(op.t(i)) / 12.0f);
    out.add(static_cast<float>(op.translation_code()));
    for (const std::string& rec : layout_records("(A,I3,A,3(I4,2I3),3F5.2,F8.1)", out)) unit_write_line(iue_, rec);
  }

  // ---- export and description ----
  void export_ops() {
    o_.NOPS = nops_;
    for (int k = 1; k <= nops_; ++k) {
      const SymOp& op = w_.op[k - 1];
      int flag = sg::operation_flag(op.packed_rotation_code());
      // A negative flag only writes a warning to unit 6, and the operator is still packed.
      if (flag < 0) unit_write(6, "(A,I3)", " ***** ERROR in defining operation flags", k);
      pack_op(o_.OPS, k, op, flag);
    }
    // Bits 1, 2 and 4 are set when every operator keeps x, y or z respectively, and bit 8 when
    // some operator has a positive r13 entry and none a negative one. For example, the operators
    // of "P 1 1 2", identity and -x,-y,z, give only bit 4, so POLAR = 4. A centric group always
    // gets 0.
    bool px = true, py = true, pz = true, some13 = false, neg13 = false;
    for (int k = 1; k <= nops_; ++k) {
      const SymOp& op = w_.op[k - 1];
      px = px && op.r(1, 1) > 0;
      py = py && op.r(2, 2) >= 1;
      pz = pz && op.r(3, 3) >= 1;
      some13 = some13 || op.r(1, 3) > 0;
      neg13 = neg13 || op.r(1, 3) < 0;
    }
    int polar = (px ? 1 : 0) + (py ? 2 : 0) + (pz ? 4 : 0) + ((some13 && !neg13) ? 8 : 0);
    o_.POLAR = polar * (1 - o_.CENTRO);
  }

  void describe() const {
    if (iud_ <= 0) return;
    const int u = iud_;
    unit_write(u, "(/' Space group ',A)", sym_);
    unit_write(u, "(' The lattice is',A,'centric ',A,A,'  Laue symmetry ',A)", o_.CENTRO ? " " : " a",
               sg::lattice_name(o_.LATTYP), sg::system_name(o_.LAUE), sg::laue_name(o_.LAUE));
    // The count is operators × centrings, doubled when centric. For example, NOPS 4, NCENT 2 and a
    // centric group give 16.
    unit_write(u, "('  Multiplicity of a general site is',I4)", o_.NOPS * o_.NCENT * (o_.CENTRO + 1));
    if (o_.UNIQAX >= 1 && o_.UNIQAX <= 3) unit_write(u, "('  The unique axis is ',A)", std::string(1, "abc"[o_.UNIQAX - 1]));
    if (o_.CENTRO) unit_write(u, "('  The symmetry of the point 0,0,0 contains 1bar')");
    if (o_.POLAR >= 1 && o_.POLAR <= 8)
      unit_write(u, "('  The location of the origin is arbitrary in ',A)", sg::polar_text(o_.POLAR));
    unit_write(u, "(/' The equivalent positions are:'/)");
    // Positions are listed two to a line for LAUE up to 5 and three to a line above that.
    const int per_line = o_.LAUE <= 5 ? 2 : 3;
    std::vector<Position> line;
    for (int k = 1; k <= nops_; ++k) {
      const SymOp& op = w_.op[k - 1];
      Position pos{k, {}};
      for (int i = 1; i <= 3; ++i) {
        // Each row (a,b,c) is encoded as 2a+3b+4c. For example, -y gives -3, and x-y gives -1.
        int sum = 2 * op.r(i, 1) + 3 * op.r(i, 2) + 4 * op.r(i, 3);
        std::string axis(sg::axis_text(sum));
        // A nonzero translation followed by a row whose code is 2 or more, such as x (code 2),
        // gets a "+" between them.
        if (op.t(i) != 0 && sum >= 2) axis = "+" + axis;
        pos.text[2 * (i - 1)] = std::string(sg::translation_text(op.t(i)));
        pos.text[2 * (i - 1) + 1] = fit(axis, 3);
      }
      line.push_back(pos);
      if (static_cast<int>(line.size()) == per_line) {
        write_positions(line);
        line.clear();
      }
    }
    // a short last line (the one operator of a triclinic group) is written too
    if (!line.empty()) write_positions(line);
    unit_write(u, "(' ')");
  }

  struct Position {
    int number;
    std::string text[6];  // translation and axis texts of the three rows
  };

  void write_positions(const std::vector<Position>& line) const {
    OutList out;
    for (const Position& p : line) {
      out.add(p.number);
      for (const std::string& t : p.text) out.add(t);
    }
    // The colon ends the line after its last position (at most three to a line).
    for (const std::string& rec : layout_records("(3(:' (',I2,')',3(1X,A,A)))", out)) unit_write_line(iud_, rec);
  }

  // The error lines; every error leaves UNIQAX 4.
  void report(int code) {
    // The error line is written only when an error unit is given.
    o_.UNIQAX = 4;
    if (iue_ > 0)
      unit_write(iue_, "(1X,A)", "****** Error processing symbol " + sym_, fit(sg::error_message(code), 48));
  }
};

}  // namespace

// Each call builds a fresh Interpreter, so only sym and WORK carry results beyond the call.
void INTSGSYM(std::string_view SGSYM, SymCom& sym, int IUNITD, int IUNITE, SymWork& WORK) {
  Interpreter(SGSYM, sym, IUNITD, IUNITE, WORK).run();
}

}  // namespace vorn
