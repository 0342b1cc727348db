// The keyed record store: index build, reads by mode, writes, deletes, and the key sort.
// A key is found by a binary search of each slot's sorted list while that is in key order, and
// after the first delete through a map from key to entry beside it, so never by a scan; a
// position table gives each entry's place in the list, so the cursor lands where a scan would
// have left it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <map>

#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/expfile/expfile.h"
#include "lib/expfile/internal.h"
#include "lib/expfile/record.h"

namespace vorn {

IsamCom ISAMCOM;
const std::string DELETED_KEY(KEYED_KEY, '~');

namespace {

struct Lookup {
  std::vector<int> pos;                   // entry -> position in INDX (0: not in the list)
  // The file's records as they stand, read once when the index is built: reads come from here.
  // While a run keeps its changes (deferred), writes go only here, and the file is not touched.
  std::string recs;
  bool deferred = false;
  // Until a record is deleted the sorted list is in key order and a key is found by a binary
  // search of it; the first delete puts a tilde key in the middle, so the map is built then.
  bool mapped = false;
  std::multimap<std::string, int> live;   // key -> entry; equal keys in list order
};
Lookup lookups[ISAM_SLOTS];

// The slot held by a unit; unit 0 finds a free slot.
int slot_of(int iunit) {
  for (int s = 0; s < ISAM_SLOTS; ++s)
    if (ISAMCOM.slot[s].UNITS == iunit) return s;
  return -1;
}

// The slot of a unit, built on first use.
int use_slot(int iunit) {
  int s = iunit != 0 ? slot_of(iunit) : -1;
  if (s < 0) {
    STARTISAM(iunit);
    s = slot_of(iunit);
  }
  return s;
}

void forget_live(Lookup& lk, const std::string& key, int entry) {
  auto [lo, hi] = lk.live.equal_range(key);
  for (auto it = lo; it != hi; ++it)
    if (it->second == entry) {
      lk.live.erase(it);
      return;
    }
}

// First position of the sorted list whose key begins with k (all of k compared); 0 when none.
int find_pos(int s, std::string_view k) {
  IsamSlot& sl = ISAMCOM.slot[s];
  Lookup& lk = lookups[s];
  // Deleted entries carry tildes and are not in the map: keys that could match them are
  // looked for the slow way, as the list holds them.
  if (k.empty() || k[0] == '~') {
    for (int p = 1; p <= sl.NREC; ++p)
      if (std::string_view(sl.KEYS[sl.INDX[p]]).substr(0, k.size()) == k) return p;
    return 0;
  }
  if (!lk.mapped) {
    int lo = 1, hi = sl.NREC + 1;  // the first position whose key is not below k
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (std::string_view(sl.KEYS[sl.INDX[mid]]) < k) lo = mid + 1;
      else hi = mid;
    }
    if (lo > sl.NREC || std::string_view(sl.KEYS[sl.INDX[lo]]).substr(0, k.size()) != k) return 0;
    return lo;
  }
  auto it = lk.live.lower_bound(std::string(k));
  if (it == lk.live.end() || std::string_view(it->first).substr(0, k.size()) != k) return 0;
  return lk.pos[static_cast<std::size_t>(it->second)];
}

// The last position of the list, among the first NREC - 1, whose key is not above KEY; 0 when
// there is none. Deleted entries (tildes) lie above every other key, so once the list holds
// them the live keys, still in order, are searched through the map.
int insert_after(int s, const std::string& key) {
  IsamSlot& sl = ISAMCOM.slot[s];
  Lookup& lk = lookups[s];
  const int n = sl.NREC - 1;
  if (key[0] == '~') {
    int j = n;
    while (j > 0 && key < sl.KEYS[sl.INDX[j]]) --j;
    return j;
  }
  if (!lk.mapped) {
    int lo = 1, hi = n + 1;  // the first position whose key is above KEY
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (key < sl.KEYS[sl.INDX[mid]]) hi = mid;
      else lo = mid + 1;
    }
    return lo - 1;
  }
  auto it = lk.live.upper_bound(key);
  if (it == lk.live.begin()) return 0;
  return lk.pos[static_cast<std::size_t>(std::prev(it)->second)];
}

