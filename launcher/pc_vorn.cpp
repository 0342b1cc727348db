/*
 * Builds the launcher's main window and starts the suite's programs from it. The menus come from
 * the static MenuRow and MenuItem tables, which buildMenu turns into QMenu and QAction objects
 * stored back into TVORNmn members through pointers to members. An experiment name comes either
 * from the first command-line argument (FormCreate) or from the open dialog (Expname1Click);
 * either path fills the two labels and calls ShowMenu, which reveals the entries that need an
 * experiment. Each program entry then hands pc-vorn.bat the program name, an experiment name or
 * "noname", and the directory, through the startFile function set in the constructor.
 */
#include "launcher/pc_vorn.h"

#include <QAction>
#include <QBoxLayout>
#include <QDir>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPalette>
#include <span>

#include "launcher/file_names.h"
#include "launcher/shell.h"

namespace vorn {
namespace {

const QString batchFile = QStringLiteral("pc-vorn.bat");
const QString notDefined = QStringLiteral("Not defined");

// action points at the member that receives the created action, and click is null for a separator.
// buildMenu tests click, not the "-" caption, to decide when to make a separator.
struct MenuItem {
  QAction* TVORNmn::*action;
  const char* name;
  const char* caption;               // "-" for a separator
  void (TVORNmn::*click)();
  bool hidden;                       // until an experiment is chosen
};

// items views one of the item arrays below; the menu itself is stored through the menu member
// pointer.
struct MenuRow {
  QMenu* TVORNmn::*menu;
  const char* name;
  const char* caption;
  bool hidden;
  std::span<const MenuItem> items;
};

// The entries marked hidden here, together with the hidden Compute, Results and Graphics rows, are
// exactly the thirteen actions ShowMenu makes visible, so a new hidden entry must be added there
// too. Every entry that calls RunItFile is hidden itself or sits in a hidden row, and every
// RunItNoFile entry is visible from the start.
const MenuItem Setup1Items[] = {
    {&TVORNmn::Expname1, "Expname1", "Exp&name", &TVORNmn::Expname1Click, false},
    {&TVORNmn::Morlan1, "Morlan1", "&Morlan", &TVORNmn::Morlan1Click, true},
    {&TVORNmn::N1, "N1", "-", nullptr, false},
    {&TVORNmn::Domvek1, "Domvek1", "&Domvek", &TVORNmn::Domvek1Click, true},
    {&TVORNmn::Zeltramo1, "Zeltramo1", "&Zeltramo", &TVORNmn::Zeltramo1Click, true},
    {&TVORNmn::Kormista1, "Kormista1", "Kormista", &TVORNmn::Kormista1Click, true},
    {&TVORNmn::N2, "N2", "-", nullptr, false},
    {&TVORNmn::Sablute1, "Sablute1", "Sablute", &TVORNmn::Sablute1Click, false},
    {&TVORNmn::N10, "N10", "-", nullptr, false},
    {&TVORNmn::Exit1, "Exit1", "E&xit", &TVORNmn::Exit1Click, false},
};
const MenuItem Compute1Items[] = {
    {&TVORNmn::Cadreno1, "Cadreno1", "&Cadreno", &TVORNmn::Cadreno1Click, false},
    {&TVORNmn::Trosku1, "Trosku1", "&Trosku", &TVORNmn::Trosku1Click, false},
    {&TVORNmn::N3, "N3", "-", nullptr, false},
    {&TVORNmn::Melvadi1, "Melvadi1", "&Melvadi", &TVORNmn::Melvadi1Click, false},
    {&TVORNmn::Jobran1, "Jobran1", "&Jobran", &TVORNmn::Jobran1Click, false},
    {&TVORNmn::N4, "N4", "-", nullptr, false},
    {&TVORNmn::Kivra1, "Kivra1", "&Kivra", &TVORNmn::Kivra1Click, false},
    {&TVORNmn::Durnape1, "Durnape1", "&Durnape", &TVORNmn::Durnape1Click, false},
};
const MenuItem Results1Items[] = {
    {&TVORNmn::Westoma1, "Westoma1", "&Westoma", &TVORNmn::Westoma1Click, false},
    {&TVORNmn::Pronta1, "Pronta1", "&Pronta", &TVORNmn::Pronta1Click, false},
    {&TVORNmn::Halvidor1, "Halvidor1", "&Halvidor", &TVORNmn::Halvidor1Click, false},
    {&TVORNmn::N5, "N5", "-", nullptr, false},
    {&TVORNmn::Bormex1, "Bormex1", "&Bormex", &TVORNmn::Bormex1Click, false},
    {&TVORNmn::Tivan1, "Tivan1", "&Tivan", &TVORNmn::Tivan1Click, false},
    {&TVORNmn::N6, "N6", "-", nullptr, false},
    {&TVORNmn::VORN2cif1, "VORN2cif1", "VORN2cif", &TVORNmn::VORN2cif1Click, false},
    {&TVORNmn::VORN2pdb1, "VORN2pdb1", "VORN2pdb", &TVORNmn::VORN2pdb1Click, false},
    {&TVORNmn::Fingola1, "Fingola1", "&Fingola", &TVORNmn::Fingola1Click, false},
    {&TVORNmn::Skelvonas1, "Skelvonas1", "&Skelvonas", &TVORNmn::Skelvonas1Click, false},
};
const MenuItem Graphics1Items[] = {
    {&TVORNmn::Loskari1, "Loskari1", "&Loskari", &TVORNmn::Loskari1Click, false},
    {&TVORNmn::Bentaru1, "Bentaru1", "&Bentaru", &TVORNmn::Bentaru1Click, false},
    {&TVORNmn::Velmo1, "Velmo1", "&Velmo", &TVORNmn::Velmo1Click, false},
    {&TVORNmn::Gardimos1, "Gardimos1", "&Gardimos", &TVORNmn::Gardimos1Click, false},
    {&TVORNmn::Nustavel1, "Nustavel1", "Nustavel", &TVORNmn::Nustavel1Click, false},
};
const MenuItem Utilities1Items[] = {
    {&TVORNmn::Femrud1, "Femrud1", "&Femrud", &TVORNmn::Femrud1Click, true},
    {&TVORNmn::Vespol1, "Vespol1", "&Vespol", &TVORNmn::Vespol1Click, false},
    {&TVORNmn::Zafter1, "Zafter1", "&Zafter", &TVORNmn::Zafter1Click, true},
    {&TVORNmn::N7, "N7", "-", nullptr, false},
    {&TVORNmn::Worthel1, "Worthel1", "&Worthel", &TVORNmn::Worthel1Click, false},
    {&TVORNmn::Tanquil1, "Tanquil1", "&Tanquil", &TVORNmn::Tanquil1Click, false},
    {&TVORNmn::N8, "N8", "-", nullptr, false},
    {&TVORNmn::Qorven1, "Qorven1", "&Qorven", &TVORNmn::Qorven1Click, true},
    {&TVORNmn::Paludex1, "Paludex1", "&Paludex", &TVORNmn::Paludex1Click, true},
    {&TVORNmn::Guntavo1, "Guntavo1", "Guntavo", &TVORNmn::Guntavo1Click, true},
    {&TVORNmn::Hiblosk1, "Hiblosk1", "Hiblosk", &TVORNmn::Hiblosk1Click, true},
    {&TVORNmn::N9, "N9", "-", nullptr, false},
    {&TVORNmn::Lumbrixo1, "Lumbrixo1", "&Lumbrixo", &TVORNmn::Lumbrixo1Click, false},
};

// The menus appear on the menu bar in this order.
const MenuRow menus[] = {
    {&TVORNmn::Setup1, "Setup1", "&Setup", false, Setup1Items},
    {&TVORNmn::Compute1, "Compute1", "&Compute", true, Compute1Items},
    {&TVORNmn::Results1, "Results1", "&Results", true, Results1Items},
    {&TVORNmn::Graphics1, "Graphics1", "&Graphics", true, Graphics1Items},
    {&TVORNmn::Utilities1, "Utilities1", "&Utilities", false, Utilities1Items},
};

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QLatin1String(name));
  // A file name must never be taken for markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

// The extension replacement leaves one blank after the name; it only separated the
// parameters and is not part of the name handed on.
QString nameArgument(const QString& name) {
  // Example: "ABC " becomes "ABC". A name with no trailing blank, such as "ABC.EXP" from the
  // command line, passes unchanged.
  return name.endsWith(u' ') ? name.chopped(1) : name;
}

}  // namespace

