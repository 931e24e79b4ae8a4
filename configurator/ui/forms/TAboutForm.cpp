/*
 * Builds the About box once and fills its version and build date each time it is shown.
 * SetProgramVersion only stores the values; FormShow writes them into the labels from both the
 * constructor and showEvent, so a version set after construction appears at the next show.
 */
#include "TAboutForm.h"

#include "ControlNames.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Fixed client size of the box, and its offset from the main window's top-left corner.
constexpr int ClientWidth = 411;
constexpr int ClientHeight = 231;
constexpr int OffsetFromMainLeft = 50;
constexpr int OffsetFromMainTop = 150;

QLabel* AddLabel(QVBoxLayout* layout, const QString& text, const char* controlName) {
  auto* label = NameControl(new QLabel(text), controlName);
  label->setAlignment(Qt::AlignHCenter);
  label->setWordWrap(true);
  layout->addWidget(label);
  return label;
}

}  // namespace

TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("AboutForm"));
  setWindowTitle(tr("О программе"));
  setFixedSize(ClientWidth, ClientHeight);

  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(4);

  QLabel* title = AddLabel(layout, tr("PEMURida"), "Label1");
  QFont titleFont = title->font();
  // The title is bold and six points larger than the label font.
  titleFont.setPointSize(titleFont.pointSize() + 6);
  titleFont.setBold(true);
  title->setFont(titleFont);

  AddLabel(layout, tr("Конфигуратор датчиков уровня топлива PEMU производства ГК «Вирона»"), "Label2");
  Label3 = AddLabel(layout, QString(), "Label3");
  AddLabel(layout, tr("© ГК «Вирона»"), "Label4");
  Label5 = AddLabel(layout, QString(), "Label5");
  AddLabel(layout,
           tr("Внимание! Последнюю версию программы всегда можно скачать с нашего сайта абсолютно бесплатно."),
           "Label7");
  layout->addStretch();

  Button1 = NameControl(new QPushButton(tr("OK")), "Button1");
  Button1->setDefault(true);
  layout->addWidget(Button1, 0, Qt::AlignHCenter);
  // OK hides rather than closes, so the same instance is shown again later.
  connect(Button1, &QPushButton::clicked, this, &QWidget::hide);

  // Fills the labels before any show, with 0.0.0 until a version is set.
  FormShow();
}

void TAboutForm::SetProgramVersion(unsigned major, unsigned minor, unsigned release, const QString& buildDate) {
  versionMajor_ = major;
  versionMinor_ = minor;
  versionRelease_ = release;
  buildDate_ = buildDate;
}

void TAboutForm::ShowFrom(QWidget* mainWindow) {
  // With no main window the box keeps its last position.
  if (mainWindow) {
    const QRect main = mainWindow->frameGeometry();
    move(main.left() + OffsetFromMainLeft, main.top() + OffsetFromMainTop);
  }
  show();
  raise();
  activateWindow();
}

void TAboutForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TAboutForm::FormShow() {
  Label3->setText(tr("Версия %1.%2.%3").arg(versionMajor_).arg(versionMinor_).arg(versionRelease_));
  // An empty build date leaves the label blank instead of showing a bare caption.
  Label5->setText(buildDate_.isEmpty() ? QString() : tr("Дата сборки: %1").arg(buildDate_));
}
