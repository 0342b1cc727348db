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
  int NPAGE[100] = {};  // by unit number 1..99 (index 0 unused); use the accessors below
  int NLINE[100] = {};
  int LENPG = 60;
  int IVERS = 6;
};
extern LstCom LSTCOM;

// ---- answer lines and tokens ----
// The prompt's size is its declared length; a backquote ends what is shown.
void ASKLIN(std::string_view prompt, std::string& line);
void GETTOK(const std::string& line, int& ipos, std::string& token, int& ltok);
void GETQTOK(const std::string& line, int& ipos, std::string& token, int& ltok);
void SYSCMD();
void UPSTRG(std::string& s);

// ---- prompts with defaults ----
void ASKSTR(std::string_view prompt, int mode, std::string& answer);
void ASKINT(std::string_view prompt, int mode, int& ival);
void ASKREAL(std::string_view prompt, int mode, float& val);
void ASKILIM(std::string_view prompt, int mode, int imin, int imax, int iflag, int& ival);
void ASKRLIM(std::string_view prompt, int mode, float vmin, float vmax, int iflag, float& val);
float PRSREAL(const std::string& text, int& ipos, int nchar, int impdec, float defval, int& ierr);
float PRSRFLD(const std::string& text, int nchar, int& ierr);

// Free-format read of n reals from standard input through the same line source as ASKLIN
// (values may span lines; end of input stops through STPIOERR on unit 5).
void read_free_reals(int n, float* values);

// ---- one-letter menus ----
struct MenuSpec {
  std::string_view prompt;             // the question, as for ASKSTR
  std::vector<std::string> help;       // help lines, written one per line
  std::string_view letters;            // letters offered now (upper case)
  bool dollar = true;                  // "$" runs SYSCMD
  // Line written for a letter not offered; empty = " *** Illegal option - <c> - try again ***".
  std::string_view error_line;
};
// Ask until an offered letter is answered; returns it upper-cased. Help on "<?>"/"?"/blank,
// "$" to SYSCMD when offered; after help the next question reads a fresh line (MODE 0).
// The rest of the answer line stays in INPCOM for the command's arguments.
char menu_ask(const MenuSpec& spec, int& mode);

// ---- banner, pages, services ----
void PRGBNR(int iout, std::string_view prgnam, std::string_view descr);
void CNTLIN(int iunit, int n, int& newpg);
void CNTLIN(int iunit, int n);
void PAGHDR(int iunit);
std::string GETDATIM();                 // 20 characters
void PRGDATE(std::string& date);        // 24 characters
int GETENVAL(std::string_view name, std::string& value);
void GETSYSNM(std::string& text);
void FNDUNIT(int& iunit);

}  // namespace vorn