// runDialog and startFile are set before anything can call them. buildLabels and buildMenu must
// run before FormCreate, because it writes Label7 and Label8 and calls ShowMenu on the actions the
// menu build stores.
TVORNmn::TVORNmn(const QStringList& arguments, QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("VORNmn"));
  setWindowTitle(QStringLiteral("PC-VORN"));
  move(497, 269);
  resize(435, 300);
  QFont font(QStringLiteral("System"));
  font.setPixelSize(13);
  setFont(font);

  runDialog = [this](TOpenDialog& dialog) { return executeOpenDialog(dialog, this); };
  startFile = [this](const QString& file, const QStringList& params, const QString& dir) {
    // The callback passes any text executeFile reports on to showMessage.
    executeFile(file, params, dir, this, [this](const QString& text) { showMessage(text); });
  };

  OpenExpDlg.Title = QStringLiteral("Select Experiment Name");
  OpenExpDlg.DefaultExt = QStringLiteral("exp");
  // Both cases: the suite writes upper-case names and file names here are case-sensitive.
  OpenExpDlg.Filter = QStringLiteral("Experiment file|*.exp;*.EXP");
  // With ofCreatePrompt, a name that does not yet exist asks for confirmation instead of being
  // refused; with ofPathMustExist, a name whose folder is missing sends the user back to the
  // dialog.
  OpenExpDlg.Options = ofHideReadOnly | ofPathMustExist | ofCreatePrompt;
  OpenExpDlg.FileEditStyle = fsEdit;
  OpenDirDlg.Title = QStringLiteral("Select Directory Name");
  // Only the directory part of the accepted name is used, so a placeholder name is proposed.
  // Without ofCreatePrompt, any name in an existing folder is accepted.
  OpenDirDlg.FileName = QStringLiteral("dummy");
  OpenDirDlg.Options = ofPathMustExist;
  OpenDirDlg.FileEditStyle = fsEdit;

  buildLabels();
  buildMenu();
  FormCreate(arguments);
}

