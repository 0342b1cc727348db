// Starting the batch file pc-vorn.bat: where it is looked for and how it is run.
// Owns nothing: every start is detached and forgotten.
// Never joins the arguments into one command string for a shell.
#pragma once
#include <QString>
#include <QStringList>

namespace vorn {

// The first regular file called name in currentDir, then programDir, then each PATH entry
// (an empty entry meaning currentDir); "" when there is none.
QString findBatchFile(const QString& name, const QString& currentDir, const QString& programDir,
                      const QString& path);

// Starts name (found as above) with /bin/sh, params as separate arguments, in dir.
// False when it is not found or cannot be started.
bool executeFile(const QString& name, const QStringList& params, const QString& dir);

}  // namespace vorn
