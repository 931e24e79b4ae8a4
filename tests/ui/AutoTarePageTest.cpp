// The automatic-taring page through the window, against a simulated sensor with its pump on a real pty.

#include "TAutoTarePage.h"
#include "TFormFixture.h"
#include "TIniFile.h"
#include "TPasswordForm.h"
#include "TTarePage.h"
#include "TareFile.h"
#include "WidgetDriving.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>

#include <filesystem>

namespace {

constexpr std::uint8_t Address = 7;
constexpr std::uint32_t Speed = 19200;

QString Cell(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text() : QString();
}

class AutoTarePageTest : public TFormFixture {
 protected:
  // A connected window over a sensor whose pump runs `timeScale` times faster than real time, with the taring
  // dialog's values stored in the settings file.
  bool ShowTaringSensor(double pumpLitresPerMinute, double timeScale) {
    TSimSensorConfig config = Sensor(Address, Speed);
    config.AutoTare.PumpLitresPerMinute = pumpLitresPerMinute;
    config.AutoTare.TimeScale = timeScale;
    bus_ = &StartBus({config});
    if (!ShowConnected(*bus_, Address, Speed)) return false;
    page_ = Ui().TabAutoTare;
    return UpdateIniFile(IniPath(), [](TIniFile& file) {
      file.SetValue("TARE", "PulseInLitr", "100");
      file.SetValue("TARE", "Timeout", "1");
      file.SetValue("TARE", "Diviation", "2");
    });
  }

  // "Тарировать" with the three boxes as given; a password prompt that comes is answered with the sensor's password.
  void ClickTare(const QString& tank, const QString& points, const QString& barrel) {
    Controls(*page_).edVolumeTank->setText(tank);
    Controls(*page_).edColPoint->setText(points);
    Controls(*page_).edVolumeBarrel->setText(barrel);
    if (!form_->CurrentDut()->PasswordAccepted()) {
      QTimer::singleShot(0, [this] {
        auto* prompt = form_->findChild<TPasswordForm*>();
        if (!prompt || !prompt->isVisible()) return;
        auto* edit = prompt->findChild<QLineEdit*>(QStringLiteral("edCurrentPass"));
        TypeText(edit, QStringLiteral("rudobexa"));
        QTest::keyClick(edit, Qt::Key_Return);
      });
    }
    QTest::mouseClick(Controls(*page_).btTare, Qt::LeftButton);
  }

  std::uint32_t SensorStatus() const { return bus_->Sensor(Address).Values().Status; }

