// Starting the batch file pc-vorn.bat: where it is looked for, how it is run, and what the
// user is told when it fails.
// Owns the processes it started until they end; a program still running when PC-VORN ends
// goes on.
// Never joins the arguments into one command string for a shell.
#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace vorn {

// The first regular file called name in currentDir, then programDir, then each PATH entry
// (an empty entry meaning currentDir); "" when there is none.
QString findBatchFile(const QString& name, const QString& currentDir, const QString& programDir,
                      const QString& path);

// Starts name (found as above) with /bin/sh, params as separate arguments, in dir, and returns
// at once. When it is not found or cannot be started, or when it ends with a non-zero status
// after writing to its standard error, report gets that message (from the event loop, and only
// while context lives).
void executeFile(const QString& name, const QStringList& params, const QString& dir,
                 QObject* context, const std::function<void(const QString&)>& report);

}  // namespace vorn
