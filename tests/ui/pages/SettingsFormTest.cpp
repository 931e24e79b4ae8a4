// The taring parameters dialog against a real settings file.

#include "TIniFile.h"
#include "TSettingsForm.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs `drive` inside the dialog's own loop, once it shows.
void WhenDialogShows(std::function<void(TSettingsForm&)> drive) {
  // The zero-delay timer runs once the event loop turns, which here is the dialog's own modal loop
  // inside Edit. So drive gets a form already on screen. Only the first visible form is driven. If
  // none is found a failure is recorded, and the dialog is left open.
  QTimer::singleShot(0, [drive] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* form = qobject_cast<TSettingsForm*>(widget); form && form->isVisible()) return drive(*form);
    ADD_FAILURE() << "the dialog did not show";
  });
}

// Clears first, then types key by key, so the box's input filtering sees each key.
void Retype(QLineEdit* edit, const QString& keys) {
  edit->clear();
  QTest::keyClicks(edit, keys);
}

// window is the dialog's parent, and its position sets where the dialog appears.
struct SettingsForm : ::testing::Test {
  QTemporaryDir folder;
  QString path = folder.filePath("PEMURida.ini");
  QWidget window;
};

TEST_F(SettingsForm, ok_storesTheTypedTextsKeepsOtherKeysAndGivesTheValuesInUse) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // VolumeTank and the Other section are not on the dialog, and the save must keep them.
  file.write("[TARE]\nPulseInLitr=150.5\nDiviation=3\nTimeout=45\nVolumeTank=500\n[Other]\nKey=kept\n");
  file.close();
  // Moves the parent so the dialog's position can be checked relative to it: (200,150) gives
  // (235,250).
  window.move(200, 150);
  QStringList shown;
  QPoint at;
  WhenDialogShows([&](TSettingsForm& form) {
    shown = {form.edPulseInLitr->text(), form.edDiviation->text(), form.edTimeout->text()};
    at = form.pos();
    // Only digits (and the point for the pulses) get in, up to each box's length.
    Retype(form.edPulseInLitr, "12.5x");
    Retype(form.edDiviation, "7-");
    // The timeout box takes 3 characters, so "1234" ends as 123. "12.5x" loses the letter and "7-"
    // the dash.
    Retype(form.edTimeout, "1234");
    QTest::mouseClick(form.btOk, Qt::LeftButton);
  });
  // Edit blocks until the dialog closes and gives values only on OK.
  const std::optional<TTareDialogValues> values = TSettingsForm::Edit(&window, path);
  // Shown values come from the file; the pulses are shown with two decimals.
  EXPECT_EQ(shown, QStringList({"150.50", "3", "45"}));
  EXPECT_EQ(at, QPoint(235, 250));
  ASSERT_TRUE(values);
  EXPECT_DOUBLE_EQ(values->PulseInLitr, 12.5);
  EXPECT_EQ(values->Diviation, 7);
  EXPECT_EQ(values->Timeout, 123);
  TIniFile stored;
  ASSERT_TRUE(stored.Load(path));
  // The typed text is stored as typed, without the two-decimal form the dialog shows.
  EXPECT_EQ(stored.Value("TARE", "PulseInLitr"), "12.5");
  EXPECT_EQ(stored.Value("TARE", "Diviation"), "7");
  EXPECT_EQ(stored.Value("TARE", "Timeout"), "123");
  EXPECT_EQ(stored.Value("TARE", "VolumeTank"), "500");
  EXPECT_EQ(stored.Value("Other", "Key"), "kept");
}

// With no file the defaults are shown. Cancel returns no values and creates no file, even after a
// box was retyped.
TEST_F(SettingsForm, cancel_showsTheDefaultsAndWritesNothing) {
  QStringList shown;
  WhenDialogShows([&](TSettingsForm& form) {
    shown = {form.edPulseInLitr->text(), form.edDiviation->text(), form.edTimeout->text()};
    Retype(form.edTimeout, "5");
    QTest::mouseClick(form.btCancel, Qt::LeftButton);
  });
  EXPECT_FALSE(TSettingsForm::Edit(&window, path));
  EXPECT_EQ(shown, QStringList({"200.00", "2", "30"}));
  EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SettingsForm, okWithAnUnwritableFile_saysWhyAndGivesNothing) {
  const QString blocked = folder.filePath("missing/PEMURida.ini");
  // The temporary QFile is closed when the statement ends, leaving a plain file that blocks the
  // folder path.
  QFile(folder.filePath("missing")).open(QIODevice::WriteOnly);  // a file where the folder would be
  bool boxShown = false;
  // The box follows the dialog's loop: watch for it until it shows.
  QTimer watch;
  // Polls the top-level widgets until a message box is visible, then closes it so the dialog's
  // loop can go on.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isVisible() && widget->inherits("QMessageBox")) {
        boxShown = true;
        watch.stop();
        widget->close();
      }
  });
  WhenDialogShows([&](TSettingsForm& form) {
    // The timer starts only once the dialog is up. It fires inside whichever loop is running after
    // the OK click, including the message box's own.
    watch.start(10);
    QTest::mouseClick(form.btOk, Qt::LeftButton);
  });
  // A failed write gives no values, and the message box has already been shown and closed.
  EXPECT_FALSE(TSettingsForm::Edit(&window, blocked));
  EXPECT_TRUE(boxShown);
}

}  // namespace