  TSimBus* bus_ = nullptr;
  TAutoTarePage* page_ = nullptr;
};

TEST_F(AutoTarePageTest, startRunToTheEnd_pointsSaveAndMoveToTheTarePage) {
  ASSERT_TRUE(ShowTaringSensor(60, 5));
  ASSERT_TRUE(WaitUntil([&] { return Controls(*page_).btTare->isEnabled(); }));
  ClickTare("10", "4", "");
  // Tank 0..10 l maps onto level 0..4095 and output 500..2000 Hz: five points, then the empty row.
  QTableWidget* grid = Controls(*page_).sgAutoTareTable;
  ASSERT_TRUE(WaitUntil([&] { return grid->rowCount() == 9 && Cell(grid, 7, 0) == "5"; }, 30000));
  const QString expected[][4] = {
      {"1", "0.00", "0", "500"},     {"2", "2.50", "1024", "875"},   {"3", "5.00", "2048", "1250"},
      {"4", "7.50", "3071", "1625"}, {"5", "10.00", "4095", "2000"},
  };
  for (int point = 0; point < 5; ++point)
    for (int column = 0; column < 4; ++column)
      EXPECT_EQ(Cell(grid, 3 + point, column), expected[point][column]) << point << "," << column;
  EXPECT_EQ(Cell(grid, 8, 1), QString()) << "the points end with an empty row";

  QTest::mouseClick(Controls(*page_).btSaveTare, Qt::LeftButton);
  EXPECT_EQ(Ui().StatusPanels[2]->text(), "Тарировка сохранена в файл");
  const QStringList saved = QDir(QDir::current().filePath("Tare")).entryList(QDir::Files);
  ASSERT_EQ(saved.size(), 1);
  EXPECT_TRUE(saved[0].startsWith(QStringLiteral("PEMU-%1(7)_").arg(bus_->Sensor(Address).SerialNumber())));
  const TTareFileLoad load = LoadTareFile(QDir::current().filePath("Tare/" + saved[0]).toStdString());
  ASSERT_EQ(load.Result, TareFileOk);
  EXPECT_EQ(load.Points.size(), 5u);

  QTest::mouseClick(Controls(*page_).btMoveTableToTareTable, Qt::LeftButton);
  EXPECT_EQ(Ui().PageControl->currentWidget(), Ui().TabTare);
  QTableWidget* tare = Controls(*Ui().TabTare).sgTareTable;
  for (int point = 0; point < 5; ++point) {
    EXPECT_EQ(Cell(tare, 1 + point, 1), expected[point][1]) << point;
    EXPECT_EQ(Cell(tare, 1 + point, 2), expected[point][2]) << point;
  }
}

TEST_F(AutoTarePageTest, startChecks_firstFailureHintedAndNothingSent_thenStartPauseAndStop) {
  ASSERT_TRUE(ShowTaringSensor(20, 1));  // the run outlasts the test
  ASSERT_TRUE(WaitUntil([&] { return Controls(*page_).btTare->isEnabled(); }));
  // A row of an earlier run, every hundredth kept: the grid is emptied only when a start is posted.
  page_->AddAutoTarePoint(1, 987.654, 2, 3);
  ASSERT_EQ(Cell(Controls(*page_).sgAutoTareTable, 3, 1), "987.65");
  // Three significant digits, two decimals.
  for (const auto& [litres, text] :
       {std::pair{7 * 10000 / 30.0, "2330.00"}, std::pair{12.345, "12.30"}, std::pair{0.0, "0.00"}}) {
    page_->ShowAutoTareTarget(litres);
    EXPECT_EQ(Controls(*page_).lbTargetLitr->text(), text) << litres;
  }
  struct Case {
    const char* Tank;
    const char* Points;
    const char* Barrel;
    const char* Text;
    QLineEdit* TAutoTareControls::*Box;
  };
  const Case cases[] = {
      {"", "4", "", "Некорректный объём бака", &TAutoTareControls::edVolumeTank},
      {"1e3", "4", "", "Некорректный объём бака", &TAutoTareControls::edVolumeTank},
      {"10001", "x", "x", "Не бывает таких баков", &TAutoTareControls::edVolumeTank},
      {"0", "4", "", "Не бывает таких баков", &TAutoTareControls::edVolumeTank},
      {"100", "-1", "", "Некорректное количество точек", &TAutoTareControls::edColPoint},
      {"100", "31", "", "Количество точек не больше 30", &TAutoTareControls::edColPoint},
      {"100", "0", "x", "Количество точек не больше 30", &TAutoTareControls::edColPoint},
      {"100", "30", "0x10", "Некорректный объём бочки", &TAutoTareControls::edVolumeBarrel},
      {"100", "30", "10001", "Не бывает таких бочек", &TAutoTareControls::edVolumeBarrel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    ClickTare(c.Tank, c.Points, c.Barrel);
    auto* hint = form_->findChild<QLabel*>(QStringLiteral("BalloonHint1"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), c.Text);
    EXPECT_EQ(form_->focusWidget(), Controls(*page_).*c.Box);
    EXPECT_EQ(Cell(Controls(*page_).sgAutoTareTable, 3, 1), "987.65") << "nothing was posted";
  }
  EXPECT_EQ(SensorStatus() & StatusAutoTareRunning, 0u);

  // A container of 0 l is "not given" and goes to the sensor as 0.
  ClickTare("10000", "30", "0");
  ASSERT_TRUE(WaitUntil([&] { return Controls(*page_).btTare->text() == "Остановить"; }));
  // The earlier row is gone; the new run's first point, taken at the empty tank, takes its place.
  ASSERT_TRUE(WaitUntil([&] { return Cell(Controls(*page_).sgAutoTareTable, 3, 1) == "0.00"; }));
  const TAutoTareSettings sent = ParseAutoTareSettings(bus_->Sensor(Address).Values().AutoTareSettings);
  EXPECT_EQ(sent.TankLitres, 10000u);
  EXPECT_EQ(sent.Intervals, 30u);
  EXPECT_EQ(sent.BarrelLitres, 0u);
  EXPECT_DOUBLE_EQ(sent.PulsesPerLitre, 100.0);
  EXPECT_EQ(sent.FixSeconds, 1u);

  QTest::mouseClick(Controls(*page_).btTarePause, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return Controls(*page_).btTarePause->text() == "Продолжить"; }));
  EXPECT_NE(SensorStatus() & StatusAutoTarePaused, 0u);
  ASSERT_TRUE(WaitUntil([&] { return Controls(*page_).btTarePause->isEnabled(); }));
  QTest::mouseClick(Controls(*page_).btTarePause, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return Controls(*page_).btTarePause->text() == "Пауза"; }));

  // While the run is on, the button stops it without looking at the boxes.
  ASSERT_TRUE(WaitUntil([&] { return Controls(*page_).btTare->isEnabled(); }));
  ClickTare("", "", "");
  ASSERT_TRUE(WaitUntil([&] { return Controls(*page_).btTare->text() == "Тарировать"; }));
  EXPECT_EQ(SensorStatus() & StatusAutoTareRunning, 0u);
}

}  // namespace
