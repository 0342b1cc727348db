// Answer lines: the question display, the terminal and macro-file line sources, macro
// commands, comments, and the tokenisers that cut a line into answers.
#include <algorithm>

#include "lib/base/os.h"
#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/dialog/line_source.h"

namespace vorn {

InpCom INPCOM;

namespace {

constexpr int TERMINAL = 5;
constexpr int SCREEN = 6;
constexpr std::size_t QUESTION_WIDTH = 132;  // one line of a question
constexpr char BELL = '\a';

struct MacroState {
  int input = TERMINAL;   // unit answers come from
  int record = 0;         // unit of the recording, 0 = none
  std::string name = std::string(80, ' ');
};
MacroState macro;
void (*wait_hook)() = nullptr;  // run before every wait at the terminal

// A recording is whole or the run says it is not and fails, as with every other output file.
void record_line(const std::string& line) {
  const int unit = macro.record;
  if (int rc = unit_write_line(unit, line); rc != IO_OK) {
    macro.record = 0;  // the stop closes it: its failure is said once
    STPIOERR(rc, unit);
  }
}

void end_recording() {
  const int unit = macro.record;
  macro.record = 0;
  if (int rc = unit_close(unit); rc != IO_OK) STPIOERR(rc, unit);
}

// Registered before any other closing hook, so that it runs after them all: a recording still
// open when the run ends is closed, and the close checked, once the run's own files are done with.
bool hook_recording_end() {
  on_stop_status([](int) {
    if (macro.record != 0) end_recording();
  });
  return true;
}
[[maybe_unused]] const bool recording_hooked = hook_recording_end();

const std::string& rule() {
  static const std::string r = " " + std::string(80, '-');
  return r;
}

void say(std::string_view text) { unit_write(SCREEN, "(A)", text); }

// The lines of a question before its answer line, and the answer line's own prompt.
struct Question {
  std::vector<std::string> lines;
  std::string prompt;
};

Question split_question(std::string_view text) {
  std::size_t end = std::min(text.find('`'), text.size());
  Question q;
  std::string part;
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '|') {
      q.lines.push_back(" " + (part.empty() ? std::string(" ") : part));
      part.clear();
    } else if (part.size() < QUESTION_WIDTH) {
      part += text[i];
    }
  }
  q.prompt = " " + (part.empty() ? std::string(" ") : part) + " >";
  return q;
}

void show_macro_help() {
  say("");
  say(rule());
  say(" The commands for creating and reading a macro file are:");
  say("  @M - Create a macro file");
  say("       The name of a file to hold the macro will be requested");
  say("  @Q - Terminate the macro file");
  say("  @R - Open and read a Macro file");
  say("       The name of the file containing the macro will be requested");
  say(rule());
  say("");
}

// The replayed file is used up or unreadable: back to the terminal.
void end_replay() {
  unit_hold(macro.input, "a macro file this run replayed");
  unit_close(macro.input);
  macro.input = TERMINAL;
  say(" The macro file is empty, reading from the terminal is resumed.");
}

// The next line of the replayed file; at its end, or when it cannot be read on (the reason said
// first), the replay ends.
int replay_line(std::string& line) {
  const int rc = unit_try_read_line(macro.input, line);
  if (rc == IO_OK) return rc;
  std::string name;
  int err = 0;
  if (rc != IO_END && unit_last_failure(macro.input, name, err)) say(" *** File " + name + ": " + os_reason(err));
  end_replay();
  return rc;
}

std::string file_name(const std::string& field) { return trim_left(trim_right(field)); }

// "@M". Returns the status of a failed terminal read (it counts against the question), else 0.
int start_recording() {
  if (macro.record != 0) {
    unit_write(SCREEN, "(2A)", " You are already writing a macro to", macro.name);
    return IO_OK;
  }
  unit_write_text(SCREEN, " Enter the name of your macro file: ");
  std::string name;
  const bool replay = macro.input != TERMINAL;
  int rc = replay ? replay_line(name) : read_terminal_line(name);
  if (rc != IO_OK) return replay ? IO_OK : rc;
  std::string field = fit(name, 80);
  int unit = 40;
  FNDUNIT(unit);
  const std::string path = file_name(field);
  std::string why;
  if (file_name(name) != path) {
    // Cut to the field, it would name another file.
    why = ": the name is longer than 80 characters";
  } else if (!path.empty() && unit_open(unit, path, FileStatus::New, Access::Sequential) != IO_OK) {
    std::string failed;
    int err = 0;
    const std::string kind = os_type_words(os_file_type(path));
    why = !kind.empty() ? ": it is " + kind : unit_last_failure(unit, failed, err) ? ": " + os_reason(err) : "";
  }
  if (file_name(name).empty() || !why.empty()) {
    unit_write(SCREEN, "(3A)", " *** Unable to create the macro file ", path, why);
    return IO_OK;
  }
  unit_hold(unit, "the macro file being recorded");
  macro.name = field;
  macro.record = unit;
  return IO_OK;
}

void stop_recording() {
  if (macro.record == 0) {
    unit_write(SCREEN, "(2A)", " You are NOT writing to a macro file!", std::string(1, BELL));
    return;
  }
  end_recording();
}

// Opens the file that "@R" names on unit, or gives the line that says why it cannot be replayed:
// only a name that stands for nothing is "NOT found".
std::string replay_refusal(const std::string& name, int unit) {
  const OsFileType type = os_file_type(name);
  // A pipe would wait for a writer, a device may never end a line.
  const std::string kind = os_type_words(type);
  if (!kind.empty()) return " *** ERROR - File " + name + " is " + kind + ", not a regular file ***";
  if (unit_open_input(unit, name, Access::Sequential) == IO_OK) return "";
  std::string file;
  int err = 0;
  if (type == OsFileType::Missing || !unit_last_failure(unit, file, err)) return " File NOT found!!";
  return " *** File " + name + ": " + os_reason(err);
}

