// One point of a bank in each point layout. Records are read a block at a time, and a record is
// decoded once and kept, with the record read ahead for the width of ALT, FXY and FXYE points, so
// reading a bank point by point touches each record once.
#include <cmath>

#include "lib/base/layout.h"
#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/datafiles/binning.h"
#include "lib/datafiles/rawfile.h"
#include "lib/dialog/dialog.h"

namespace vorn {

namespace {

constexpr int BLOCK = 256;  // records read at once

// Records first.. of a unit as read in one go; those past the end of the file are missing.
struct RecordBlock {
  int unit = -1, first = 0, count = 0, recl = 0;
  std::string data;
};

struct CachedRecord {
  int unit = -1, recno = 0, status = IO_OK;
  std::string text;
  // Its first free-format numbers once read (tried), the first `good` of which are numbers.
  int tried = 0, good = 0;
  float v[3] = {};
};

struct PointState {
  RecordBlock block;
  CachedRecord recs[2];
  int replace = 0;
  // the decoded record of the current point
  int unit = -1, recno = 0;
  std::string type;
  int m[10] = {};
  float a[10] = {}, c[10] = {}, s[10] = {};
  float last_step = 1.0f;
};
PointState ps;

// Record n as read_raw_record gives it, from the block that holds it: a read error stops the run
// as there, naming the first record the read was for.
int block_record(int unit, int n, std::string& rec) {
  RecordBlock& b = ps.block;
  if (b.unit != unit || n < b.first || n >= b.first + BLOCK) {
    b.unit = -1;
    const int rc = unit_read_recs(unit, n, BLOCK, b.data);
    if (rc != IO_OK) stop_at_record(rc, unit, n);
    b.unit = unit;
    b.first = n;
    b.recl = unit_recl(unit);
    b.count = b.recl > 0 ? static_cast<int>(b.data.size()) / b.recl : 0;
  }
  if (n - b.first >= b.count) return IO_END;
  rec = fit(std::string_view(b.data).substr(static_cast<std::size_t>(n - b.first) * static_cast<std::size_t>(b.recl),
                                             static_cast<std::size_t>(b.recl)),
            80);
  return IO_OK;
}

CachedRecord& fetch(int unit, int n) {
  for (CachedRecord& r : ps.recs)
    if (r.unit == unit && r.recno == n) return r;
  CachedRecord& r = ps.recs[ps.replace];
  ps.replace ^= 1;
  r.unit = unit;
  r.recno = n;
  r.tried = r.good = 0;
  r.status = block_record(unit, n, r.text);
  return r;
}

int read_fields(std::string_view layout, const InList& in, const std::string& text) {
  bool used = false;
  return layout_read_from(layout, in, [&](std::string& line) {
    if (used) {
      line.clear();
      return IO_OK;
    }
    used = true;
    line = text;
    return IO_OK;
  });
}

// The leading free-format numbers of a record (80 characters), each token taken as GETTOK takes
// it and read in place: how many of the first n are numbers. The record is taken with one blank
// after it, so that a number ending in column 80 keeps its last digit.
int free_numbers(const std::string& line, int n, float* v) {
  const int len = static_cast<int>(line.size()) + 1;
  auto at = [&](int c) { return c < len ? line[static_cast<std::size_t>(c - 1)] : ' '; };
  auto space = [&](int c) { return at(c) == ' ' || at(c) == '\t'; };
  int k = 1;
  for (int t = 0; t < n; ++t) {
    int start = k, ltok = 0;
    if (k <= len) {
      while (k < len && space(k)) ++k;
      start = k;
      while (k < len && !space(k) && at(k) != ',') ++k;
      ltok = k - start;
    }
    ++k;
    int ierr = 0;
    v[t] = PRSREAL(line, start, ltok, 0, 0.0f, ierr);
    if (ierr != 0) return t;
  }
  return n;
}

// The first n (at most 3) numbers of a fetched record, read once for the point and for the width
// of the point before it. False when one is not a number.
bool record_numbers(CachedRecord& r, int n, float* v) {
  if (r.tried < n) {
    r.good = free_numbers(r.text, n, r.v);
    r.tried = n;
  }
  for (int k = 0; k < n; ++k) v[k] = r.v[k];
  return r.good >= n;
}

int points_per_record(const std::string& type) {
  if (type == "ESD ") return 5;
  if (type == "ALT ") return 4;
  if (type == "FXY " || type == "FXYE") return 1;
  return 10;
}

bool decode(const std::string& type, CachedRecord& r) {
  const std::string& text = r.text;
  InList in;
  if (type == "ESD ") {
    for (int k = 0; k < 5; ++k) {
      in.add(ps.a[k]);
      in.add(ps.s[k]);
    }
    return read_fields("(10F8.0)", in, text) == IO_OK;
  }
  if (type == "ALT ") {
    for (int k = 0; k < 4; ++k) {
      in.add(ps.a[k]);
      in.add(ps.c[k]);
      in.add(ps.s[k]);
    }
    return read_fields("(4(F8.0,F7.4,F5.4))", in, text) == IO_OK;
  }
  if (type == "FXY " || type == "FXYE") {
    float v[3] = {0.0f, 0.0f, 0.0f};
    if (!record_numbers(r, type == "FXYE" ? 3 : 2, v)) return false;
    ps.a[0] = v[0];
    ps.c[0] = v[1];
    ps.s[0] = v[2];
    return true;
  }
  for (int k = 0; k < 10; ++k) {
    in.add(ps.m[k]);
    in.add(ps.c[k]);
  }
  return read_fields("(10(I2,F6.0))", in, text) == IO_OK;
}

// Position of the first point of record n, when that record holds a number there.
bool next_position(int unit, const std::string& type, int n, float& x) {
  CachedRecord& r = fetch(unit, n);
  if (r.status != IO_OK) return false;
  if (type == "ALT ") {
    float f = 0.0f;
    if (!layout_read("(F8.0)", r.text, f)) return false;
    x = f / 32.0f;
    return true;
  }
  // All the numbers of its point, for its turn; only the position for this one.
  float v[3];
  record_numbers(r, type == "FXYE" ? 3 : 2, v);
  x = v[0];
  return r.good >= 1;
}

}  // namespace

void RDRAWPT(int IRAW, const std::string& TYPE, int IREC0, int I, float& X, float& Y, float& E,
             float& STEP, int& NCNT) {
  if (I <= 0) {
    ps = PointState();
    return;
  }
  const std::string type = fit(TYPE, 4);
  int per = points_per_record(type);
  int recno = IREC0 + (I - 1) / per;
  int slot = (I - 1) % per;
  if (ps.unit != IRAW || ps.recno != recno || ps.type != type) {
    CachedRecord& r = fetch(IRAW, recno);
    int status = r.status;
    if (status == IO_OK && !decode(type, r)) status = IO_ERR;
    if (status != IO_OK) stop_at_record(status, IRAW, recno);
    ps.unit = IRAW;
    ps.recno = recno;
    ps.type = type;
  }
  NCNT = 1;
  if (type == "STD " || type == "ESD ") {
    int iout = 0;
    X = 0.0f;
    CHANPOS(I, X, STEP, iout);
    if (iout != 0) STEP = 1.0f;
    if (type == "STD ") {
      NCNT = ps.m[slot] < 1 ? 1 : ps.m[slot];
      Y = static_cast<float>(NCNT) * ps.c[slot];
      E = Y;
    } else {
      Y = ps.a[slot];
      float S = ps.s[slot];
      E = S > 0.0f ? S * S : (Y != 0.0f ? std::fabs(Y) : 1.0f);
    }
    return;
  }
  float S = ps.s[slot];
  Y = ps.c[slot];
  if (type == "ALT ") {
    X = ps.a[slot] / 32.0f;
    E = S > 0.0f ? S * S : 1.0f;
  } else {
    X = ps.a[0];
    if (type == "FXYE")
      E = S > 0.0f ? S * S : 1.0f;
    else
      E = Y > 0.0f ? Y : 1.0f;
  }
  float next = 0.0f;
  if (type == "ALT " && slot < per - 1) {
    STEP = ps.a[slot + 1] / 32.0f - X;
  } else if (next_position(IRAW, type, recno + 1, next)) {
    STEP = next - X;
  } else {
    STEP = ps.last_step;
  }
  ps.last_step = STEP;
}

}  // namespace vorn
