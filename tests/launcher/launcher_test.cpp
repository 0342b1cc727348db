// Drives the launcher window with its dialogs answered and its program starts caught, then
// starts a real batch file once, and runs the shipped pc-vorn.bat against stand-in programs.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "launcher/file_names.h"
#include "launcher/open_dialog.h"
#include "launcher/pc_vorn.h"
#include "launcher/shell.h"

using namespace vorn;

namespace {

struct Start {
  QString file;
  QStringList params;
  QString dir;
};

// The window with both hooks replaced: dialogs answer from a queue (an empty answer is a
// Cancel) and starts are recorded instead of run.
struct Harness {
  explicit Harness(const QStringList& arguments = {}) : form(arguments) {
    form.runDialog = [this](TOpenDialog& dialog) {
      seen.append(dialog);
      const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
      if (answer.isEmpty()) return false;
      dialog.FileName = answer;
      return true;
    };
    form.startFile = [this](const QString& file, const QStringList& params, const QString& dir) {
      starts.append({file, params, dir});
    };
  }
  void trigger(const QString& name) {
    QAction* action = form.findChild<QAction*>(name);
    QVERIFY2(action, qPrintable(name));
    action->trigger();
  }
  TVORNmn form;
  QStringList answers;
  QList<TOpenDialog> seen;
  QList<Start> starts;
};

// Items a user can reach: visible, in a visible menu.
QStringList offered(TVORNmn& form) {
  QStringList names;
  for (QAction* menu : form.VORNMain->actions()) {
    if (!menu->isVisible()) continue;
    for (QAction* item : menu->menu()->actions())
      if (item->isVisible() && !item->isSeparator()) names << item->objectName();
  }
  return names;
}

QStringList allItems(TVORNmn& form) {
  QStringList names;
  for (QAction* menu : form.VORNMain->actions())
    for (QAction* item : menu->menu()->actions())
      if (!item->isSeparator()) names << item->objectName();
  return names;
}

bool writeScript(const QString& path, const QByteArray& text) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) return false;
  file.close();
  return file.setPermissions(file.permissions() | QFile::ExeOwner);
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Below root: kit/ with the shipped batch file and a stand-in TANQUIL beside it, an empty
// fakebin/ for stand-in terminal programs, and the data directory.
bool makeKit(const QDir& root, const QString& data) {
  return root.mkpath("kit") && root.mkpath("fakebin") && root.mkpath(data) &&
         QFile::copy(VORN_BATCH_FILE, root.filePath("kit/pc-vorn.bat")) &&
         writeScript(root.filePath("kit/tanquil"), "#!/bin/sh\nexit 0\n");
}

}  // namespace

class LauncherTest : public QObject {
  Q_OBJECT

 private slots:
  void startOffersOnlyTheProgramsWithoutExperiment() {
    Harness h;
    QCOMPARE(h.form.windowTitle(), QString("PC-VORN"));
    QStringList menus;
    for (QAction* menu : h.form.VORNMain->actions()) menus << menu->text();
    QCOMPARE(menus, QStringList({"&Setup", "&Compute", "&Results", "&Graphics", "&Utilities"}));
    QCOMPARE(offered(h.form), QStringList({"Expname1", "Sablute1", "Exit1", "Vespol1",
                                           "Worthel1", "Tanquil1", "Lumbrixo1"}));
    QCOMPARE(h.form.Label5->text(), QString("Experiment File: "));
    QCOMPARE(h.form.Label6->text(), QString("Directory: "));
    QCOMPARE(h.form.Label7->text(), QString("Not defined"));
    QCOMPARE(h.form.Label8->text(), QString("Not defined"));
    QCOMPARE(h.form.OpenExpDlg.FileName, QString());
  }

