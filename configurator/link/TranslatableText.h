#pragma once
// Marks a user-visible text in Qt-free code for the translation file. The code keeps the Russian text (pemuctl
// prints it, the stored files keep it); the window translates it where it shows it, under the same context.
// lupdate reads this macro as QT_TRANSLATE_NOOP (option -tr-function-alias of the target pemu_lupdate).
#define PEMU_TRANSLATE_NOOP(context, text) text
