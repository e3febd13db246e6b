/*
 * Builds the message for a suite program that could not be started, and starts the main menu,
 * showing that message in a box when the start throws.
 */
#include "common/launch_failure.h"

#include "platform/app.h"
#include "platform/process.h"

namespace common {

QString LaunchFailureText(const LaunchFailureTexts& texts, const platform::Error& error, const QString& path) {
  // A missing file picks the notFound sentence and gets no error line.
  const bool missing = error.number() == platform::err::FileNotFound;
  QString text = missing ? texts.notFound : texts.notLaunched;
  text += QStringLiteral("     ") + path;
  // An unset errorLine adds nothing.
  if (!missing && texts.errorLine) text += texts.errorLine(error);
  return text;
}

LaunchFailureTexts SuiteLauncherTexts(const QString& launcher) {
  const QString lead = QStringLiteral("The Palix Service Tool ") + launcher;
  LaunchFailureTexts texts;
  texts.notFound = lead + QStringLiteral(" could not find the following file: \n\n");
  texts.notLaunched = lead + QStringLiteral(" could not launch the selected application: \n\n");
  texts.errorLine = [](const platform::Error& e) {
    return QStringLiteral("\n\nError: ") + QString::number(e.number()) + QStringLiteral("     ") + e.description() +
           QStringLiteral("    \n");
  };
  return texts;
}

bool HandOverToMainMenu(const HandOverBox& box) {
  // This one path is both started and named in the box text.
  const QString path = platform::ProgramPath(QString::fromLatin1(kMainMenuProgram));
  try {
    platform::StartProgram(path);
    return true;
  } catch (const std::exception&) {
    // The error number and description come from platform::CurrentError, read inside the handler
    // after the start has thrown.
    const platform::Error error = platform::CurrentError();
    platform::MsgBox(LaunchFailureText(box.texts, error, path), box.style, box.title);
    return false;
  }
}

}  // namespace common
