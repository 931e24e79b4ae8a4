// Feature gating walks a page's direct children and its group boxes only. These tests check that the pages give
// each gated control its firmware level and put it where that walk finds it.

#include "ControlNames.h"
#include "TPagesFixture.h"

#include <QFrame>
#include <QGroupBox>
#include <QMap>
#include <QPushButton>
#include <QSet>

namespace {

// Each gated control's object name, with the lowest firmware level at which it is enabled. Level
// 136 matches sensor firmware 1.36.
const QMap<QString, int> ExpectedTags = {
    {"Label24", 128},
    {"cbTypeSignal", 128},
    {"Label15", 136},
    {"Label29", 136},
    {"edFullLevel", 136},
    {"edEmptyLevel", 136},
    {"Label30", 136},
    {"Label31", 136},
    {"lbStatePump", 136},
    {"GroupBox3", 136},
    {"Label26", 136},
    {"Label27", 136},
    {"edVolumeTank", 136},
    {"edColPoint", 136},
    {"GroupBox2", 136},
    {"Label25", 136},
    {"edVolumeBarrel", 136},
    {"sgAutoTareTable", 136},
    {"btTare", 136},
    {"btTarePause", 136},
    {"btSaveTare", 136},
    {"Label16", 150},
    {"Label36", 150},
    {"cbAutoIssue", 150},
    {"edIntervalAutoIssue", 150},
    {"edIDSmart", 152},
    {"Label32", 155},
    {"cbPinAdvertaising", 155},
    {"edPinAdvertaising", 155},
    {"btSetPinAdvertaising", 155},
    {"cbOldFormatEnable", 155},
};

// The main window's gating walk: buttons are enabled, group boxes walked, tagged controls follow the level.
void EnableByTag(QWidget* container, int firmwareLevel, QSet<QWidget*>& reached) {
  // Only direct children are visited. Nested containers other than group boxes are never entered.
  for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    reached.insert(child);
    // Every push button reached is enabled first, and a tag on it then overrides that.
    if (qobject_cast<QPushButton*>(child)) child->setEnabled(true);
    // A group box's contents are walked before the box's own tag is applied. A disabled group box
    // also disables what it holds.
    if (qobject_cast<QGroupBox*>(child)) EnableByTag(child, firmwareLevel, reached);
    // Tag 0 means untagged, and such a control is left alone. At level 136, tag 128 enables and
    // tag 150 disables.
    if (const int tag = ControlTag(child); tag != 0) child->setEnabled(firmwareLevel >= tag);
  }
}

}  // namespace

using FeatureGatingLayout = TPagesFixture;

TEST_F(FeatureGatingLayout, gatedControlsCarryTheirFirmwareLevelAndNoOtherControlHasOne) {
  QSet<QString> seen;
  for (QWidget* page : Pages())
    for (QWidget* control : page->findChildren<QWidget*>()) {
      const int tag = ControlTag(control);
      if (tag == 0) continue;
      const QString name = control->objectName();
      seen.insert(name);
      EXPECT_EQ(tag, ExpectedTags.value(name, 0)) << name.toStdString();
    }
  // `seen` holds distinct names. Equal sizes mean every listed name turned up with a tag.
  EXPECT_EQ(seen.size(), ExpectedTags.size());
}

TEST_F(FeatureGatingLayout, theWalkReachesEveryGatedControlAndNothingInsideTheOtherPanels) {
  // Sensor firmware 1.36: output range and automatic taring on, automatic output, identifier and monitor PIN off.
  constexpr int FirmwareLevel = 136;
  QSet<QWidget*> reached;
  for (QWidget* page : Pages()) EnableByTag(page, FirmwareLevel, reached);
  // The monitor link panel is walked as well, because its level-155 controls sit there.
  EnableByTag(Controls(*service).panelBTSettings, FirmwareLevel, reached);

  for (auto tag = ExpectedTags.cbegin(); tag != ExpectedTags.cend(); ++tag) {
    QList<QWidget*> found;
    for (QWidget* page : Pages()) found += page->findChildren<QWidget*>(tag.key());
    // Each listed name must exist exactly once across all pages.
    ASSERT_EQ(found.size(), 1) << tag.key().toStdString();
    EXPECT_TRUE(reached.contains(found.front())) << tag.key().toStdString();
    // A control is enabled only when its tag is at most 136. For example, edFullLevel (136) is on
    // and cbAutoIssue (150) is off.
    EXPECT_EQ(found.front()->isEnabled(), tag.value() <= FirmwareLevel) << tag.key().toStdString();
  }
  // These three service panels are not walked, so nothing inside them may be reached.
  for (QFrame* panel : {Controls(*service).panelFWUpdate, Controls(*service).panelResetPassword,
                        Controls(*service).panelIncCalibrate})
    for (QWidget* inside : panel->findChildren<QWidget*>())
      EXPECT_FALSE(reached.contains(inside)) << inside->objectName().toStdString();
  // ButtonGroup1's items must stay out of the walk too, so their state is not changed by gating.
  for (QWidget* item : Controls(*service).ButtonGroup1->findChildren<QWidget*>())
    EXPECT_FALSE(reached.contains(item));
}

TEST_F(FeatureGatingLayout, gatedControlsSitOnThePageOrInGroupBoxesOnlyExceptOnTheMonitorLinkPanel) {
  for (QWidget* page : Pages())
    for (QWidget* control : page->findChildren<QWidget*>()) {
      if (ControlTag(control) == 0) continue;
      QWidget* holder = control->parentWidget();
      while (qobject_cast<QGroupBox*>(holder)) holder = holder->parentWidget();
      const bool onPage = holder == page;
      // Only level-155 controls may sit on the monitor link panel.
      const bool onMonitorPanel = holder == Controls(*service).panelBTSettings && ControlTag(control) == 155;
      EXPECT_TRUE(onPage || onMonitorPanel) << control->objectName().toStdString();
    }
}
