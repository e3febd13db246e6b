#pragma once
// Starting a suite program and saying why it could not be started: the
// hand-over to the main menu that every tool makes when it was started
// without its switch, and the texts of the "Error Launching Product" box that
// the hand-over and the main menu's own launches show.
//
// Every line break in these texts is "\n".
#include "platform/error.h"
#include "platform/msgbox.h"

#include <QString>
#include <functional>

namespace common {

// The main menu's program file in the program folder.
inline constexpr const char* kMainMenuProgram = "Palix";
// The title of every launch-failure box.
inline constexpr const char* kLaunchFailureTitle = "Error Launching Product";

// The three parts of a launch-failure text: a sentence, the path of the
// program that could not be started (indented by five spaces), and for any
// error but a missing file, a line with the error.
struct LaunchFailureTexts {
  QString notFound;                                          // first part when the file does not exist (error 53)
  QString notLaunched;                                       // first part for any other error
  std::function<QString(const platform::Error&)> errorLine;  // third part, errors other than 53
};

// The text for a failed start of path.
QString LaunchFailureText(const LaunchFailureTexts& texts, const platform::Error& error, const QString& path);

// The suite launcher's sentences, as the wizard's hand-over ("application
// launcher") and the main menu's own launches ("Main Menu") show them:
//   "The Palix Service Tool <launcher> could not find the following file: \n\n"
//   "The Palix Service Tool <launcher> could not launch the selected application: \n\n"
// and after the path "\n\nError: <number>     <description>    \n".
LaunchFailureTexts SuiteLauncherTexts(const QString& launcher);

// The box a tool shows when the main menu cannot be started.
struct HandOverBox {
  LaunchFailureTexts texts;
  QString title = QString::fromLatin1(kLaunchFailureTitle);
  int style = platform::mb::OKOnly;
};

// Starts the main menu by its full path in the program folder (never through
// the search path). When it cannot be started, shows the box naming that path
// and returns false.
bool HandOverToMainMenu(const HandOverBox& box);

}  // namespace common
