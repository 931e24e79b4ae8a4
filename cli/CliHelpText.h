#pragma once
// pemuctl --help: Russian, or English when the terminal's language is English. Only the help is in English;
// every other message of pemuctl stays Russian.

#include <QString>

// The message language as POSIX picks it: the first set of LC_ALL, LC_MESSAGES, LANG; without any of them, the
// system's language (Windows). English when it names English ("en", "en_GB.UTF-8", ...).
bool HelpInEnglish();

// The whole --help text: every command with its arguments and summary, then the options.
QString UsageText(bool english);