// "@R" at the terminal. End of input ends the request (its status is returned), else 0.
int start_replay() {
  bool opened = false;
  int rc = IO_OK;
  for (;;) {
    unit_write_text(SCREEN, " Enter the name of your macro file: ");
    std::string name;
    rc = read_terminal_line(name);
    if (rc != IO_OK) break;
    std::string field = fit(name, 80);
    if (field.compare(0, 4, "QUIT") == 0) break;
    int unit = 30;
    FNDUNIT(unit);
    const std::string refusal = replay_refusal(file_name(field), unit);
    if (refusal.empty()) {
      unit_hold(unit, "the macro file being replayed");
      macro.name = field;
      macro.input = unit;
      opened = true;
      break;
    }
    unit_write(SCREEN, "(5A)", refusal, std::string(1, BELL), " Enter ", "\"QUIT\"", " to resume terminal input");
  }
  if (opened) {
    unit_write(SCREEN, "(2A)", " The commands will be read from ", macro.name);
  } else {
    say(" Commands will be read from the terminal");
  }
  return rc;
}

// Carries out a macro command; returns the status of a failed terminal read inside it, else 0.
int macro_command(const std::string& text) {
  std::string cmd = cols(text, 1, 2);
  UPSTRG(cmd);
  if (cmd == "@M") return start_recording();
  if (cmd == "@Q") {
    stop_recording();
    return IO_OK;
  }
  if (cmd == "@R" && macro.input == TERMINAL) return start_replay();
  show_macro_help();
  return IO_OK;
}

}  // namespace

void on_terminal_wait(void (*hook)()) { wait_hook = hook; }

int read_terminal_line(std::string& line) {
  if (wait_hook) wait_hook();
  return unit_read_line(TERMINAL, line);
}

void stop_terminal_read(int rc) {
  // Answers from a file or a pipe run out without a word otherwise: the stop line alone names
  // only a unit.
  if (rc == IO_END) say(" *** The input has ended: there are no more answers ***");
  STPIOERR(rc, TERMINAL);
}

void ASKLIN(std::string_view prompt, std::string& line) {
  if (line.empty()) line.assign(255, ' ');
  const std::size_t width = line.size();
  Question q = split_question(prompt);
  for (const std::string& l : q.lines) say(l);

  int failures = 0;
  for (;;) {
    unit_write_text(SCREEN, q.prompt);
    std::string text;
    const bool replay = macro.input != TERMINAL;
    int rc = replay ? replay_line(text) : read_terminal_line(text);
    if (rc != IO_OK) {
      if (!replay && ++failures >= 2) stop_terminal_read(rc);
      continue;
    }
    if (!text.empty() && text[0] == '@') {
      rc = macro_command(text);
      if (rc != IO_OK && ++failures >= 2) stop_terminal_read(rc);
      continue;
    }
    text = fit(text, width);
    std::string kept = trim_right(text);
    if (macro.record != 0) record_line(kept.empty() ? std::string(" ") : kept);
    if (macro.input != TERMINAL) unit_write_line(SCREEN, " " + kept);
    std::size_t bang = text.find('!');
    if (bang != std::string::npos) std::fill(text.begin() + static_cast<std::ptrdiff_t>(bang), text.end(), ' ');
    line = text;
    return;
  }
}

void GETTOK(const std::string& line, int& ipos, std::string& token, int& ltok) {
  if (token.empty()) token.assign(255, ' ');
  std::fill(token.begin(), token.end(), ' ');
  const int n = static_cast<int>(line.size());
  int k = std::max(ipos, 1);
  if (k > n) {
    ltok = 0;
    ipos = k + 1;
    return;
  }
  auto at = [&](int c) { return line[static_cast<std::size_t>(c - 1)]; };
  auto space = [&](int c) { return at(c) == ' ' || at(c) == '\t'; };
  while (k < n && space(k)) ++k;
  int s = k;
  while (k < n && !space(k) && at(k) != ',') ++k;
  assign(token, cols(line, s, k));
  ltok = k - s;
  ipos = k + 1;
}

void GETQTOK(const std::string& line, int& ipos, std::string& token, int& ltok) {
  if (token.empty()) token.assign(255, ' ');
  std::fill(token.begin(), token.end(), ' ');
  const int n = static_cast<int>(line.size());
  if (ipos < 1) ipos = 1;
  if (ipos > n) {
    ltok = 0;
    ipos = ipos + 1;
    return;
  }
  auto at = [&](int c) { return line[static_cast<std::size_t>(c - 1)]; };
  auto sep = [&](int c) { return at(c) == ' ' || at(c) == '\t' || at(c) == ','; };
  while (ipos < n && (at(ipos) == ' ' || at(ipos) == '\t')) ++ipos;
  int s = ipos;
  if (at(s) == '"') {
    ++s;
    ++ipos;
    // Look at the character after a mark only while it lies inside the line.
    while (ipos < n && !(at(ipos) == '"' && sep(ipos + 1))) ++ipos;
  } else {
    while (ipos < n && !sep(ipos)) ++ipos;
  }
  // A mark in the last column leaves nothing after it.
  int last = std::min(ipos, n);
  assign(token, s <= last ? cols(line, s, last) : std::string());
  ltok = std::max(ipos - s, 0);
  ipos = ipos + 1;
}

void SYSCMD() {
  std::string line(80, ' ');
  ASKLIN("Enter system command", line);
  std::string cmd = trim_right(line);
  if (!cmd.empty()) os_shell(cmd);
}

void UPSTRG(std::string& s) { upcase(s); }

}  // namespace vorn
