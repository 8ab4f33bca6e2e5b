#pragma once

class QApplication;
class QCoreApplication;

// The application-wide settings made before any window exists: names, German locale and Qt's
// German texts, the icon theme and the window icon. The program and its benchmarks share them.
// Qt's own dialogs are German on any system when presetGermanSystemLocale() ran before the
// application was made.
void setUpApplication(QApplication& app);
// Names, German locale and Qt's German texts only: for what the program does without a window.
void setUpCoreApplication(QCoreApplication& app);
