#pragma once
// The English the window switches to, installed for one test: PEMURida_en.qm is built next to the test program.

#include <QCoreApplication>
#include <QString>
#include <QTranslator>

class TEnglishTranslation {
 public:
  TEnglishTranslation() {
    Installed = translator_.load(QStringLiteral("PEMURida_en"), QCoreApplication::applicationDirPath()) &&
                QCoreApplication::installTranslator(&translator_);
  }
  ~TEnglishTranslation() { QCoreApplication::removeTranslator(&translator_); }
  TEnglishTranslation(const TEnglishTranslation&) = delete;
  TEnglishTranslation& operator=(const TEnglishTranslation&) = delete;

  bool Installed = false;

 private:
  QTranslator translator_;
};
