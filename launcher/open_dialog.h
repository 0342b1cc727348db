// The launcher's open-file dialogs: the settings one dialog is run with, and the Qt file
// dialog that shows them and hands the chosen name back in FileName.
// Owns nothing beyond one dialog's settings.
// Never changes the settings when the user cancels.
#pragma once
#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

namespace vorn {

enum TOpenOption { ofHideReadOnly = 1, ofPathMustExist = 2, ofCreatePrompt = 4 };
// fsComboBox offers the history list beside the name field.
enum TFileEditStyle { fsEdit, fsComboBox };

struct TOpenDialog {
  QString Title;
  QString DefaultExt;   // added to a name typed without an extension
  QString Filter;       // "description|pattern;pattern|description|pattern..."
  int Options = 0;      // TOpenOption bits
  TFileEditStyle FileEditStyle = fsEdit;
  QString FileName;     // proposed on entry, chosen on OK
  QStringList HistoryList;
};

// "Experiment file|*.exp;*.EXP" -> {"Experiment file (*.exp *.EXP)"}
QStringList nameFilters(const QString& filter);

void configureFileDialog(QFileDialog& dialog, const TOpenDialog& settings);

// What the dialog must do with a name the user accepted.
enum class Choice { Accept, PathMissing, AskCreate };
Choice checkChoice(const TOpenDialog& settings, const QString& chosen);

// Runs the dialog modally; true on OK with settings.FileName set to the chosen name.
bool executeOpenDialog(TOpenDialog& settings, QWidget* parent);

}  // namespace vorn
