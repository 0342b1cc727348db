// The least a run on an experiment file must do, to measure DOVRALT against: read the file once,
// put its records in key order, keep the file as it was as a second name, write the new file
// once, sync it and the directory, and rename it over the old one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string file = argv[1], backup = argv[2], temp = file + ".new";
  const int in = ::open(file.c_str(), O_RDONLY);
  struct stat st;
  if (in < 0 || ::fstat(in, &st) != 0) return 1;
  std::string data(static_cast<std::size_t>(st.st_size), '\0');
  if (::pread(in, data.data(), data.size(), 0) != static_cast<ssize_t>(data.size())) return 1;
  constexpr std::size_t RECL = 82;
  std::vector<std::string_view> recs;
  for (std::size_t at = 0; at + RECL <= data.size(); at += RECL) recs.emplace_back(data.data() + at, RECL);
  std::stable_sort(recs.begin(), recs.end(), [](std::string_view a, std::string_view b) { return a.substr(0, 12) < b.substr(0, 12); });
  std::string out;
  out.reserve(data.size());
  for (std::string_view r : recs) out += r;
  if (::link(file.c_str(), backup.c_str()) != 0) return 1;
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0 || ::write(fd, out.data(), out.size()) != static_cast<ssize_t>(out.size()) || ::fsync(fd) != 0) return 1;
  ::close(fd);
  if (::rename(temp.c_str(), file.c_str()) != 0) return 1;
  const int dir = ::open(".", O_RDONLY | O_DIRECTORY);
  if (dir >= 0) ::fsync(dir);
  return 0;
}