// The window lays itself out from its texts, so none is cut at any font size.
void TVORNmn::buildLabels() {
  auto* client = new QWidget(this);
  setCentralWidget(client);

  Label1 = makeLabel(client, "Label1", QStringLiteral("VORN"));
  Label1->setAlignment(Qt::AlignCenter);
  QFont title(QStringLiteral("Arial"));
  title.setPixelSize(64);
  Label1->setFont(title);
  QPalette colours = Label1->palette();
  colours.setColor(QPalette::Window, Qt::white);
  colours.setColor(QPalette::WindowText, Qt::black);
  Label1->setPalette(colours);
  Label1->setAutoFillBackground(true);
  // The white ground reaches past the first and the last letter.
  Label1->setContentsMargins(title.pixelSize() / 6, 0, title.pixelSize() / 6, 0);

  Label2 = makeLabel(client, "Label2", QStringLiteral("Crystal structure refinement"));
  Label3 = makeLabel(client, "Label3", QStringLiteral("from powder and crystal data"));
  Label4 = makeLabel(client, "Label4",
                     QStringLiteral("Choose an experiment under Setup, then a program"));
  Label5 = makeLabel(client, "Label5", QStringLiteral("Experiment File: "));
  Label7 = makeLabel(client, "Label7", notDefined);
  Label6 = makeLabel(client, "Label6", QStringLiteral("Directory: "));
  Label8 = makeLabel(client, "Label8", notDefined);

  // Margins of 32 and 12 pixels frame the centred lines, and the stretch at the end keeps the
  // labels at the top when the window grows.
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(32, 12, 32, 12);
  column->addWidget(Label1, 0, Qt::AlignHCenter);
  for (QLabel* line : {Label2, Label3, Label4}) column->addWidget(line, 0, Qt::AlignHCenter);
  column->addSpacing(8);
  auto* experiment = new QHBoxLayout;
  experiment->addStretch();
  experiment->addWidget(Label5);
  experiment->addWidget(Label7);
  experiment->addStretch();
  column->addLayout(experiment);
  column->addSpacing(12);
  // The directory stands under its title, where a long one has the whole width.
  column->addWidget(Label6, 0, Qt::AlignLeft);
  column->addWidget(Label8, 0, Qt::AlignLeft);
  column->addStretch();
}

