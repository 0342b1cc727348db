// PC-VORN's main window: the program menu, the labels of the current experiment, and the
// starting of a program through pc-vorn.bat on that experiment or on a chosen directory.
// Owns the current experiment (OpenExpDlg's FileName) and the settings of both dialogs.
// Never waits for a program it started and reads nothing at start but its command line.
#pragma once
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>

#include "launcher/open_dialog.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;

namespace vorn {

class TVORNmn : public QMainWindow {
 public:
  // arguments: the command line without the program name.
  explicit TVORNmn(const QStringList& arguments, QWidget* parent = nullptr);

  // Replaceable so that a test can answer the dialogs and catch the program starts.
  std::function<bool(TOpenDialog&)> runDialog;
  std::function<void(const QString& file, const QStringList& params, const QString& dir)>
      startFile;

  TOpenDialog OpenExpDlg, OpenDirDlg;
  QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8;
  QMenuBar* VORNMain;
  QMenu *Setup1, *Compute1, *Results1, *Graphics1, *Utilities1;
  QAction *Expname1, *Morlan1, *N1, *Domvek1, *Zeltramo1, *Kormista1, *N2, *Sablute1, *N10, *Exit1,
      *Cadreno1, *Trosku1, *N3, *Melvadi1, *Jobran1, *N4, *Kivra1, *Durnape1, *Westoma1, *Pronta1,
      *Halvidor1, *N5, *Bormex1, *Tivan1, *N6, *VORN2cif1, *VORN2pdb1, *Fingola1, *Skelvonas1,
      *Loskari1, *Bentaru1, *Velmo1, *Gardimos1, *Nustavel1, *Femrud1, *Vespol1, *Zafter1, *N7,
      *Worthel1, *Tanquil1, *N8, *Qorven1, *Paludex1, *Guntavo1, *Hiblosk1, *N9, *Lumbrixo1;

  void FormCreate(const QStringList& arguments);
  void Expname1Click();
  void Exit1Click();
  void ShowMenu();
  void RunItFile(const QString& GProg);
  void RunItNoFile(const QString& GProg);
  // What went wrong with a start, in a message box over the window.
  void showMessage(const QString& text);

  void Morlan1Click();
  void Domvek1Click();
  void Zeltramo1Click();
  void Kormista1Click();
  void Sablute1Click();
  void Cadreno1Click();
  void Trosku1Click();
  void Melvadi1Click();
  void Jobran1Click();
  void Kivra1Click();
  void Durnape1Click();
  void Westoma1Click();
  void Pronta1Click();
  void Halvidor1Click();
  void Bormex1Click();
  void Tivan1Click();
  void VORN2cif1Click();
  void VORN2pdb1Click();
  void Fingola1Click();
  void Skelvonas1Click();
  void Loskari1Click();
  void Bentaru1Click();
  void Velmo1Click();
  void Gardimos1Click();
  void Nustavel1Click();
  void Femrud1Click();
  void Vespol1Click();
  void Zafter1Click();
  void Worthel1Click();
  void Tanquil1Click();
  void Qorven1Click();
  void Paludex1Click();
  void Guntavo1Click();
  void Hiblosk1Click();
  void Lumbrixo1Click();

 private:
  void buildLabels();
  void buildMenu();
  // The labels name the current experiment and its directory.
  void showExperiment();
};

}  // namespace vorn