// The map of live keys, built from the list while the list is still in key order.
void map_live(int s) {
  IsamSlot& sl = ISAMCOM.slot[s];
  Lookup& lk = lookups[s];
  if (lk.mapped) return;
  lk.live.clear();
  for (int p = 1; p <= sl.NREC; ++p) {
    const int e = sl.INDX[p];
    if (sl.KEYS[e] != DELETED_KEY) lk.live.emplace_hint(lk.live.end(), sl.KEYS[e], e);
  }
  lk.mapped = true;
}

// Record n of the file, as the slot holds it. The index names no record the file lacks.
std::string_view held_record(int s, int iunit, int recno) {
  const std::string& recs = lookups[s].recs;
  const std::size_t at = static_cast<std::size_t>(recno - 1) * KEYED_RECL;
  if (recno < 1 || at + KEYED_RECL > recs.size()) STPIOERR(IO_END, iunit);
  return std::string_view(recs).substr(at, KEYED_RECL);
}

// Memory for records of size bytes and some more, which a run adds.
std::size_t room_for(std::size_t size) { return size + size / 16 + 64 * KEYED_RECL; }

// The slot's copy of record recno takes line (a record one past the last is added).
void hold_record(int s, int recno, std::string_view line) {
  std::string& recs = lookups[s].recs;
  const std::size_t at = static_cast<std::size_t>(recno - 1) * KEYED_RECL;
  if (at + KEYED_RECL > recs.size()) recs.resize(at + KEYED_RECL, ' ');
  recs.replace(at, KEYED_RECL, line.substr(0, KEYED_RECL));
}

// A write by a user other than root clears the setuid and setgid bits of the file: the bits it
// cleared are given back at once, so that only a mode its owner sets meanwhile stays.
int put_record(int iunit, int recno, std::string_view line) {
  const int s = slot_of(iunit);
  if (s >= 0 && lookups[s].deferred) {
    hold_record(s, recno, line);
    return IO_OK;
  }
  OsFileInfo before, after;
  const bool set_id = unit_file_info(iunit, before) && (before.mode & 06000) != 0;
  const int rc = unit_write_rec(iunit, recno, line);
  if (set_id && unit_file_info(iunit, after) && after.mode != before.mode && (after.mode | 06000) == (before.mode | 06000))
    unit_give_mode(iunit, before.mode);  // where the system refuses a bit, the file goes without it
  if (rc == IO_OK && s >= 0) hold_record(s, recno, line);
  return rc;
}

void write_record(int iunit, int recno, const std::string& line) {
  int rc = put_record(iunit, recno, line);
  if (rc != IO_OK) STPIOERR(rc, iunit);
}

[[noreturn]] void too_many_records(int iunit, std::string_view where) {
  unit_write(6, "(A,I6,A,I3)", " *** ERROR *** More than", ISAM_MAXREC, " records in the ISAM style file on unit",
             iunit);
  stop_error(where);
}

// A file of any other form would be read as pieces of its lines, and then rewritten so. Met
// while the index is built, before anything is written to the file.
[[noreturn]] void not_keyed_records(int iunit, const std::string& why) {
  ISAMCOM.slot[slot_of(iunit)].UNITS = 0;
  unit_write(6, "(5A)", " *** ERROR - File ", unit_name(iunit), " is not made of 82-byte records that end in CR LF (",
             why, "); it is left unchanged ***");
  stop_error("Halt in STARTISAM");
}

int read_mode(int iunit, std::string& key, std::string& value);

}  // namespace

std::string keyed_record(std::string_view key, std::string_view value) {
  std::string line = fit(key, KEYED_KEY);
  line += value;
  line.resize(KEYED_LINE, ' ');
  line += "\r\n";
  return line;
}

bool TESTISAM(int iunit) { return iunit != 0 && slot_of(iunit) >= 0; }