void TVORNmn::buildMenu() {
  VORNMain = menuBar();
  VORNMain->setObjectName(QStringLiteral("VORNMain"));
  for (const MenuRow& row : menus) {
    QMenu* menu = VORNMain->addMenu(QString::fromLatin1(row.caption));
    menu->setObjectName(QLatin1String(row.name));
    menu->menuAction()->setVisible(!row.hidden);
    // Stored through the member pointer so that ShowMenu can reach the menu's action by name.
    this->*row.menu = menu;
    for (const MenuItem& item : row.items) {
      QAction* action = item.click ? menu->addAction(QString::fromLatin1(item.caption))
                                   : menu->addSeparator();
      action->setObjectName(QLatin1String(item.name));
      // Separators are given an object name and stored in their members too.
      action->setVisible(!item.hidden);
      if (item.click) connect(action, &QAction::triggered, this, item.click);
      this->*item.action = action;
    }
  }
}

void TVORNmn::FormCreate(const QStringList& arguments) {
  // Only the first argument is used, and only when its extension is .EXP in any case: "abc.exp" is
  // taken, while "abc.txt" or no argument leaves the window with no experiment. The file need not
  // exist.
  if (arguments.isEmpty() || extPart(arguments.first()).toUpper() != QLatin1String(".EXP"))
    return;
  // Made absolute first, so that the directory part names a real directory.
  const QString name = QDir::current().absoluteFilePath(arguments.first());
  // Unlike in Expname1Click, the extension is kept here, so RunItFile later passes "ABC.EXP"
  // rather than "ABC".
  OpenExpDlg.FileName = name;
  showExperiment();
  ShowMenu();
}

void TVORNmn::Expname1Click() {
  // The combo style offers the directories of earlier choices.
  OpenExpDlg.FileEditStyle = fsComboBox;
  // On cancel nothing changes.
  if (!runDialog(OpenExpDlg)) return;
  // The full name, with its extension, enters the history before the extension is replaced.
  // Repeats are only merged when configureFileDialog lists the directories.
  OpenExpDlg.HistoryList.prepend(OpenExpDlg.FileName);
  // Example: "/data/ABC.EXP" becomes "/data/ABC ", the form RunItFile expects to pass through
  // nameArgument.
  OpenExpDlg.FileName = changeExt(OpenExpDlg.FileName, QStringLiteral(" "));
  showExperiment();
  ShowMenu();
}

void TVORNmn::showExperiment() {
  Label7->setText(namePart(OpenExpDlg.FileName));
  // The directory keeps its trailing separator, as in "/data/".
  Label8->setText(dirPart(OpenExpDlg.FileName));
}

