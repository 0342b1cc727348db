// Pieces the form-factor editors share: fixed fields that never overflow, the table records,
// the table file reader, the table listing and the plot.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "editors/phase/formfactor.h"
#include "lib/base/array1.h"

namespace vorn {

void ff_say(const std::string& text);

// The editors' one-letter menus: no "$", the help after "?" or a blank, the next question after
// the help on a fresh line; the first question takes the next item of the answer line.
char ff_menu(std::string_view prompt, const std::vector<std::string>& help, std::string_view letters, int mode = 1);

// v in w columns with d decimals, or with fewer decimals when it does not fit (so -11.529
// goes into seven columns as "-11.529"); asterisks only when not even no decimals fit, and
// then (or for a number that is not finite) *OVERFLOW is set.
std::string ff_field(float v, int w, int d, bool* overflow = nullptr);
// The question for a number that goes into such a field of W columns: asked until it fits.
void ask_ff_number(std::string_view prompt, int mode, int w, float& v);

// The records of one special table: COUNT = ff + name + "  ", groups ff/stl + name + g (I2).
struct FFTableKeys {
  std::string ff, stl, name;  // 6, 6 and 4 characters
};
FFTableKeys xray_table_keys(const std::string& label);
FFTableKeys neutron_table_keys(const std::string& label);
// Count 0 when the count record is missing; a count outside 0..100 is reported and cut.
void read_ff_table(int iexp, const FFTableKeys& keys, FFTable& t);
// Count and groups, each group's sin theta/lambda before its values; count 0 writes nothing.
void write_ff_table(int iexp, const FFTableKeys& keys, const FFTable& t);
void list_ff_table(const FFTable& t);

// Command R: a table from a text file. The magnetic editor's form has its own prompt and
// messages and no range check.
void read_ff_file(FFTable& t, bool magnetic);

// Questions for A1, B1, ... B4, C, each prompt TAG + "A(1) & B(1)", TAG + "B(1)", ... TAG + "C";
// one answer line can hold them all.
void ask_ff_coefficients(Array1<float>& coef, const std::string& tag);

// The two listing lines of the nine coefficients A1, B1, ... A4, B4, C.
void list_ff_coefficients(const Array1<float>& coef);

// The nine coefficients A1, B1, ... A4, B4, C at s = sin theta/lambda.
float ff_value(const Array1<float>& coef, float s);

// The magnetic form factor <j0> + (2/g - 1) <j2> at s; a g of 0 counts as 2.
float magnetic_ff(const Array1<float>& j0, const Array1<float>& j2, float g, float s);

// One form-factor plot: the curve (X, Y, N points) as the observed one, from XMIN to XMAX, and
// the table as the calculated one when TABLE has points.
void plot_ff(const std::string& title1, const std::string& title2, std::string_view ylab, const Array1<float>& x,
             const Array1<float>& y, int n, float xmin, float xmax, const FFTable* table, int iflag);

// The model curve (X, Y, all their points) from 0 to XMAX, titled and drawn with the table's
// points (plot flag IFLAG) when the table has any, alone otherwise.
void plot_model(const std::string& title1, std::string_view ylab, const Array1<float>& x, const Array1<float>& y,
                float xmax, const FFTable& table, int iflag);

}  // namespace vorn