namespace {

// The index of slot s from the records it holds (lookups[s].recs), as the file's own. in_order:
// the records are in key order with no two keys alike (a rewrite's), so that order is the sort's.
void index_records(int s, int iunit, bool in_order = false) {
  IsamSlot& sl = ISAMCOM.slot[s];
  Lookup& lk = lookups[s];
  const std::string& recs = lk.recs;
  const int all = static_cast<int>(recs.size() / KEYED_RECL), n = std::min(all, ISAM_MAXREC);
  // The tables hold the entries in use, no more: an earlier file's go, and WRITEXP makes room
  // for each record it adds.
  sl.KEYS.resize(n);
  sl.RECNO.resize(n);
  sl.INDX.resize(n);
  lk.live.clear();
  lk.mapped = false;
  sl.ICUR = 0;
  for (int e = 1; e <= n; ++e) {
    const std::size_t at = static_cast<std::size_t>(e - 1) * KEYED_RECL;
    if (recs.compare(at + KEYED_LINE, 2, "\r\n") != 0)
      not_keyed_records(iunit, "record " + std::to_string(e) + " does not");
    const std::string_view key(recs.data() + at, KEYED_KEY);
    if (is_blank(key)) sl.KEYS[e] = DELETED_KEY;
    else sl.KEYS[e].assign(key);
    sl.RECNO[e] = e;
  }
  if (all > n) {
    sl.UNITS = 0;
    too_many_records(iunit, "Halt in STARTISAM");
  }
  sl.NPHYS = n;
  if (in_order) std::iota(sl.INDX.data(), sl.INDX.data() + n, 1);
  else SORTKEY(sl.KEYS, sl.INDX, n);
  lk.pos.assign(static_cast<std::size_t>(n) + 1, 0);
  sl.NREC = n;
  while (sl.NREC > 0 && sl.KEYS[sl.INDX[sl.NREC]] == DELETED_KEY) --sl.NREC;
  for (int p = 1; p <= sl.NREC; ++p) lk.pos[static_cast<std::size_t>(sl.INDX[p])] = p;
}

}  // namespace

void STARTISAM(int iunit) {
  int s = slot_of(0);
  if (s < 0) {
    unit_write(6, "(A)", " *** ERROR *** No more ISAM style files can be opened");
    stop_error("Halt in STARTISAM");
  }
  IsamSlot& sl = ISAMCOM.slot[s];
  Lookup& lk = lookups[s];
  sl.UNITS = iunit;
  lk.deferred = false;
  // The file is read once, a block of records at a time; it ends at the first short block. A
  // block asks for no more than the records the file has, and one more, and the reads stop
  // once the file has more records than the index can hold.
  const int onfile = unit_nrec(iunit);
  lk.recs.clear();
  lk.recs.reserve(room_for(static_cast<std::size_t>(std::clamp(onfile, 0, ISAM_MAXREC) + 1) * KEYED_RECL));
  constexpr int BLOCK = 2048;
  std::string data;
  for (int n = 0;;) {
    const int want = std::clamp(onfile - n + 1, 1, BLOCK);
    if (int rc = unit_read_recs(iunit, n + 1, want, data); rc != IO_OK) STPIOERR(rc, iunit);
    const int got = static_cast<int>(data.size() / KEYED_RECL);
    lk.recs.append(data, 0, static_cast<std::size_t>(got) * KEYED_RECL);
    n += got;
    if (got < want || n > ISAM_MAXREC) break;
  }
  index_records(s, iunit);
  if (const long long tail = unit_file_size(iunit) % KEYED_RECL; tail > 0)
    not_keyed_records(iunit, "its last " + std::to_string(tail) + " bytes are no whole record");
}

bool keyed_defer(int iunit, bool on) {
  const int s = use_slot(iunit);
  const bool was = lookups[s].deferred;
  lookups[s].deferred = on;
  return was;
}

bool keyed_deferred(int iunit) {
  const int s = iunit != 0 ? slot_of(iunit) : -1;
  return s >= 0 && lookups[s].deferred;
}

const std::string& keyed_records(int iunit) { return lookups[use_slot(iunit)].recs; }

void keyed_hold_rewritten(int iunit, std::string& recs) {
  const int s = use_slot(iunit);
  lookups[s].recs.swap(recs);
  index_records(s, iunit, true);
}

void CLOSEISAM(int iunit, std::string_view status) {
  int s = iunit != 0 ? slot_of(iunit) : -1;
  if (s < 0) return;
  ISAMCOM.slot[s].NREC = 0;
  ISAMCOM.slot[s].UNITS = 0;
  lookups[s].live.clear();
  lookups[s].mapped = false;
  lookups[s].deferred = false;
  std::string().swap(lookups[s].recs);
  unit_close(iunit, text_equal(status, "DELETE") ? CloseStatus::Delete : CloseStatus::Keep);
}

