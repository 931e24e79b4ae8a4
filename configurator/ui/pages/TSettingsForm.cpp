/*
 * A modal dialog holds the three automatic taring parameters, and the static Edit runs it against
 * a settings file. Edit loads the file and fills the fields through ShowValues, then runs the
 * dialog. Only on acceptance does it hand the typed texts to UpdateIniFile, and it returns the
 * values then read back from that same file object. The constructor only builds the widgets and
 * wires the two buttons to accept and reject.
 */
#include "TSettingsForm.h"

#include "ControlNames.h"
#include "PageControls.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
constexpr int PulseInLitrChars = 8;
constexpr int DiviationChars = 6;
constexpr int TimeoutChars = 3;
// Where the dialog opens, from the main window's top-left corner.
constexpr int OffsetRightPx = 35;
constexpr int OffsetDownPx = 100;

// The validator is parented to the edit, so it is deleted with it. It must match the whole text,
// yet "[0-9.]*" still accepts an empty text or "1.2.3": only the characters are limited here, not
// the number's form or range.
QLineEdit* MakeNumberEdit(QWidget* parent, const char* name, int maxLength, const QString& allowed) {
  QLineEdit* edit = MakeEdit(parent, name, maxLength);
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(allowed), edit));
  edit->setContextMenuPolicy(Qt::NoContextMenu);
  return edit;
}
}  // namespace

TSettingsForm::TSettingsForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SettingsForm"));
  setWindowTitle(tr("Настройки"));
  auto* group = NameControl(new QGroupBox(tr("Параметры автотарировки"), this), "GroupBox1");
  edPulseInLitr = MakeNumberEdit(group, "edPulseInLitr", PulseInLitrChars, QStringLiteral("[0-9.]*"));
  edDiviation = MakeNumberEdit(group, "edDiviation", DiviationChars, QStringLiteral("[0-9]*"));
  edTimeout = MakeNumberEdit(group, "edTimeout", TimeoutChars, QStringLiteral("[0-9]*"));

  auto* fields = new QGridLayout(group);
  const struct {
    QString Caption;
    QLineEdit* Edit;
    QString Unit;
  } rows[] = {
      {tr("Частота импульсов:"), edPulseInLitr, tr("имп. на литр")},
      {tr("Допустимое отклонение:"), edDiviation, tr("ед. уровня")},
      {tr("Период:"), edTimeout, tr("секунд")},
  };
  // There are three rows, as many as the rows array holds, and each caption is made the buddy of
  // its edit.
  for (int row = 0; row < 3; ++row) {
    QLabel* caption = MakeCaption(group, rows[row].Caption);
    caption->setBuddy(rows[row].Edit);
    fields->addWidget(caption, row, 0);
    fields->addWidget(rows[row].Edit, row, 1);
    fields->addWidget(MakeCaption(group, rows[row].Unit), row, 2);
  }

  btOk = NameControl(new QPushButton(tr("Ок"), this), "btOk");
  btCancel = NameControl(new QPushButton(tr("Отмена"), this), "btCancel");
  // Enter in any field presses "Ок".
  btOk->setDefault(true);
  connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btOk);
  buttons->addWidget(btCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);
}

void TSettingsForm::ShowValues(const TTareDialogValues& values) {
  edPulseInLitr->setText(FormatPulseInLitr(values.PulseInLitr));
  edDiviation->setText(QString::number(values.Diviation));
  edTimeout->setText(QString::number(values.Timeout));
}

std::optional<TTareDialogValues> TSettingsForm::Edit(QWidget* over, const QString& settingsPath) {
  TIniFile stored;
  // An unreadable file shows the defaults, as a missing one does; the write below then says what is wrong.
  stored.Load(settingsPath);
  TSettingsForm form(over);
  form.ShowValues(ReadTareDialogValues(stored));
  if (over) form.move(over->pos() + QPoint(OffsetRightPx, OffsetDownPx));
  if (form.exec() != QDialog::Accepted) return std::nullopt;

  TTareDialogValues inUse;
  QString error;
  // The texts go to the file as typed and are read back from the same in-memory file, so inUse is
  // what the file holds after the write, not a parse of the fields.
  const bool written = UpdateIniFile(
      settingsPath,
      [&](TIniFile& file) {
        WriteTareDialogTexts(file, form.edPulseInLitr->text(), form.edDiviation->text(), form.edTimeout->text());
        inUse = ReadTareDialogValues(file);
      },
      &error);
  if (!written) {
    QMessageBox::critical(over, QStringLiteral("PEMU Vuzo"), error);
    return std::nullopt;
  }
  return inUse;
}
