/*
 * Lists one sensor's stored snapshots and compares the selected one with the sensor's last read
 * settings. ShowSensor fills the snapshot table and keeps both the list and the settings. Each
 * selection change drives ShowDifferences, which refills the difference table and enables
 * "Восстановить" only when something differs. Restoring passes the selected snapshot to the
 * callback given at construction; the form itself writes nothing to the sensor.
 */
#include "THistoryForm.h"

#include "ControlNames.h"
#include "SettingsDiff.h"
#include "TSettingsDiffTable.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int WindowWidth = 640;
constexpr int WindowHeight = 520;

// Tables are read-only and allow a single whole-row selection, so topRow of the first selected
// range identifies the one chosen snapshot.
QTableWidget* MakeTable(QWidget* parent, const char* name, const QStringList& captions) {
  auto* table = NameControl(new QTableWidget(0, static_cast<int>(captions.size()), parent), name);
  table->setHorizontalHeaderLabels(captions);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->verticalHeader()->hide();
  table->horizontalHeader()->setStretchLastSection(true);
  return table;
}

}  // namespace

THistoryForm::THistoryForm(std::function<void(const TSnapshot&)> restore, QWidget* parent)
    : QWidget(parent, Qt::Window), restore_(std::move(restore)) {
  setObjectName(QStringLiteral("HistoryForm"));
  setWindowTitle(tr("История"));
  resize(WindowWidth, WindowHeight);
  sgSnapshots = MakeTable(this, "sgSnapshots", {tr("Время"), tr("Действие"), tr("Подтверждено")});
  sgDifferences = NameControl(new TSettingsDiffTable(tr("Снимок"), this), "sgDifferences");
  lbWarnings = NameControl(new QLabel(this), "lbWarnings");
  lbWarnings->setWordWrap(true);
  btRestore = NameControl(new QPushButton(tr("Восстановить"), this), "btRestore");
  btRestore->setEnabled(false);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(sgSnapshots, 1);
  layout->addWidget(lbWarnings);
  layout->addWidget(sgDifferences, 1);
  layout->addWidget(btRestore, 0, Qt::AlignRight);

  connect(sgSnapshots, &QTableWidget::itemSelectionChanged, this, &THistoryForm::ShowDifferences);
  connect(btRestore, &QPushButton::clicked, this, &THistoryForm::btRestoreClick);
}

void THistoryForm::ShowSensor(const TSnapshotStore& store, std::uint32_t serialNumber,
                              const QJsonObject& sensorSettings) {
  setWindowTitle(tr("История датчика %1").arg(serialNumber));
  sensorSettings_ = sensorSettings;
  QStringList warnings;
  // Problems met while listing come back in warnings rather than as a failure. The label shows
  // them, and shows the "no snapshots" notice only when there are neither snapshots nor warnings.
  snapshots_ = store.List(serialNumber, warnings);
  lbWarnings->setText(snapshots_.empty() && warnings.isEmpty() ? tr("Снимков этого датчика нет")
                                                               : warnings.join('\n'));
  // The selection is cleared first so that the selection handler, which indexes snapshots_ by row,
  // never acts on a row left over from the previous list.
  sgSnapshots->clearSelection();
  sgSnapshots->setRowCount(static_cast<int>(snapshots_.size()));
  for (int row = 0; row < sgSnapshots->rowCount(); ++row) {
    const TSnapshot& snapshot = snapshots_[static_cast<std::size_t>(row)];
    sgSnapshots->setItem(row, 0,
                         new QTableWidgetItem(snapshot.TakenUtc.toLocalTime().toString("dd.MM.yyyy HH:mm:ss")));
    sgSnapshots->setItem(row, 1, new QTableWidgetItem(snapshot.Action));
    // A snapshot without a Confirmed value shows an empty cell, the same as an empty list does.
    sgSnapshots->setItem(row, 2, new QTableWidgetItem(snapshot.Confirmed.value_or(QStringList{}).join(", ")));
  }
  sgSnapshots->resizeColumnsToContents();
  // Refreshes the difference table and the button even when the selection did not change; with
  // nothing selected, both end up empty or off.
  ShowDifferences();
}

void THistoryForm::ShowDifferences() {
  const QList<QTableWidgetSelectionRange> selected = sgSnapshots->selectedRanges();
  const int row = selected.isEmpty() ? -1 : selected.first().topRow();
  std::vector<TSettingDifference> differences;
  if (row >= 0) differences = DiffSettings(sensorSettings_, snapshots_[static_cast<std::size_t>(row)].Settings);
  sgDifferences->ShowDifferences(differences);
  // Restoring a snapshot identical to the sensor's settings would change nothing, so the button
  // stays off in that case, just as with no selection.
  btRestore->setEnabled(!differences.empty());
}

void THistoryForm::btRestoreClick() {
  const QList<QTableWidgetSelectionRange> selected = sgSnapshots->selectedRanges();
  // Does nothing without a selection or when no callback was given.
  if (selected.isEmpty() || !restore_) return;
  restore_(snapshots_[static_cast<std::size_t>(selected.first().topRow())]);
}