namespace {

// Keys of 12 characters as two integers that compare as the characters do (unsigned bytes).
struct PackedKey {
  std::uint64_t hi;
  std::uint32_t lo;
  int entry;
  bool operator<(const PackedKey& o) const { return hi != o.hi ? hi < o.hi : lo < o.lo; }
  bool same(const PackedKey& o) const { return hi == o.hi && lo == o.lo; }
};

// indx(1..n) := entries in key order, when the keys are all 12 characters long and no two are
// alike; false (indx untouched) otherwise.
bool sorted_if_distinct(const std::string* keys, int* indx, int n) {
  std::vector<PackedKey> p(static_cast<std::size_t>(n));
  for (int e = 0; e < n; ++e) {
    const std::string& k = keys[e];
    if (k.size() != KEYED_KEY) return false;
    std::uint64_t hi = 0;
    std::uint32_t lo = 0;
    for (int c = 0; c < 8; ++c) hi = hi << 8 | static_cast<unsigned char>(k[static_cast<std::size_t>(c)]);
    for (int c = 8; c < KEYED_KEY; ++c) lo = lo << 8 | static_cast<unsigned char>(k[static_cast<std::size_t>(c)]);
    p[static_cast<std::size_t>(e)] = {hi, lo, e + 1};
  }
  if (!std::is_sorted(p.begin(), p.end())) std::sort(p.begin(), p.end());
  for (std::size_t i = 1; i < p.size(); ++i)
    if (p[i].same(p[i - 1])) return false;
  for (int i = 0; i < n; ++i) indx[i] = p[static_cast<std::size_t>(i)].entry;
  return true;
}

}  // namespace

void SORTKEY(const Array1<std::string>& keys, Array1<int>& indx, int n) {
  if (n <= 0) return;
  if (n > keys.size() || n > indx.size()) index_fault(n, 1, std::min(keys.size(), indx.size()));
  // n was checked against both tables: the loops index them directly.
  int* ix0 = indx.data();
  const std::string* k0 = keys.data();
  auto ix = [ix0](int i) -> int& { return ix0[i - 1]; };
  auto k = [k0](int e) -> const std::string& { return k0[e - 1]; };
  auto after = [](const std::string& a, const std::string& b) {
    return a.size() == b.size() ? a > b : text_compare(a, b) > 0;
  };
  // When no two keys are equal only one order puts them in key order, so a faster sort gives
  // the diminishing-increment sort's result; with equal keys that sort alone decides which of
  // them comes first. A list already in order (a rewritten file) is left as it is.
  if (sorted_if_distinct(k0, ix0, n)) return;
  for (int i = 1; i <= n; ++i) ix(i) = i;
  int gap = n, div = 8;
  for (;;) {
    if (gap == 15) div = 4;
    if (gap == 1) break;
    gap = (gap / div) * 2 + 1;
    for (int i = 1; i <= n - gap; ++i)
      for (int j = i; j > 0 && after(k(ix(j)), k(ix(j + gap))); j -= gap) std::swap(ix(j), ix(j + gap));
  }
}

int READISAM(int iunit, std::string& key, std::string& value) {
  int s = use_slot(iunit);
  IsamSlot& sl = ISAMCOM.slot[s];
  std::fill(value.begin(), value.end(), ' ');
  if (key.size() > KEYED_KEY) key.resize(KEYED_KEY);
  const bool next = key.size() == KEYED_KEY && is_blank(key);
  bool found;
  if (next && sl.ICUR < sl.NREC) {
    ++sl.ICUR;
    while (sl.ICUR < sl.NREC && sl.KEYS[sl.INDX[sl.ICUR]] == DELETED_KEY) ++sl.ICUR;
    found = sl.KEYS[sl.INDX[sl.ICUR]] != DELETED_KEY;
  } else {
    int p = find_pos(s, key);
    sl.ICUR = p > 0 ? p : sl.NREC;
    found = p > 0;
  }
  if (!found) return 1;
  const std::string_view rec = held_record(s, iunit, sl.RECNO[sl.INDX[sl.ICUR]]);
  if (next) {
    key = rec.substr(0, KEYED_KEY);
    assign(value, cols(rec, KEYED_KEY + 1, KEYED_LINE));
  } else {
    int l = static_cast<int>(key.size());
    assign(value, cols(rec, l + 1, l + KEYED_VALUE));
  }
  return 0;
}

