/*
 * Sets up a Qt file dialog from a TOpenDialog, runs it modally and checks each accepted name
 * against the option bits. The dialog reopens until a name passes or the user cancels, and only a
 * passing name is written back into FileName.
 */
#include "launcher/open_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "launcher/file_names.h"

namespace vorn {

QStringList nameFilters(const QString& filter) {
  QStringList out;
  const QStringList parts = filter.split(u'|');
  // Parts are taken in description/pattern pairs, and an unpaired last part is dropped, so an
  // empty filter gives no filters. For example, "A|*.a|B|*.b;*.c" gives "A (*.a)" and "B (*.b
  // *.c)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
    out << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')';
  }
  return out;
}

void configureFileDialog(QFileDialog& dialog, const TOpenDialog& settings) {
  dialog.setWindowTitle(settings.Title);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Any name is accepted: a new experiment name, or any name in the wanted directory.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(nameFilters(settings.Filter));
  dialog.setDefaultSuffix(settings.DefaultExt);
  const QString dir = dirPart(settings.FileName);
  // A name without a separator leaves the dialog at its own starting directory.
  if (!dir.isEmpty()) dialog.setDirectory(dir);
  dialog.selectFile(namePart(settings.FileName));
  if (settings.FileEditStyle == fsComboBox) {
    QStringList dirs;
    // Only the directories of the history names are offered, in list order, keeping the first
    // occurrence of each.
    for (const QString& name : settings.HistoryList) {
      const QString d = dirPart(name);
      if (!d.isEmpty() && !dirs.contains(d)) dirs << d;
    }
    dialog.setHistory(dirs);
  }
}

Choice checkChoice(const TOpenDialog& settings, const QString& chosen) {
  const QFileInfo file(chosen);
  // The folder check comes before the create prompt, so a name in a missing folder is never
  // offered for creation.
  if ((settings.Options & ofPathMustExist) && !QFileInfo(file.absolutePath()).isDir())
    return Choice::PathMissing;
  if ((settings.Options & ofCreatePrompt) && !file.exists()) return Choice::AskCreate;
  return Choice::Accept;
}

bool executeOpenDialog(TOpenDialog& settings, QWidget* parent) {
  QFileDialog dialog(parent);
  configureFileDialog(dialog, settings);
  for (;;) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const QString chosen = dialog.selectedFiles().first();
    switch (checkChoice(settings, chosen)) {
      case Choice::PathMissing:
        QMessageBox::warning(&dialog, settings.Title,
                             QString("%1\nThe folder does not exist.").arg(chosen));
        // Both the warning and a refused creation lead back to the same dialog rather than
        // returning.
        continue;
      case Choice::AskCreate:
        if (QMessageBox::question(&dialog, settings.Title,
                                  QString("%1\nThe file does not exist.\nCreate it?")
                                      .arg(chosen)) != QMessageBox::Yes)
          continue;
        break;
      case Choice::Accept:
        break;
    }
    settings.FileName = chosen;
    return true;
  }
}

}  // namespace vorn
