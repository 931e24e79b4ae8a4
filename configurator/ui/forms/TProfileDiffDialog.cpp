/*
 * Shows how a profile file differs from the sensor's last read settings before the profile fills
 * the configuration page. The dialog builds its message and difference table from DiffSettings
 * once, at construction. LoadProfileAfterDiff reads the profile's settings, runs the dialog and
 * loads the profile into the page only when the user accepts.
 */
#include "TProfileDiffDialog.h"

#include "ControlNames.h"
#include "SensorProfileFields.h"
#include "SettingsDiff.h"
#include "TSensorProfile.h"
#include "TSettingsDiffTable.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int DialogWidth = 520;
constexpr int DialogHeight = 360;
}  // namespace

TProfileDiffDialog::TProfileDiffDialog(const QString& path, const QJsonObject& sensorSettings,
                                       const QJsonObject& profileSettings, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("ProfileDiffDialog"));
  setWindowTitle(tr("Профиль %1").arg(QFileInfo(path).fileName()));

  const std::vector<TSettingDifference> differences = DiffSettings(sensorSettings, profileSettings);
  lbProfileDiff = NameControl(new QLabel(this), "lbProfileDiff");
  lbProfileDiff->setWordWrap(true);
  // The empty-sensor case is tested first, so it takes precedence over whatever comparing against
  // an empty object produces.
  if (sensorSettings.isEmpty())
    lbProfileDiff->setText(tr("Настройки датчика ещё не считаны: сравнить профиль не с чем."));
  else if (differences.empty())
    lbProfileDiff->setText(tr("Профиль не отличается от считанных настроек датчика."));
  else
    lbProfileDiff->setText(tr("Профиль отличается от считанных настроек датчика:"));
  sgProfileDiff = NameControl(new TSettingsDiffTable(tr("Профиль"), this), "sgProfileDiff");
  sgProfileDiff->ShowDifferences(differences);
  // The table is hidden when there are no differences, leaving the message alone above the
  // buttons.
  sgProfileDiff->setVisible(!differences.empty());

  btFillPage = NameControl(new QPushButton(tr("Заполнить страницу"), this), "btFillPage");
  btCancelFill = NameControl(new QPushButton(tr("Отмена"), this), "btCancelFill");
  btFillPage->setDefault(true);
  connect(btFillPage, &QPushButton::clicked, this, &QDialog::accept);
  connect(btCancelFill, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btFillPage);
  buttons->addWidget(btCancelFill);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbProfileDiff);
  layout->addWidget(sgProfileDiff, 1);
  layout->addLayout(buttons);
  // Without a table the message and the buttons are all there is to show.
  resize(DialogWidth, differences.empty() ? minimumSizeHint().height() : DialogHeight);
}

bool LoadProfileAfterDiff(TRidaPage& page, const QString& path, const QJsonObject& sensorSettings, QWidget* parent,
                          QString* error) {
  QJsonObject profileSettings;
  // An unreadable file returns false with error filled, before any dialog appears.
  if (!ReadProfileSettings(path, profileSettings, error)) return false;
  TProfileDiffDialog dialog(path, sensorSettings, profileSettings, parent);
  // Cancel leaves the page untouched and counts as success, so the caller has nothing to report.
  if (dialog.exec() != QDialog::Accepted) return true;
  // The load's own result becomes the return value, so a failure at this step also gives false.
  return LoadSensorProfile(page, path, error);
}