int write_keyed_status(int iunit, std::string_view keyin, std::string_view value) {
  int s = use_slot(iunit);
  IsamSlot& sl = ISAMCOM.slot[s];
  Lookup& lk = lookups[s];
  const std::string key = fit(keyin, KEYED_KEY);
  const std::string line = keyed_record(key, value.substr(0, std::min<std::size_t>(value.size(), KEYED_VALUE)));
  int p = find_pos(s, key);
  if (p > 0) return put_record(iunit, sl.RECNO[sl.INDX[p]], line);
  if (sl.NPHYS >= ISAM_MAXREC) too_many_records(iunit, "Halt in WRITEXP");
  // On disk first: after a failed write the index still describes the file.
  if (int rc = put_record(iunit, sl.NPHYS + 1, line); rc != IO_OK) return rc;
  ++sl.NPHYS;
  ++sl.NREC;
  const int e = sl.NPHYS;
  if (sl.KEYS.size() < e) {
    sl.KEYS.resize(e);
    sl.RECNO.resize(e);
    sl.INDX.resize(e);
    lk.pos.resize(static_cast<std::size_t>(e) + 1, 0);
  }
  sl.KEYS[e] = key;
  sl.RECNO[e] = e;
  // The new entry goes after the last entry of the list whose key is not above it.
  const int j = insert_after(s, key);
  int* ix = sl.INDX.data();  // ix[p - 1] is INDX(p)
  std::copy_backward(ix + j, ix + sl.NREC - 1, ix + sl.NREC);
  for (int q = j + 2; q <= sl.NREC; ++q) lk.pos[static_cast<std::size_t>(ix[q - 1])] = q;
  sl.INDX[j + 1] = e;
  lk.pos[static_cast<std::size_t>(e)] = j + 1;
  if (lk.mapped && key != DELETED_KEY) lk.live.emplace(key, e);
  return IO_OK;
}

void WRITEISAM(int iunit, std::string_view key, std::string_view value) {
  if (int rc = write_keyed_status(iunit, key, value); rc != IO_OK) STPIOERR(rc, iunit);
}

void WRITEXP(int iunit, std::string_view key, std::string_view value) {
  // Trailing blanks and NULs are not part of the value: the record is blank-padded anyway.
  const int l = len_trim_nul(value);
  if (l > KEYED_VALUE) {
    unit_write(6, "(A)", " *****  PROGRAMMER ERROR ****  String length greater than 68 characters");
    unit_write(6, "(A)", "");
    unit_write(6, "(A,I3)", " The string length is ", l);
    unit_write(6, "(2A)", " KEYVAL : ", fit(key, KEYED_KEY));
    unit_write(6, "(2A)", " String : ", value);
    unit_write(6, "(A)", "");
    stop_error("***** PROGRAMMER error detected in WRITEXP *****");
  }
  WRITEISAM(iunit, key, value.substr(0, static_cast<std::size_t>(l)));
}

void DELISAM(int iunit, std::string_view keyin) {
  int s = use_slot(iunit);
  IsamSlot& sl = ISAMCOM.slot[s];
  const std::string key = fit(keyin, KEYED_KEY);
  int p = find_pos(s, key);
  if (p == 0) return;
  map_live(s);  // the tilde key put in below ends the list's key order
  const int e = sl.INDX[p];
  write_record(iunit, sl.RECNO[e], keyed_record(DELETED_KEY, ""));
  if (sl.KEYS[e] != DELETED_KEY) forget_live(lookups[s], sl.KEYS[e], e);
  sl.KEYS[e] = DELETED_KEY;
}

namespace {

// The read of READEXP through a 68-character buffer, then the delete when asked.
int read_mode(int iunit, std::string& key, std::string& value) {
  const bool del = value.size() == 6 && value == "DELETE";
  std::string buf(KEYED_VALUE, ' ');
  const bool next = key.size() == KEYED_KEY && is_blank(key);
  int rc = READISAM(iunit, key, buf);
  if (del) {
    if (rc == 0) {
      std::string k = key;
      if (!next && k.size() < KEYED_KEY) k += buf.substr(0, KEYED_KEY - k.size());
      DELISAM(iunit, k);
    }
    return rc;
  }
  if (value.empty()) value.assign(KEYED_VALUE, ' ');
  assign(value, buf);
  return rc;
}

}  // namespace