  // Separators and order within each menu, as a user sees them.
  void menusKeepTheirOrder() {
    Harness h;
    QStringList layout;
    for (QAction* menu : h.form.VORNMain->actions()) {
      QStringList items;
      for (QAction* item : menu->menu()->actions()) items << item->objectName();
      layout << menu->menu()->objectName() + ": " + items.join(' ');
    }
    QCOMPARE(layout,
             QStringList({
                 "Setup1: Expname1 Morlan1 N1 Domvek1 Zeltramo1 Kormista1 N2 Sablute1 N10 Exit1",
                 "Compute1: Cadreno1 Trosku1 N3 Melvadi1 Jobran1 N4 Kivra1 Durnape1",
                 "Results1: Westoma1 Pronta1 Halvidor1 N5 Bormex1 Tivan1 N6 VORN2cif1 "
                 "VORN2pdb1 Fingola1 Skelvonas1",
                 "Graphics1: Loskari1 Bentaru1 Velmo1 Gardimos1 Nustavel1",
                 "Utilities1: Femrud1 Vespol1 Zafter1 N7 Worthel1 Tanquil1 N8 Qorven1 Paludex1 "
                 "Guntavo1 Hiblosk1 N9 Lumbrixo1",
             }));
    QCOMPARE(h.form.Expname1->text(), QString("Exp&name"));
    QCOMPARE(h.form.Exit1->text(), QString("E&xit"));
    for (QAction* item : h.form.findChildren<QAction*>()) QVERIFY(item->shortcut().isEmpty());
  }

