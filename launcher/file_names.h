// Path pieces of the experiment name: directory part with its trailing separator, file-name
// part, extension with its dot, and extension replacement.
// Owns nothing.
// Never touches the file system: the pieces come from the text alone.
#pragma once
#include <QString>

namespace vorn {

QString dirPart(const QString& path);    // "/data/ABC.EXP" -> "/data/"; "" without a separator
QString namePart(const QString& path);   // "/data/ABC.EXP" -> "ABC.EXP"
QString extPart(const QString& path);    // "/data/ABC.EXP" -> ".EXP"; "" when the name has no dot
// Replaces the extension, or appends when the name has none.
QString changeExt(const QString& path, const QString& ext);

}  // namespace vorn