int READEXP(int iunit, std::string& key, std::string& value) { return read_mode(iunit, key, value); }

int READEXP(int iunit, std::string_view key, std::string& value) {
  std::string k(key);
  return read_mode(iunit, k, value);
}

int read_exact(int iunit, std::string_view key, std::string& value) {
  std::string k = fit(key, KEYED_KEY);
  value.assign(KEYED_VALUE, ' ');
  if (is_blank(k)) return 1;  // twelve blanks would be a next read
  return read_mode(iunit, k, value);
}

int read_prefix(int iunit, std::string_view prefix, std::string& value) {
  std::string k(prefix.substr(0, std::min<std::size_t>(prefix.size(), KEYED_KEY)));
  value.assign(KEYED_VALUE, ' ');
  if (k.size() == KEYED_KEY && is_blank(k)) return 1;
  return read_mode(iunit, k, value);
}

int find_prefix(int iunit, std::string_view prefix, std::string& key, std::string& value) {
  std::string rest;
  int rc = read_prefix(iunit, prefix, rest);
  value.assign(KEYED_VALUE, ' ');
  if (rc != 0) return rc;
  // The prefix read leaves the cursor on the record found: take its key and value whole.
  const int s = slot_of(iunit);
  IsamSlot& sl = ISAMCOM.slot[s];
  const std::string_view rec = held_record(s, iunit, sl.RECNO[sl.INDX[sl.ICUR]]);
  key = rec.substr(0, KEYED_KEY);
  assign(value, cols(rec, KEYED_KEY + 1, KEYED_LINE));
  return 0;
}

int read_next(int iunit, std::string& key, std::string& value) {
  key.assign(KEYED_KEY, ' ');
  value.assign(KEYED_VALUE, ' ');
  return read_mode(iunit, key, value);
}

int delete_exact(int iunit, std::string_view key) {
  std::string k = fit(key, KEYED_KEY), d = "DELETE";
  if (is_blank(k)) return 1;
  return read_mode(iunit, k, d);
}

int delete_prefix(int iunit, std::string_view prefix) {
  std::string k(prefix.substr(0, std::min<std::size_t>(prefix.size(), KEYED_KEY))), d = "DELETE";
  if (k.size() == KEYED_KEY && is_blank(k)) return 1;
  return read_mode(iunit, k, d);
}

int delete_next(int iunit, std::string& key) {
  std::string d = "DELETE";
  key.assign(KEYED_KEY, ' ');
  return read_mode(iunit, key, d);
}

void keyed_live_records(int iunit, std::string& data) {
  const int s = use_slot(iunit);
  const IsamSlot& sl = ISAMCOM.slot[s];
  const std::string& recs = lookups[s].recs;
  data.clear();
  data.reserve(room_for(recs.size()));
  const bool nuls = recs.find('\0') != std::string::npos;
  // The key is taken from the record itself (the index holds it too, a blank one as deleted):
  // one look at memory per record.
  std::string_view last;
  for (int p = 1; p <= sl.NREC; ++p) {
    const std::string_view rec = held_record(s, iunit, sl.RECNO[sl.INDX[p]]);
    const std::string_view key = rec.substr(0, KEYED_KEY);
    if ((key[0] == '~' && key == DELETED_KEY) || (key[0] == ' ' && is_blank(key)) || key == last) continue;
    last = key;
    const std::string_view value = rec.substr(KEYED_KEY, KEYED_VALUE);
    // A record as WRITEXP writes it is copied as it stands; trailing NULs are not part of a value.
    if (!nuls || value.find('\0') == std::string_view::npos) data.append(rec);
    else data += keyed_record(key, value.substr(0, static_cast<std::size_t>(len_trim_nul(value))));
  }
}

void STPBADKEY(int /*iunit*/, std::string_view key, int /*ires*/) {
  std::string k(key.substr(0, static_cast<std::size_t>(len_trim_nul(key))));
  unit_write(6, "(5A)", " ISAM record with KEY = ", "\"", k, "\"", " has problems.");
  stop_error();
}

int CNVRECL(int n) { return 4 * n; }

}  // namespace vorn
