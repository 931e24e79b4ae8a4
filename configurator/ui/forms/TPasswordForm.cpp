/*
 * Modal prompt for the sensor password. AskPassword centres the dialog, clears and focuses the
 * edit and runs it, then converts the accepted text to Windows-1251 bytes. The overridden accept
 * keeps the dialog open until the text has exactly PasswordChars characters and every character
 * survives a round trip through that code page. An eye action inside the edit switches between
 * masked and plain echo.
 */
#include "TPasswordForm.h"

#include "ControlNames.h"
#include "Cp1251.h"
#include "SensorLimits.h"

#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int PasswordClientWidth = 216;
constexpr int PasswordClientHeight = 114;

// An eye, drawn rather than shipped: the toggle that shows the typed password.
QIcon EyeIcon(const QColor& colour) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(colour, 1.5));
  // An outlined eye with a filled pupil centred in the 16×16 pixmap, drawn in the colour passed
  // in.
  painter.drawEllipse(QRectF(1.5, 4.5, 13, 7));
  painter.setBrush(colour);
  painter.drawEllipse(QPointF(8, 8), 2, 2);
  return QIcon(pixmap);
}

// The first character the sensor's code page cannot carry, or an empty string when all of them fit.
QString FirstCharacterOutsideCp1251(const QString& text) {
  for (qsizetype i = 0; i < text.size();) {
    // A surrogate pair is tested as one character, so a character outside the basic plane is
    // reported whole rather than as half a pair. A high surrogate at the very end is tested alone.
    const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString character = text.mid(i, length);
    const std::string utf8 = character.toStdString();
    // A character fits only when converting it to the code page and back gives the same UTF-8;
    // anything else is reported as the offending character.
    if (FromCp1251(ToCp1251(utf8)) != utf8) return character;
    i += length;
  }
  return QString();
}

}  // namespace

TPasswordForm::TPasswordForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("PasswordForm"));
  setWindowTitle(QString());
  setFixedSize(PasswordClientWidth, PasswordClientHeight);

  auto* layout = new QVBoxLayout(this);
  Label1 = NameControl(new QLabel(tr("Введите пароль для изменения настроек:")), "Label1");
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setWordWrap(true);
  layout->addWidget(Label1);

  edCurrentPass = NameControl(new QLineEdit, "edCurrentPass");
  // The edit refuses input beyond PasswordChars UTF-16 units; text that is too short is caught in
  // accept.
  edCurrentPass->setMaxLength(PasswordChars);
  edCurrentPass->setEchoMode(QLineEdit::Password);
  QAction* showPassword =
      edCurrentPass->addAction(EyeIcon(palette().color(QPalette::Text)), QLineEdit::TrailingPosition);
  showPassword->setObjectName(QStringLiteral("actShowPassword"));
  showPassword->setCheckable(true);
  showPassword->setToolTip(tr("Показать пароль"));
  connect(showPassword, &QAction::toggled, this,
          [this](bool shown) { edCurrentPass->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password); });
  layout->addWidget(edCurrentPass);

  auto* buttons = new QHBoxLayout;
  btPassOk = NameControl(new QPushButton(tr("ОК")), "btPassOk");
  btPassCancel = NameControl(new QPushButton(tr("Отмена")), "btPassCancel");
  // Enter in the edit clicks the default button; Esc rejects the dialog.
  btPassOk->setDefault(true);
  buttons->addWidget(btPassOk);
  buttons->addWidget(btPassCancel);
  layout->addLayout(buttons);
  connect(btPassOk, &QPushButton::clicked, this, &TPasswordForm::accept);
  connect(btPassCancel, &QPushButton::clicked, this, &TPasswordForm::reject);
}

std::optional<QByteArray> TPasswordForm::AskPassword(QWidget* over) {
  CentreOver(over);
  edCurrentPass->clear();
  edCurrentPass->setFocus();
  // The text is read after exec returns, and on cancel it is read but never returned.
  const bool accepted = exec() == QDialog::Accepted;
  const QString password = edCurrentPass->text();
  // The password need not linger in a hidden widget.
  edCurrentPass->clear();
  if (!accepted) return std::nullopt;
  // accept has already checked that every character maps into this single-byte code page, so each
  // character becomes one byte.
  return QByteArray::fromStdString(ToCp1251(password.toStdString()));
}

void TPasswordForm::accept() {
  const QString text = edCurrentPass->text();
  // The length is counted in UTF-16 units. Together with the code-page check below, this means
  // exactly PasswordChars single-byte characters.
  if (text.size() != PasswordChars) {
    ShowError(tr("Пароль должен быть 8 символов"));
    return;
  }
  const QString foreign = FirstCharacterOutsideCp1251(text);
  if (!foreign.isEmpty()) {
    ShowError(tr("Символ «%1» недопустим в пароле: датчик принимает латинские и русские буквы, цифры и знаки")
                  .arg(foreign));
    return;
  }
  QDialog::accept();
}

void TPasswordForm::CentreOver(QWidget* over) {
  if (!over) return;
  // The native window exists before the first show, so the frame is counted where the platform reports it.
  winId();
  const QRect owner = over->window()->frameGeometry();
  const QSize own = frameGeometry().size();
  // Places the centre of the own frame on the centre of the owner's frame. For example, an owner
  // at x 100 and 800 wide with an own frame 230 wide gives a left edge of 100 + 400 − 115 = 385.
  move(owner.left() + owner.width() / 2 - own.width() / 2, owner.top() + owner.height() / 2 - own.height() / 2);
}

void TPasswordForm::ShowError(const QString& text) {
  QMessageBox box(QMessageBox::Warning, tr("Ошибка"), text, QMessageBox::Ok, this);
  box.exec();
  // Focus returns to the edit so the text can be corrected as soon as the message closes.
  edCurrentPass->setFocus();
}
