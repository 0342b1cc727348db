#include "launcher/shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace vorn {

QString findBatchFile(const QString& name, const QString& currentDir, const QString& programDir,
                      const QString& path) {
  QStringList dirs{currentDir, programDir};
  for (const QString& entry : path.split(u':')) dirs << (entry.isEmpty() ? currentDir : entry);
  for (const QString& dir : dirs) {
    const QFileInfo file(QDir(dir), name);
    if (file.isFile()) return file.absoluteFilePath();
  }
  return QString();
}

bool executeFile(const QString& name, const QStringList& params, const QString& dir) {
  const QString batch =
      findBatchFile(name, QDir::currentPath(), QCoreApplication::applicationDirPath(),
                    qEnvironmentVariable("PATH"));
  if (batch.isEmpty()) return false;
  return QProcess::startDetached(QStringLiteral("/bin/sh"), QStringList{batch} + params, dir);
}

}  // namespace vorn