  void commandLineExperiment_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");  // empty: nothing taken
    QTest::addColumn<QString>("dir");
    const QString here = QDir::currentPath() + "/";
    QTest::newRow("upper case") << QStringList{"/data/ABC.EXP"} << "ABC.EXP" << "/data/";
    QTest::newRow("lower case") << QStringList{"/data/abc.exp"} << "abc.exp" << "/data/";
    QTest::newRow("mixed case") << QStringList{"/data/ABC.Exp", "more"} << "ABC.Exp" << "/data/";
    QTest::newRow("relative") << QStringList{"sub/ABC.EXP"} << "ABC.EXP" << here + "sub/";
    QTest::newRow("bare name") << QStringList{"ABC.EXP"} << "ABC.EXP" << here;
    QTest::newRow("other extension") << QStringList{"x.txt"} << "" << "";
    QTest::newRow("dot only in directory") << QStringList{"/d.exp/ABC"} << "" << "";
    QTest::newRow("experiment second") << QStringList{"x.txt", "/data/ABC.EXP"} << "" << "";
    QTest::newRow("no argument") << QStringList{} << "" << "";
  }

  void commandLineExperiment() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(QString, dir);
    Harness h(arguments);
    if (file.isEmpty()) {
      QCOMPARE(h.form.Label7->text(), QString("Not defined"));
      QCOMPARE(h.form.Label8->text(), QString("Not defined"));
      QCOMPARE(offered(h.form).size(), 7);
      return;
    }
    QCOMPARE(h.form.Label7->text(), file);
    QCOMPARE(h.form.Label8->text(), dir);
    QCOMPARE(offered(h.form), allItems(h.form));
    // The name is handed on with its extension, as given.
    h.trigger("Cadreno1");
    QCOMPARE(h.starts.size(), 1);
    QCOMPARE(h.starts[0].params, QStringList({"cadreno", file, dir}));
    QCOMPARE(h.starts[0].dir, dir);
    QVERIFY(h.seen.isEmpty());
  }

  void dialogExperimentStartsProgramInItsDirectory() {
    Harness h;
    h.answers = {"/data/ABC.EXP"};
    h.trigger("Expname1");
    QCOMPARE(h.seen.size(), 1);
    QCOMPARE(h.seen[0].Title, QString("Select Experiment Name"));
    QCOMPARE(h.seen[0].FileEditStyle, fsComboBox);
    QCOMPARE(h.seen[0].FileName, QString());
    QCOMPARE(h.form.OpenExpDlg.HistoryList, QStringList({"/data/ABC.EXP"}));
    QCOMPARE(h.form.OpenExpDlg.FileName, QString("/data/ABC "));
    QCOMPARE(h.form.Label7->text(), QString("ABC "));
    QCOMPARE(h.form.Label8->text(), QString("/data/"));
    QCOMPARE(offered(h.form), allItems(h.form));

    h.trigger("Cadreno1");
    QCOMPARE(h.starts.size(), 1);
    QCOMPARE(h.starts[0].file, QString("pc-vorn.bat"));
    QCOMPARE(h.starts[0].params, QStringList({"cadreno", "ABC", "/data/"}));
    QCOMPARE(h.starts[0].dir, QString("/data/"));

    // A second choice only changes the name and the labels; the menu stays whole.
    h.answers = {"/other place/XYZ.exp"};
    h.trigger("Expname1");
    QCOMPARE(h.seen[1].FileName, QString("/data/ABC "));
    QCOMPARE(h.form.OpenExpDlg.HistoryList, QStringList({"/other place/XYZ.exp", "/data/ABC.EXP"}));
    QCOMPARE(h.form.Label7->text(), QString("XYZ "));
    QCOMPARE(h.form.Label8->text(), QString("/other place/"));
    QCOMPARE(offered(h.form), allItems(h.form));
    h.trigger("Westoma1");
    QCOMPARE(h.starts[1].params, QStringList({"westoma", "XYZ", "/other place/"}));
    QCOMPARE(h.starts[1].dir, QString("/other place/"));
  }

  void cancelledDialogsChangeNothing() {
    Harness h;
    h.trigger("Expname1");
    h.trigger("Tanquil1");
    QCOMPARE(h.seen.size(), 2);
    QVERIFY(h.starts.isEmpty());
    QCOMPARE(h.form.Label7->text(), QString("Not defined"));
    QCOMPARE(h.form.Label8->text(), QString("Not defined"));
    QCOMPARE(offered(h.form).size(), 7);

    h.answers = {"/data/ABC.EXP"};
    h.trigger("Expname1");
    h.trigger("Expname1");
    h.trigger("Worthel1");
    QVERIFY(h.starts.isEmpty());
    QCOMPARE(h.form.OpenExpDlg.FileName, QString("/data/ABC "));
    QCOMPARE(h.form.OpenExpDlg.HistoryList.size(), 1);
    QCOMPARE(h.form.OpenDirDlg.FileName, QString("dummy"));
    QCOMPARE(h.form.Label7->text(), QString("ABC "));
    QCOMPARE(h.form.Label8->text(), QString("/data/"));
  }

  void programWithoutExperimentAsksForDirectory() {
    Harness h;
    h.answers = {"/raw/dummy"};
    h.trigger("Tanquil1");
    QCOMPARE(h.seen.size(), 1);
    QCOMPARE(h.seen[0].Title, QString("Select Directory Name"));
    QCOMPARE(h.seen[0].FileName, QString("dummy"));
    QCOMPARE(h.seen[0].FileEditStyle, fsComboBox);
    QCOMPARE(h.starts.size(), 1);
    QCOMPARE(h.starts[0].file, QString("pc-vorn.bat"));
    QCOMPARE(h.starts[0].params, QStringList({"tanquil", "noname", "/raw/"}));
    QCOMPARE(h.starts[0].dir, QString("/raw/"));
    QCOMPARE(h.form.Label8->text(), QString("/raw/"));
    QCOMPARE(h.form.Label7->text(), QString("Not defined"));
    QCOMPARE(offered(h.form).size(), 7);

    // The next run proposes the name left by the last one; a name with an extension works too.
    h.answers = {"/raw/x/run.dat"};
    h.trigger("Lumbrixo1");
    QCOMPARE(h.seen[1].FileName, QString("/raw/dummy "));
    QCOMPARE(h.starts[1].params, QStringList({"lumbrixo", "noname", "/raw/x/"}));
    QCOMPARE(h.starts[1].dir, QString("/raw/x/"));
  }

  void everyItemStartsItsProgram_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("withExperiment");
  QTest::newRow("Morlan1") << "Setup1" << "&Morlan" << "morlan" << true;
  QTest::newRow("Domvek1") << "Setup1" << "&Domvek" << "domvek" << true;
  QTest::newRow("Zeltramo1") << "Setup1" << "&Zeltramo" << "zeltramo" << true;
  QTest::newRow("Kormista1") << "Setup1" << "Kormista" << "kormista" << true;
  QTest::newRow("Sablute1") << "Setup1" << "Sablute" << "sablute" << false;
  QTest::newRow("Cadreno1") << "Compute1" << "&Cadreno" << "cadreno" << true;
  QTest::newRow("Trosku1") << "Compute1" << "&Trosku" << "trosku" << true;
  QTest::newRow("Melvadi1") << "Compute1" << "&Melvadi" << "melvadi" << true;
  QTest::newRow("Jobran1") << "Compute1" << "&Jobran" << "jobran" << true;
  QTest::newRow("Kivra1") << "Compute1" << "&Kivra" << "kivra" << true;
  QTest::newRow("Durnape1") << "Compute1" << "&Durnape" << "durnape" << true;
  QTest::newRow("Westoma1") << "Results1" << "&Westoma" << "westoma" << true;
  QTest::newRow("Pronta1") << "Results1" << "&Pronta" << "pronta" << true;
  QTest::newRow("Halvidor1") << "Results1" << "&Halvidor" << "halvidor" << true;
  QTest::newRow("Bormex1") << "Results1" << "&Bormex" << "bormex" << true;
  QTest::newRow("Tivan1") << "Results1" << "&Tivan" << "tivan" << true;
  QTest::newRow("VORN2cif1") << "Results1" << "VORN2cif" << "vorn2cif" << true;
  QTest::newRow("VORN2pdb1") << "Results1" << "VORN2pdb" << "vorn2pdb" << true;
  QTest::newRow("Fingola1") << "Results1" << "&Fingola" << "fingola" << true;
  QTest::newRow("Skelvonas1") << "Results1" << "&Skelvonas" << "skelvona" << true;
  QTest::newRow("Loskari1") << "Graphics1" << "&Loskari" << "loskari" << true;
  QTest::newRow("Bentaru1") << "Graphics1" << "&Bentaru" << "bentaru" << true;
  QTest::newRow("Velmo1") << "Graphics1" << "&Velmo" << "velmo" << true;
  QTest::newRow("Gardimos1") << "Graphics1" << "&Gardimos" << "gardimos" << true;
  QTest::newRow("Nustavel1") << "Graphics1" << "Nustavel" << "nustavel" << true;
  QTest::newRow("Femrud1") << "Utilities1" << "&Femrud" << "femrud" << true;
  QTest::newRow("Vespol1") << "Utilities1" << "&Vespol" << "vespol" << false;
  QTest::newRow("Zafter1") << "Utilities1" << "&Zafter" << "zafter" << true;
  QTest::newRow("Worthel1") << "Utilities1" << "&Worthel" << "worthel" << false;
  QTest::newRow("Tanquil1") << "Utilities1" << "&Tanquil" << "tanquil" << false;
  QTest::newRow("Qorven1") << "Utilities1" << "&Qorven" << "qorven" << true;
  QTest::newRow("Paludex1") << "Utilities1" << "&Paludex" << "paludex" << true;
  QTest::newRow("Guntavo1") << "Utilities1" << "Guntavo" << "guntavo" << true;
  QTest::newRow("Hiblosk1") << "Utilities1" << "Hiblosk" << "hiblosk" << true;
  QTest::newRow("Lumbrixo1") << "Utilities1" << "&Lumbrixo" << "lumbrixo" << false;
  }

  void everyItemStartsItsProgram() {
    QFETCH(QString, menu);
    QFETCH(QString, caption);
    QFETCH(QString, program);
    QFETCH(bool, withExperiment);
    Harness h({"/data/ABC.EXP"});
    h.answers = {"/raw/dummy"};
    QAction* item = h.form.findChild<QAction*>(QTest::currentDataTag());
    QVERIFY(item);
    QCOMPARE(item->text(), caption);
    QCOMPARE(qobject_cast<QMenu*>(item->parent())->objectName(), menu);
    item->trigger();
    QCOMPARE(h.starts.size(), 1);
    QCOMPARE(h.seen.size(), withExperiment ? 0 : 1);
    const QStringList expected = withExperiment
                                     ? QStringList{program, "ABC.EXP", "/data/"}
                                     : QStringList{program, "noname", "/raw/"};
    QCOMPARE(h.starts[0].params, expected);
    QCOMPARE(h.starts[0].dir, expected[2]);
  }

  // Laid out from the texts: every label shows its whole text, none covers another, at the
  // window's own font and at a larger one, with short and long names.
  void labelsShowTheirWholeText_data() {
    QTest::addColumn<int>("pixels");  // font size of the window; 0 keeps its own
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("own font") << 0 << QStringList{};
    QTest::newRow("larger font") << 22 << QStringList{};
    QTest::newRow("larger font, long names")
        << 22 << QStringList{"/a rather long directory/of experiments/ABCDEFGHIJKL.EXP"};
  }

  void labelsShowTheirWholeText() {
    QFETCH(int, pixels);
    QFETCH(QStringList, arguments);
    Harness h(arguments);
    if (pixels > 0) {
      QFont font = h.form.font();
      font.setPixelSize(pixels);
      h.form.setFont(font);
    }
    h.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&h.form));
    const QList<QLabel*> labels = {h.form.Label1, h.form.Label2, h.form.Label3, h.form.Label4,
                                   h.form.Label5, h.form.Label6, h.form.Label7, h.form.Label8};
    const QRect client = h.form.centralWidget()->rect();
    for (QLabel* label : labels) {
      const QString name = label->objectName() + " \"" + label->text() + "\"";
      QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(name));
      QVERIFY2(label->height() >= label->sizeHint().height(), qPrintable(name));
      QVERIFY2(client.contains(label->geometry()), qPrintable(name));
      for (QLabel* other : labels)
        QVERIFY2(other == label || !other->geometry().intersects(label->geometry()),
                 qPrintable(name + " covers " + other->objectName()));
    }
  }

  // A start without the experiment, from another directory, leaves it current: the labels go
  // on naming the experiment and the directory that the next start with it uses.
  void labelsShowWhatTheNextStartUses() {
    Harness h({"/data/ABC.EXP"});
    h.answers = {"/raw/dummy", "/data/dummy"};
    h.trigger("Tanquil1");
    QCOMPARE(h.starts[0].params, QStringList({"tanquil", "noname", "/raw/"}));
    QCOMPARE(h.form.Label7->text(), QString("ABC.EXP"));
    QCOMPARE(h.form.Label8->text(), QString("/data/"));
    h.trigger("Cadreno1");
    QCOMPARE(h.starts[1].params, QStringList({"cadreno", "ABC.EXP", "/data/"}));
    QCOMPARE(h.starts[1].dir, QString("/data/"));
    QCOMPARE(h.form.Label7->text(), QString("ABC.EXP"));
    QCOMPARE(h.form.Label8->text(), QString("/data/"));
    h.trigger("Worthel1");
    QCOMPARE(h.starts[2].params, QStringList({"worthel", "noname", "/data/"}));
    QCOMPARE(h.form.Label7->text(), QString("ABC.EXP"));
  }

  // The shipped batch file's message, shown in the window; a start that works shows nothing.
  void failedStartIsToldInTheWindow_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("terminal");  // a stand-in terminal program on the PATH
    QTest::addColumn<QString>("message");
    QTest::newRow("program of another suite")
        << "Cadreno1" << true << "cadreno is not part of this system";
    QTest::newRow("tanquil, no terminal")
        << "Tanquil1" << false
        << "No terminal window program (x-terminal-emulator or xterm) is installed";
    QTest::newRow("tanquil started") << "Tanquil1" << true << "";
  }

  void failedStartIsToldInTheWindow() {
    QFETCH(QString, item);
    QFETCH(bool, terminal);
    QFETCH(QString, message);
    QTemporaryDir tmp;
    QDir root(tmp.path());
    QVERIFY(makeKit(root, "data"));
    const QString log = root.filePath("terminal.log");
    // It talks on its standard error and ends well: nothing for the user.
    if (terminal)
      QVERIFY(writeScript(root.filePath("fakebin/xterm"),
                          "#!/bin/sh\necho warning >&2\necho started > '" + log.toUtf8() + "'\n"));
    // Put back however the test ends: a failed check returns at once.
    struct Restore {
      QByteArray path = qgetenv("PATH");
      QString dir = QDir::currentPath();
      ~Restore() {
        qputenv("PATH", path);
        QDir::setCurrent(dir);
      }
    } restore;
    qputenv("PATH", root.filePath("fakebin").toLocal8Bit());
    QVERIFY(QDir::setCurrent(root.filePath("kit")));
    {
      TVORNmn form({root.filePath("data/ABC.EXP")});
      form.runDialog = [&](TOpenDialog& dialog) {
        dialog.FileName = root.filePath("data/dummy");
        return true;
      };
      form.show();
      form.findChild<QAction*>(item)->trigger();
      if (message.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 10000);
        QTest::qWait(300);
        QVERIFY(!form.findChild<QMessageBox*>());
      } else {
        QTRY_VERIFY_WITH_TIMEOUT(form.findChild<QMessageBox*>(), 10000);
        QMessageBox* box = form.findChild<QMessageBox*>();
        QCOMPARE(box->text(), message);
        QCOMPARE(box->windowTitle(), QString("PC-VORN"));
        QVERIFY(box->isVisible());
      }
    }
  }

  void exitClosesTheWindow() {
    Harness h;
    h.form.show();
    QVERIFY(h.form.isVisible());
    h.trigger("Exit1");
    QVERIFY(!h.form.isVisible());
    QVERIFY(h.starts.isEmpty());
  }

  void pathPieces_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("blanked");  // extension replaced by one blank
    QTest::newRow("full") << "/data/ABC.EXP" << "/data/" << "ABC.EXP" << ".EXP" << "/data/ABC ";
    QTest::newRow("no extension") << "/raw/dummy" << "/raw/" << "dummy" << "" << "/raw/dummy ";
    QTest::newRow("dot in directory") << "/d.x/ABC" << "/d.x/" << "ABC" << "" << "/d.x/ABC ";
    QTest::newRow("two dots") << "/r/a.b.c" << "/r/" << "a.b.c" << ".c" << "/r/a.b ";
    QTest::newRow("no directory") << "ABC.EXP" << "" << "ABC.EXP" << ".EXP" << "ABC ";
    QTest::newRow("directory only") << "/data/" << "/data/" << "" << "" << "/data/ ";
  }

  void pathPieces() {
    QFETCH(QString, path);
    QFETCH(QString, dir);
    QFETCH(QString, name);
    QFETCH(QString, ext);
    QFETCH(QString, blanked);
    QCOMPARE(dirPart(path), dir);
    QCOMPARE(namePart(path), name);
    QCOMPARE(extPart(path), ext);
    QCOMPARE(changeExt(path, " "), blanked);
  }

  // The Qt dialog gets the experiment dialog's settings: both cases of the extension shown.
  void fileDialogShowsTheSettings() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    Harness h;
    QCOMPARE(nameFilters(h.form.OpenExpDlg.Filter), QStringList({"Experiment file (*.exp *.EXP)"}));
    TOpenDialog settings = h.form.OpenExpDlg;
    settings.FileName = tmp.path() + "/ABC ";
    settings.FileEditStyle = fsComboBox;
    settings.HistoryList = {tmp.path() + "/ABC.EXP", "/elsewhere/X.EXP", tmp.path() + "/Y.EXP"};
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    configureFileDialog(dialog, settings);
    QCOMPARE(dialog.windowTitle(), QString("Select Experiment Name"));
    QCOMPARE(dialog.nameFilters(), QStringList({"Experiment file (*.exp *.EXP)"}));
    QCOMPARE(dialog.defaultSuffix(), QString("exp"));
    QCOMPARE(dialog.directory().absolutePath(), QDir(tmp.path()).absolutePath());
    QCOMPARE(dialog.fileMode(), QFileDialog::AnyFile);
    // The directories of earlier choices, once each.
    const QStringList history = dialog.history();
    QCOMPARE(history.count(tmp.path() + "/"), 1);
    QVERIFY(history.contains("/elsewhere/"));
  }

  // The Qt dialog itself, answered by a timer: OK hands back the proposed name in its
  // directory, Cancel leaves the settings alone.
  void realDialogHandsBackTheChosenName() {
    QTemporaryDir tmp;
    TOpenDialog settings;
    settings.Title = "Select Directory Name";
    settings.Options = ofPathMustExist;
    settings.FileName = tmp.path() + "/dummy";
    const auto answer = [](bool ok) {
      QTimer::singleShot(0, [ok] {
        QDialog* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        ok ? dialog->accept() : dialog->reject();
      });
    };
    answer(false);
    QVERIFY(!executeOpenDialog(settings, nullptr));
    QCOMPARE(settings.FileName, tmp.path() + "/dummy");
    settings.FileName = tmp.path() + "/other";
    answer(true);
    QVERIFY(executeOpenDialog(settings, nullptr));
    QCOMPARE(settings.FileName, tmp.path() + "/other");
  }

  void acceptedNameIsChecked_data() {
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("name");  // below the temporary directory
    QTest::addColumn<int>("choice");
    const int experiment = ofHideReadOnly | ofPathMustExist | ofCreatePrompt;
    QTest::newRow("existing file") << experiment << "ABC.EXP" << int(Choice::Accept);
    QTest::newRow("new file") << experiment << "NEW.EXP" << int(Choice::AskCreate);
    QTest::newRow("missing directory") << experiment << "no/NEW.EXP" << int(Choice::PathMissing);
    QTest::newRow("any name in a directory") << int(ofPathMustExist) << "dummy"
                                             << int(Choice::Accept);
    QTest::newRow("directory missing") << int(ofPathMustExist) << "no/dummy"
                                       << int(Choice::PathMissing);
  }

  void acceptedNameIsChecked() {
    QFETCH(int, options);
    QFETCH(QString, name);
    QFETCH(int, choice);
    QTemporaryDir tmp;
    QVERIFY(writeScript(tmp.filePath("ABC.EXP"), ""));
    TOpenDialog settings;
    settings.Options = options;
    QCOMPARE(int(checkChoice(settings, tmp.filePath(name))), choice);
  }

  void batchFileIsFoundLikeAShellWould_data() {
    QTest::addColumn<QStringList>("holders");  // directories holding a file pc-vorn.bat
    QTest::addColumn<QString>("found");
    QTest::newRow("current directory first") << QStringList{"cwd", "exe", "p2"} << "cwd";
    QTest::newRow("then beside the program") << QStringList{"exe", "p1"} << "exe";
    QTest::newRow("then the path in order") << QStringList{"p1", "p2"} << "p1";
    QTest::newRow("later path entry") << QStringList{"p2"} << "p2";
    QTest::newRow("nowhere") << QStringList{} << "";
  }

  void batchFileIsFoundLikeAShellWould() {
    QFETCH(QStringList, holders);
    QFETCH(QString, found);
    QTemporaryDir tmp;
    QDir root(tmp.path());
    for (const char* dir : {"cwd", "exe", "p1", "p2"}) QVERIFY(root.mkdir(dir));
    // A directory of that name is not the batch file.
    if (!holders.contains("cwd")) QVERIFY(root.mkdir("cwd/pc-vorn.bat"));
    for (const QString& dir : holders)
      QVERIFY(writeScript(root.filePath(dir + "/pc-vorn.bat"), "exit 0\n"));
    const QString path = root.filePath("p1") + ":" + root.filePath("p2");
    const QString result =
        findBatchFile("pc-vorn.bat", root.filePath("cwd"), root.filePath("exe"), path);
    QCOMPARE(result, found.isEmpty() ? QString() : root.filePath(found + "/pc-vorn.bat"));
  }

  // The real start: a batch file in the current directory that logs what it was given.
  void batchFileGetsThreeArgumentsInTheExperimentDirectory() {
    QTemporaryDir tmp;
    QDir root(tmp.path());
    QVERIFY(root.mkpath("launch") && root.mkpath("my data"));
    const QString log = root.filePath("log");
    QVERIFY(writeScript(root.filePath("launch/pc-vorn.bat"),
                        "for a in \"$@\"; do echo \"[$a]\"; done > '" + log.toUtf8() +
                            ".part'\necho \"cwd=$(pwd)\" >> '" + log.toUtf8() + ".part'\nmv '" +
                            log.toUtf8() + ".part' '" + log.toUtf8() + "'\n"));
    const QString experiment = root.filePath("my data/ABC.EXP");
    const QString dir = root.filePath("my data") + "/";
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(root.filePath("launch")));
    {
      TVORNmn form({experiment});
      form.Cadreno1->trigger();
    }
    QDir::setCurrent(before);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 10000);
    QCOMPARE(QString::fromUtf8(readAll(log)),
             "[cadreno]\n[ABC.EXP]\n[" + dir + "]\ncwd=" + root.filePath("my data") + "\n");
  }

  // The shipped batch file, with stand-ins for TANQUIL and the terminal programs.
  void shippedBatchFile_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("terminals");  // installed
    QTest::addColumn<QString>("used");           // empty: nothing started
    QTest::addColumn<QString>("message");
    QTest::newRow("tanquil, both terminals")
        << "tanquil" << QStringList{"xterm", "x-terminal-emulator"} << "x-terminal-emulator" << "";
    QTest::newRow("tanquil, xterm only") << "tanquil" << QStringList{"xterm"} << "xterm" << "";
    QTest::newRow("tanquil, no terminal")
        << "tanquil" << QStringList{} << ""
        << " No terminal window program (x-terminal-emulator or xterm) is installed\n";
    QTest::newRow("program of another suite")
        << "cadreno" << QStringList{"xterm"} << "" << " cadreno is not part of this system\n";
  }

  void shippedBatchFile() {
    QFETCH(QString, program);
    QFETCH(QStringList, terminals);
    QFETCH(QString, used);
    QFETCH(QString, message);
    QTemporaryDir tmp;
    QDir root(tmp.path());
    QVERIFY(makeKit(root, "raw data"));
    for (const QString& terminal : terminals)
      QVERIFY(writeScript(root.filePath("fakebin/" + terminal),
                          "#!/bin/sh\n{ echo \"${0##*/}\"; for a in \"$@\"; do echo \"$a\"; done; "
                          "pwd; } > \"$TERMINAL_LOG\"\n"));
    const QString log = root.filePath("terminal.log");
    // As the launcher names it, and by hand from another directory: "beside" is never the
    // data directory the program runs in.
    for (const QString& batch : {root.filePath("kit/pc-vorn.bat"), QString("kit/pc-vorn.bat")}) {
      QFile::remove(log);
      QProcess run;
      QProcessEnvironment env;
      env.insert("PATH", root.filePath("fakebin"));
      env.insert("TERMINAL_LOG", log);
      run.setProcessEnvironment(env);
      run.setWorkingDirectory(root.path());
      run.start("/bin/sh", {batch, program, "noname", root.filePath("raw data") + "/"});
      QVERIFY(run.waitForFinished(10000));
      QCOMPARE(QString::fromUtf8(run.readAllStandardError()), message);
      QCOMPARE(run.exitCode(), used.isEmpty() ? 1 : 0);
      // The window's command runs the program (its arguments last) in the data directory.
      const QString logged = QString::fromUtf8(readAll(log));
      if (used.isEmpty()) {
        QCOMPARE(logged, QString());
      } else {
        QVERIFY2(logged.startsWith(used + "\n-e\n"), qPrintable(logged));
        QVERIFY2(logged.endsWith("\n" + root.filePath("kit/tanquil") + "\n" + root.filePath("raw data") + "\n"),
                 qPrintable(logged));
      }
    }
  }

  // A terminal stand-in that runs its -e command where the test can type and read: a program
  // that fails leaves its window open, after a line saying so, until Enter; one that ends well
  // closes it at once.
  void failedProgramKeepsItsWindowUntilEnter_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("failed") << 1;
    QTest::newRow("ended well") << 0;
  }

  void failedProgramKeepsItsWindowUntilEnter() {
    QFETCH(int, status);
    QTemporaryDir tmp;
    QDir root(tmp.path());
    QVERIFY(makeKit(root, "data"));
    QVERIFY(writeScript(root.filePath("kit/tanquil"),
                        "#!/bin/sh\necho ' Its last line'\nexit " + QByteArray::number(status) + "\n"));
    QVERIFY(writeScript(root.filePath("fakebin/xterm"), "#!/bin/sh\n[ \"$1\" = -e ] && shift\nexec \"$@\"\n"));
    QProcess run;
    QProcessEnvironment env;
    env.insert("PATH", root.filePath("fakebin") + ":/usr/bin:/bin");
    run.setProcessEnvironment(env);
    run.start("/bin/sh", {root.filePath("kit/pc-vorn.bat"), "tanquil", "noname", root.filePath("data") + "/"});
    QVERIFY(run.waitForStarted(10000));
    const QByteArray said = " Its last line\n";
    if (status == 0) {
      QVERIFY(run.waitForFinished(10000));
      QCOMPARE(run.readAllStandardOutput(), said);
      QCOMPARE(run.exitCode(), 0);
      return;
    }
    const QByteArray waiting = said + "\n TANQUIL ended with status 1: press Enter to close this window\n";
    QByteArray out;
    QTRY_COMPARE_WITH_TIMEOUT(out += run.readAllStandardOutput(), waiting, 10000);
    QVERIFY(!run.waitForFinished(500));
    run.write("\n");
    QVERIFY(run.waitForFinished(10000));
    QCOMPARE(run.exitCode(), 1);
  }
};

QTEST_MAIN(LauncherTest)
#include "launcher_test.moc"
