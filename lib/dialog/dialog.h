// Terminal dialogue: answer lines (terminal or macro file), tokens, prompts with defaults,
// number parsing, one-letter menus, banner and listing pages.
// Owns INPCOM (the shared answer line) and LSTCOM (the listing header); only this module
// reads standard input. Never returns a macro command ("@...") to a caller.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

struct InpCom {
  int IPOS = 0;                        // column where the next token search starts; 0 = no line
  int LTOK = 0;                        // length of the last token without its end character
  std::string LINE = std::string(255, ' ');
  std::string TOKEN = std::string(255, ' ');
};
extern InpCom INPCOM;

struct LstCom {
  std::string TITLE = std::string(66, ' ');
  std::string PRGNAM = std::string(8, ' ');
  std::string VERSN = std::string(6, ' ');
  // By unit number 1..99 (index 0 unused); CNTLIN and PAGHDR ignore units outside 1..99.
  int NPAGE[100] = {};
  int NLINE[100] = {};
  int LENPG = 60;
};
extern LstCom LSTCOM;

// ---- answer lines and tokens ----
// The prompt's size is its declared length; a backquote ends what is shown.
// LINE's size is its declared length (callers pass 255 or 80 characters; empty means 255).
void ASKLIN(std::string_view prompt, std::string& line);
void GETTOK(const std::string& line, int& ipos, std::string& token, int& ltok);
void GETQTOK(const std::string& line, int& ipos, std::string& token, int& ltok);
void SYSCMD();
// Runs hook before every read that waits at the terminal (nullptr: none), so that a layer
// above, such as the plot windows, shows its work before the user is asked.
void on_terminal_wait(void (*hook)());
void UPSTRG(std::string& s);

// ---- prompts with defaults ----
// MODE: 0 fresh line; 1 next token (fresh line when none is left); 2 next token, an exhausted
// line keeps the value; -1 as 1 but ignores a pending "/".
void ASKSTR(std::string_view prompt, int mode, std::string& answer);
void ASKINT(std::string_view prompt, int mode, int& ival);
void ASKREAL(std::string_view prompt, int mode, float& val);
void ASKILIM(std::string_view prompt, int mode, int imin, int imax, int iflag, int& ival);
void ASKRLIM(std::string_view prompt, int mode, float vmin, float vmax, int iflag, float& val);
float PRSREAL(const std::string& text, int& ipos, int nchar, int impdec, float defval, int& ierr);
float PRSRFLD(const std::string& text, int nchar, int& ierr);

// Free-format read of n reals from answer lines taken with ASKLIN (a one-blank question for each
// line), so they are recorded and replayed as every other answer. Values are separated
// by blanks, tabs or a comma and may span lines; two commas in a row leave that value as it was,
// and a "/" leaves the rest as they were. A value that does not read is reported as ASKREAL
// reports it and the rest of its line is dropped. End of input stops through STPIOERR on unit 5.
void read_free_reals(int n, float* values);

// ---- one-letter menus ----
struct MenuDef {
  std::string_view prompt;             // the question, as for ASKSTR
  std::vector<std::string> help;       // help listing, written one line each
  std::string_view letters;            // letters offered now (upper case), e.g. "DEFILMRSX"
  bool dollar = true;                  // "$" runs SYSCMD; false: "$" is an unknown letter
  bool help_answers = true;            // "?", "<?>" and blank give the help; false: unknown letters
  bool fresh_after_help = true;        // the question after a "?"/blank help reads a fresh line
  // Line for a letter not offered: empty gives " *** Illegal option - " + letter + illegal_tail;
  // otherwise written as it stands (no letter). The help listing always follows, and the
  // question after it reads a fresh line.
  std::string_view error_line;
  std::string_view illegal_tail = " - try again ***";
};
// Ask until an offered letter is answered; returns it upper-cased. The first question uses
// `mode` (1: take the next token of the line, 0: fresh line). The rest of the answer line stays
// in INPCOM, so arguments such as 'D 5' are taken by the caller's next question (MODE 1).
char menu_ask(const MenuDef& menu, int mode = 1);

// ---- banner, pages, services ----
void PRGBNR(int iout, std::string_view prgnam, std::string_view descr);
void CNTLIN(int iunit, int n, int& newpg);
void CNTLIN(int iunit, int n);
void PAGHDR(int iunit);
std::string GETDATIM();                 // 20 characters
void PRGDATE(std::string& date);        // 24 characters
int GETENVAL(std::string_view name, std::string& value);
void GETSYSNM(std::string& text);       // "Linux" padded to text's size

}  // namespace vorn
