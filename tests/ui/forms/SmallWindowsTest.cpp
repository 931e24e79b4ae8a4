/*
 * Checks three small windows: the about box, the status form and the request overlay. The about
 * box shows the version it was given and sits at a fixed offset from the main window. The status
 * form shows, updates and hides its action text, centred over the main window. The request form's
 * ShowOver blocks until Finish is called, whether Finish comes before the show, during it, or from
 * a worker thread's finished signal. A watchdog rejects the form after 10 s, so a hang fails
 * instead of stalling the run.
 */
#include "TAboutForm.h"
#include "TCircularProgress.h"
#include "TRequestForm.h"
#include "TStatusForm.h"
#include "WidgetDriving.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Looks the label up by object name and expects it to exist.
QString LabelText(const QWidget& window, const char* name) {
  return window.findChild<QLabel*>(QString::fromLatin1(name))->text();
}

TEST(AboutFormTest, ShowsTheSetVersion_staysOneWindow_okHides) {
  QWidget mainWindow;
  mainWindow.setGeometry(120, 90, 510, 503);
  mainWindow.show();
  TAboutForm about(&mainWindow);

  about.ShowFrom(&mainWindow);
  // Before SetProgramVersion is called, the label shows the zero version "Версия 0.0.0".
  EXPECT_EQ(LabelText(about, "Label3"), QStringLiteral("Версия 0.0.0"));
  about.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
  EXPECT_FALSE(about.isVisible());

  // Major, minor and build go into Label3 as "Версия 1.5.3", and the date string goes into Label5
  // after "Дата сборки: ".
  about.SetProgramVersion(1, 5, 3, QStringLiteral("14.12.2026"));
  about.ShowFrom(&mainWindow);
  // A second ShowOver/ShowFrom while the box is already shown must not open another window.
  about.ShowFrom(&mainWindow);
  EXPECT_EQ(VisibleTopLevels<TAboutForm>().size(), 1);
  EXPECT_EQ(LabelText(about, "Label3"), QStringLiteral("Версия 1.5.3"));
  EXPECT_EQ(LabelText(about, "Label5"), QStringLiteral("Дата сборки: 14.12.2026"));
  // No address of anybody else's on the box.
  for (const QLabel* label : about.findChildren<QLabel*>()) {
    EXPECT_FALSE(label->text().contains(u'@')) << label->text().toStdString();
    EXPECT_FALSE(label->text().contains(QStringLiteral("www."))) << label->text().toStdString();
  }
  // The box's top-left sits 50 px right and 150 px down from the main window's frame corner.
  EXPECT_EQ(about.pos(), mainWindow.frameGeometry().topLeft() + QPoint(50, 150));
}

TEST(StatusFormTest, ShowUpdateHide_overTheMainWindow) {
  QWidget mainWindow;
  mainWindow.setGeometry(100, 100, 510, 503);
  mainWindow.show();
  TStatusForm status;

  status.ShowAction(QStringLiteral("Поиск"), &mainWindow);
  EXPECT_TRUE(status.isVisible());
  EXPECT_EQ(status.size(), QSize(315, 109));
  EXPECT_EQ(LabelText(status, "lbAction"), QStringLiteral("Поиск"));
  // A tolerance of 2 px Manhattan distance allows for rounding when the centre of an odd size
  // falls between pixels.
  EXPECT_LE((status.frameGeometry().center() - mainWindow.frameGeometry().center()).manhattanLength(), 2);
  const auto* bar = status.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
  // Equal limits give the bar no fraction to show, as with Qt's busy indicator when both limits
  // are 0.
  EXPECT_EQ(bar->minimum(), bar->maximum());

  status.UpdateAction(QStringLiteral("Чтение журнала событий датчика"));
  const auto* action = status.findChild<QLabel*>(QStringLiteral("lbAction"));
  EXPECT_EQ(action->text(), QStringLiteral("Чтение журнала событий датчика"));
  // A long text shrinks rather than being cut off at the window's edges.
  EXPECT_LE(QFontMetrics(action->font()).horizontalAdvance(action->text()), status.width());

  status.HideAction();
  EXPECT_FALSE(status.isVisible());
}

// Ends a ShowOver that never returns, so a hang fails the test instead of stalling the suite.
class RequestFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    watchdog.setSingleShot(true);
    // On timeout the watchdog marks the test as timed out and rejects the form, which lets a
    // blocked ShowOver return.
    QObject::connect(&watchdog, &QTimer::timeout, [this] {
      timedOut = true;
      form.done(QDialog::Rejected);
    });
    watchdog.start(10000);
  }

  TRequestForm form;
  QTimer watchdog;
  bool timedOut = false;
};

TEST_F(RequestFormTest, FinishRightAfterShow_returns_escDoesNot) {
  bool keptOpenByEsc = false;
  int positionAtShow = -1;
  auto* indicator = form.findChild<TCircularProgress*>(QStringLiteral("AdvCircularProgress1"));
  // The indicator is set to 7 before the show, so a lower position at show time means the show
  // moved it back.
  indicator->SetPosition(7);
  // This runs inside ShowOver's wait. Escape must leave the form open; only Finish ends the wait.
  QTimer::singleShot(0, &form, [&] {
    positionAtShow = indicator->Position();
    QTest::keyClick(&form, Qt::Key_Escape);
    keptOpenByEsc = form.isVisible();
    form.Finish();
  });
  form.ShowOver(nullptr);
  EXPECT_FALSE(timedOut);
  EXPECT_TRUE(keptOpenByEsc);
  EXPECT_LT(positionAtShow, 7);
  EXPECT_FALSE(form.isVisible());
}

TEST_F(RequestFormTest, RequestEndedBeforeShow_returnsAtOnce_andTheNextShowWaitsAgain) {
  // Finish comes before any show, so ShowOver returns at once without staying visible. The second
  // ShowOver must wait again, which means the finish does not carry over.
  form.Finish();
  form.ShowOver(nullptr);
  EXPECT_FALSE(timedOut);
  EXPECT_FALSE(form.isVisible());

  bool shownAgain = false;
  QTimer::singleShot(0, &form, [&] {
    shownAgain = form.isVisible();
    form.Finish();
  });
  form.ShowOver(nullptr);
  EXPECT_TRUE(shownAgain);
  EXPECT_FALSE(timedOut);
}

TEST_F(RequestFormTest, WorkerThreadThatEnds_closesTheOverlayOverItsWindow) {
  QWidget remoteWindow;
  remoteWindow.setGeometry(200, 150, 600, 400);
  remoteWindow.show();
  // The empty thread ends almost at once. Its finished signal comes from another thread, so Qt
  // queues it to the form's thread, and it is delivered during ShowOver's wait or before it
  // starts.
  QThread* request = QThread::create([] {});
  QObject::connect(request, &QThread::finished, &form, &TRequestForm::Finish);
  request->start();
  form.ShowOver(&remoteWindow);
  // Waits for the thread to end before deleting its QThread object.
  request->wait();
  delete request;
  EXPECT_FALSE(timedOut);
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
