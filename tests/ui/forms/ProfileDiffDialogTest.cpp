// "Загрузить профиль...": the difference from the sensor's read settings shows before the configuration page is
// filled, and the page is filled only when the user goes on. A real page and profile files in a temporary folder.

#include "NamedControls.h"
#include "TProfileDiffDialog.h"
#include "WidgetDriving.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// What the dialog showed before the test answered it.
struct TShownDiff {
  // Set only by the timer callback, and only when it finds a visible dialog; when it stays false,
  // the load ran to its end without showing one.
  bool Shown = false;
  QString Message;
  bool TableShown = false;
  // The rows keep the table's order. Each row is its three cells joined by '|', as in "Время
  // усреднения|10|15".
  QStringList Rows;  // "field|sensor|profile"
};

class ProfileDiffDialogTest : public ::testing::Test {
 protected:
  // The page starts with averaging time "10" and address "3", so each test can tell whether a load
  // overwrote the page.
  void SetUp() override {
    ASSERT_TRUE(work_.isValid());
    Controls(page_).edTimeAveraging->setText("10");
    Controls(page_).edNetAddr->setText("3");
  }

  QString WriteProfile(const QByteArray& settings) {
    // Every call writes the same file name, and Truncate replaces what an earlier call wrote.
    const QString path = work_.filePath("PEMU-1234567.ini");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The settings text goes after a fixed [Common] header that gives the format version.
    file.write("[Common]\nVersionFormat=1.0.0\n[Settings]\n" + settings);
    return path;
  }

  // Runs the load, answering the dialog with the button named `button` once it shows.
  TShownDiff Load(const QString& path, const QJsonObject& sensorSettings, const char* button) {
    TShownDiff shown;
    // The zero-delay callback needs the event loop to turn. The test counts on that happening
    // while LoadProfileAfterDiff waits on its dialog, which the callback then reads and answers.
    QTimer::singleShot(0, &page_, [&] {
      const QList<TProfileDiffDialog*> dialogs = VisibleTopLevels<TProfileDiffDialog>();
      // With no dialog up, the callback leaves `shown` at its defaults, and the caller's ASSERT on
      // Shown fails.
      if (dialogs.isEmpty()) return;
      TProfileDiffDialog& dialog = *dialogs.first();
      shown.Shown = true;
      shown.Message = NamedControl<QLabel>(dialog, "lbProfileDiff")->text();
      auto* table = NamedControl<QTableWidget>(dialog, "sgProfileDiff");
      // The table is hidden when the dialog shows only a message, as with nothing read or nothing
      // differing.
      shown.TableShown = table->isVisible();
      for (int row = 0; row < table->rowCount(); ++row)
        shown.Rows.append(
            QStringList{table->item(row, 0)->text(), table->item(row, 1)->text(), table->item(row, 2)->text()}.join(
                '|'));
      // Clicking the named button ends the dialog, so LoadProfileAfterDiff can go on and return.
      NamedControl<QPushButton>(dialog, button)->click();
    });
    QString error;
    // The error text is streamed only when the load reports failure.
    EXPECT_TRUE(LoadProfileAfterDiff(page_, path, sensorSettings, &page_, &error)) << error.toStdString();
    return shown;
  }

  QTemporaryDir work_;
  TRidaPage page_;
};

}  // namespace

TEST_F(ProfileDiffDialogTest, DifferenceShowsFirstAndOnlyGoingOnFillsThePage) {
  const QString path = WriteProfile("AveragingTime=15\nAddress=3\nFullTank=abc\n");
  // The profile says AveragingTime and the sensor says AverageTime, and the test expects them
  // compared as one field. The address matches. The non-numeric FullTank text gives no row, yet it
  // still reaches the page once the user goes on.
  const QJsonObject sensor{{"AverageTime", 10}, {"Address", 3}, {"FullTank", 4095}};

  // Cancel comes first. The same file is then loaded again with "btFillPage" to show that only
  // going on fills the page.
  const TShownDiff cancelled = Load(path, sensor, "btCancelFill");
  ASSERT_TRUE(cancelled.Shown);
  EXPECT_TRUE(cancelled.TableShown);
  EXPECT_EQ(cancelled.Rows, QStringList{"Время усреднения|10|15"});
  EXPECT_EQ(Controls(page_).edTimeAveraging->text(), "10") << "a cancel leaves the page as it was";

  ASSERT_TRUE(Load(path, sensor, "btFillPage").Shown);
  EXPECT_EQ(Controls(page_).edTimeAveraging->text(), "15");
  EXPECT_EQ(Controls(page_).edFullTank->text(), "abc") << "the page takes the texts; its checks come with the write";
}

TEST_F(ProfileDiffDialogTest, NothingReadOrNothingDiffering_saysSoAndStillFills) {
  // Only the averaging time is in the profile. An empty sensor object stands for settings not yet
  // read.
  const QString path = WriteProfile("AveragingTime=15\n");
  const struct {
    const char* Name;
    QJsonObject Sensor;
    const char* Message;
  } cases[] = {
      {"nothing read", {}, "Настройки датчика ещё не считаны: сравнить профиль не с чем."},
      {"same values", {{"AverageTime", 15}}, "Профиль не отличается от считанных настроек датчика."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The page is set back to "10" for each case, because the case before filled it with "15".
    Controls(page_).edTimeAveraging->setText("10");
    const TShownDiff shown = Load(path, c.Sensor, "btFillPage");
    ASSERT_TRUE(shown.Shown);
    EXPECT_EQ(shown.Message, c.Message);
    EXPECT_FALSE(shown.TableShown);
    EXPECT_EQ(Controls(page_).edTimeAveraging->text(), "15");
  }
}

TEST_F(ProfileDiffDialogTest, UnreadableProfile_failsWithTheReasonAndShowsNothing) {
  QString error;
  // "none.ini" was never written, so reading it fails before any comparison.
  EXPECT_FALSE(LoadProfileAfterDiff(page_, work_.filePath("none.ini"), {}, &page_, &error));
  EXPECT_FALSE(error.isEmpty());
  // A failed read must leave no dialog on screen.
  EXPECT_TRUE(VisibleTopLevels<TProfileDiffDialog>().isEmpty());
  EXPECT_EQ(Controls(page_).edTimeAveraging->text(), "10");
}
