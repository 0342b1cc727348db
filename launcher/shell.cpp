#include "launcher/shell.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTemporaryFile>
#include <QTimer>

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

void executeFile(const QString& name, const QStringList& params, const QString& dir,
                 QObject* context, const std::function<void(const QString&)>& report) {
  const QPointer<QObject> owner(context);
  const auto tell = [owner, report](const QString& text) {
    if (owner) report(text.trimmed());
  };
  const QString batch =
      findBatchFile(name, QDir::currentPath(), QCoreApplication::applicationDirPath(),
                    qEnvironmentVariable("PATH"));
  if (batch.isEmpty()) {
    QTimer::singleShot(0, context, [tell, name] {
      tell(name + QStringLiteral(" is neither in the current directory nor beside PC-VORN nor on the PATH"));
    });
    return;
  }
  // Not a child of the window: destroying a QProcess kills its program, and a program started
  // here must outlive PC-VORN. It deletes itself when the batch file ends.
  auto* process = new QProcess;
  // The batch file's messages go to a file that has no name once the batch file runs, so a
  // program that outlives PC-VORN writes to nothing that is left behind.
  auto* errors = new QTemporaryFile(process);
  if (errors->open()) process->setStandardErrorFile(errors->fileName());
  process->setInputChannelMode(QProcess::ForwardedInputChannel);
  process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
  process->setWorkingDirectory(dir);
  // A session of its own, as a detached start has: closing the terminal PC-VORN was started
  // from does not end the programs started from it.
  process->setChildProcessModifier([] { ::setsid(); });
  QObject::connect(process, &QProcess::started, process,
                   [errors] { QFile::remove(errors->fileName()); });
  QObject::connect(process, &QProcess::finished, process,
                   [process, errors, tell](int code, QProcess::ExitStatus status) {
                     errors->seek(0);
                     const QString text = QString::fromLocal8Bit(
                         errors->isOpen() ? errors->readAll() : process->readAllStandardError());
                     if ((code != 0 || status != QProcess::NormalExit) && !text.trimmed().isEmpty())
                       tell(text);
                     process->deleteLater();
                   });
  QObject::connect(process, &QProcess::errorOccurred, process,
                   [process, batch, tell](QProcess::ProcessError error) {
                     if (error != QProcess::FailedToStart) return;
                     tell(batch + QStringLiteral(" cannot be started: ") + process->errorString());
                     process->deleteLater();
                   });
  process->start(QStringLiteral("/bin/sh"), QStringList{batch} + params);
}

}  // namespace vorn