void TVORNmn::showMessage(const QString& text) {
  // The box is opened non-modally and deleted on close, so a launch error does not block the
  // window and leaves no object behind.
  auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("PC-VORN"), text,
                              QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

void TVORNmn::Exit1Click() { close(); }

void TVORNmn::ShowMenu() {
  // These are the thirteen actions the menu tables hide. Showing an already visible one again has
  // no effect, so this can run after every new choice.
  for (QAction* item : {Morlan1, Compute1->menuAction(), Results1->menuAction(),
                        Graphics1->menuAction(), Femrud1, Qorven1, Paludex1, Guntavo1, Hiblosk1,
                        Zafter1, Domvek1, Zeltramo1, Kormista1})
    item->setVisible(true);
}

void TVORNmn::RunItFile(const QString& GProg) {
  // Reachable only once an experiment is set, since every caller's menu entry is hidden before
  // then. Example: "/data/ABC " gives the parameters "morlan", "ABC" and "/data/", with "/data/"
  // as the working directory.
  const QString D = dirPart(OpenExpDlg.FileName);
  const QString F = namePart(OpenExpDlg.FileName);
  startFile(batchFile, {GProg, nameArgument(F), D}, D);
}

void TVORNmn::RunItNoFile(const QString& GProg) {
  // The chosen file name only selects a directory; it is kept with a blank extension as the next
  // proposal.
  OpenDirDlg.FileEditStyle = fsComboBox;
  if (!runDialog(OpenDirDlg)) return;
  OpenDirDlg.FileName = changeExt(OpenDirDlg.FileName, QStringLiteral(" "));
  const QString D = dirPart(OpenDirDlg.FileName);
  // A chosen experiment stays current for the next start: the labels go on naming it and its
  // directory.
  if (OpenExpDlg.FileName.isEmpty()) Label8->setText(D);
  // Programs started here get "noname" in place of an experiment name.
  startFile(batchFile, {GProg, QStringLiteral("noname"), D}, D);
}

// Each handler passes its program's lower-case name as the batch file's first parameter. RunItFile
// handlers need the chosen experiment, while RunItNoFile handlers ask for a directory.
void TVORNmn::Morlan1Click() { RunItFile("morlan"); }
void TVORNmn::Domvek1Click() { RunItFile("domvek"); }
void TVORNmn::Zeltramo1Click() { RunItFile("zeltramo"); }
void TVORNmn::Kormista1Click() { RunItFile("kormista"); }
void TVORNmn::Sablute1Click() { RunItNoFile("sablute"); }
void TVORNmn::Cadreno1Click() { RunItFile("cadreno"); }
void TVORNmn::Trosku1Click() { RunItFile("trosku"); }
void TVORNmn::Melvadi1Click() { RunItFile("melvadi"); }
void TVORNmn::Jobran1Click() { RunItFile("jobran"); }
void TVORNmn::Kivra1Click() { RunItFile("kivra"); }
void TVORNmn::Durnape1Click() { RunItFile("durnape"); }
void TVORNmn::Westoma1Click() { RunItFile("westoma"); }
void TVORNmn::Pronta1Click() { RunItFile("pronta"); }
void TVORNmn::Halvidor1Click() { RunItFile("halvidor"); }
void TVORNmn::Bormex1Click() { RunItFile("bormex"); }
void TVORNmn::Tivan1Click() { RunItFile("tivan"); }
void TVORNmn::VORN2cif1Click() { RunItFile("vorn2cif"); }
void TVORNmn::VORN2pdb1Click() { RunItFile("vorn2pdb"); }
void TVORNmn::Fingola1Click() { RunItFile("fingola"); }
void TVORNmn::Skelvonas1Click() { RunItFile("skelvona"); }
void TVORNmn::Loskari1Click() { RunItFile("loskari"); }
void TVORNmn::Bentaru1Click() { RunItFile("bentaru"); }
void TVORNmn::Velmo1Click() { RunItFile("velmo"); }
void TVORNmn::Gardimos1Click() { RunItFile("gardimos"); }
void TVORNmn::Nustavel1Click() { RunItFile("nustavel"); }
void TVORNmn::Femrud1Click() { RunItFile("femrud"); }
void TVORNmn::Vespol1Click() { RunItNoFile("vespol"); }
void TVORNmn::Zafter1Click() { RunItFile("zafter"); }
void TVORNmn::Worthel1Click() { RunItNoFile("worthel"); }
void TVORNmn::Tanquil1Click() { RunItNoFile("tanquil"); }
void TVORNmn::Qorven1Click() { RunItFile("qorven"); }
void TVORNmn::Paludex1Click() { RunItFile("paludex"); }
void TVORNmn::Guntavo1Click() { RunItFile("guntavo"); }
void TVORNmn::Hiblosk1Click() { RunItFile("hiblosk"); }
void TVORNmn::Lumbrixo1Click() { RunItNoFile("lumbrixo"); }

}  // namespace vorn
