#pragma once

// Qt reads the system's locale from the environment once and uses it in its own dialogs (the
// dates and sizes of the file dialog), whatever QLocale::setDefault says. The program speaks
// German on any system, so Qt is made to read German there.

// Before the QApplication is made.
void presetGermanSystemLocale();

// Once the QApplication exists: Qt keeps German, while the environment and the C library get the
// user's own locale back, so that programs started from here are not changed.
void settleSystemLocale();
