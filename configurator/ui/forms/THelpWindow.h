#pragma once
// The help window: the HTML pages shipped next to the program ("help/ru", "help/en"), shown in-program.

#include <QWidget>

class QTextBrowser;
class QToolButton;

class THelpWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int LanguageIdRussian = 25;

  // Opens the start page of the help in the user's language (25 Russian, anything else English) in the one help
  // window; a missing page is reported in a message box over `parent`.
  static void ShowHelp(QWidget* parent, const QString& programFolder, int languageId);
  // The start page, relative to the program folder.
  static QString StartPageFor(int languageId);

 private:
  explicit THelpWindow(QWidget* parent);
  void OpenStartPage(const QString& file);
  void FollowLink(const QUrl& link);

  QTextBrowser* browser_ = nullptr;
  QToolButton* btBack_ = nullptr;
  QToolButton* btForward_ = nullptr;
  QToolButton* btHome_ = nullptr;
};
