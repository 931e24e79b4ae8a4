#pragma once
// Marks a user-visible text in Qt-free code for the translation file. The code keeps the Russian text (pemuctl
// prints it, the stored files keep it); the window translates it where it shows it, under the same context
// (TranslateMarkedText.h). lupdate reads this macro as QT_TRANSLATE_NOOP: the option -tr-function-alias in the
// target pemu_lupdate and in the translation completeness test.
#define PEMU_TRANSLATE_NOOP(context, text) text
