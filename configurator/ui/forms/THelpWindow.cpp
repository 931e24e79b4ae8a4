/*
 * Shows the shipped HTML help in one reusable window. ShowHelp checks that the start page for the
 * language exists under the program folder, creates the window on first use and points it at that
 * page. The browser's own link handling is off, so every clicked anchor goes through FollowLink.
 * The back and forward buttons track the browser's history signals, and the window title tracks
 * the page title.
 */
#include "THelpWindow.h"

#include "ControlNames.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPointer>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// One help window per program, created on first use and reused afterwards.
QPointer<THelpWindow> HelpWindow;

constexpr int DefaultWidth = 760;
constexpr int DefaultHeight = 560;

QToolButton* AddButton(QHBoxLayout* row, const QString& text, const char* name) {
  auto* button = NameControl(new QToolButton, name);
  button->setText(text);
  row->addWidget(button);
  return button;
}

}  // namespace

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(tr("Справка"));
  resize(DefaultWidth, DefaultHeight);

  auto* layout = new QVBoxLayout(this);
  auto* buttons = new QHBoxLayout;
  btBack_ = AddButton(buttons, tr("Назад"), "btHelpBack");
  btForward_ = AddButton(buttons, tr("Вперёд"), "btHelpForward");
  btHome_ = AddButton(buttons, tr("Содержание"), "btHelpHome");
  buttons->addStretch();
  layout->addLayout(buttons);

  browser_ = NameControl(new QTextBrowser, "tbHelpPage");
  // Only our own pages open here; links that leave the help lead nowhere.
  browser_->setOpenLinks(false);
  layout->addWidget(browser_);

  // Both start off and are switched on by the backwardAvailable and forwardAvailable connections
  // below once the browser has history in that direction.
  btBack_->setEnabled(false);
  btForward_->setEnabled(false);
  connect(btBack_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
  connect(btForward_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
  connect(btHome_, &QToolButton::clicked, browser_, &QTextBrowser::home);
  connect(browser_, &QTextBrowser::backwardAvailable, btBack_, &QWidget::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, btForward_, &QWidget::setEnabled);
  connect(browser_, &QTextBrowser::anchorClicked, this, &THelpWindow::FollowLink);
  // Runs on each page change, so the title names the page shown. A page without a title gives the
  // bare caption.
  connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? tr("Справка") : tr("Справка — %1").arg(title));
  });
}

// Any id other than LanguageIdRussian, unknown ones included, falls back to English. For example,
// 25 gives help/ru/index.html and 9 gives help/en/index.html.
QString THelpWindow::StartPageFor(int languageId) {
  return languageId == LanguageIdRussian ? QStringLiteral("help/ru/index.html")
                                         : QStringLiteral("help/en/index.html");
}

void THelpWindow::ShowHelp(QWidget* parent, const QString& programFolder, int languageId) {
  const QString startPage = StartPageFor(languageId);
  const QString file = QDir(programFolder).filePath(startPage);
  // The file is checked before any window exists, so a missing help folder produces only the
  // message box.
  if (!QFileInfo(file).isFile()) {
    QMessageBox box(QMessageBox::Critical, tr("PEMU Vuzo"),
                    tr("Не найден файл справки ") + QDir::toNativeSeparators(startPage), QMessageBox::Ok, parent);
    box.exec();
    return;
  }
  // The QPointer becomes null if the window is destroyed, so a deleted window is created again
  // here.
  if (!HelpWindow) HelpWindow = new THelpWindow(parent);
  HelpWindow->OpenStartPage(file);
  HelpWindow->show();
  HelpWindow->raise();
  HelpWindow->activateWindow();
}

void THelpWindow::OpenStartPage(const QString& file) {
  const QUrl start = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
  // Nothing is done only when the browser already shows exactly this start page. From any other
  // page, or for the other language, it goes back to the start page and drops the history.
  if (browser_->source() == start) return;
  browser_->setSource(start);
  // A new start page (the language changed) is also where "Содержание" leads.
  browser_->clearHistory();
}

// Links resolve against the current page, so b.html clicked in help/ru/a.html opens
// help/ru/b.html. Non-file targets such as http are ignored.
void THelpWindow::FollowLink(const QUrl& link) {
  const QUrl target = browser_->source().resolved(link);
  if (target.isLocalFile()) browser_->setSource(target);
}
