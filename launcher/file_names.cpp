#include "launcher/file_names.h"

namespace vorn {
namespace {

// Index of the dot that starts the extension, or -1; a dot in a directory name does not count.
qsizetype extStart(const QString& path) {
  for (qsizetype i = path.size() - 1; i >= 0; --i) {
    if (path[i] == u'.') return i;
    if (path[i] == u'/') break;
  }
  return -1;
}

}  // namespace

QString dirPart(const QString& path) { return path.left(path.lastIndexOf(u'/') + 1); }

QString namePart(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

QString extPart(const QString& path) {
  const qsizetype dot = extStart(path);
  return dot < 0 ? QString() : path.mid(dot);
}

QString changeExt(const QString& path, const QString& ext) {
  const qsizetype dot = extStart(path);
  return (dot < 0 ? path : path.left(dot)) + ext;
}

}  // namespace vorn
