/*
 * Tests a command line against each tool's start-switch rule, each rule comparing upper-cased text
 * with "/FULL"; the whole-line rules share TrimBlanks.
 */
#include "common/start_switch.h"

#include <QFileInfo>

namespace common::switches {

namespace {
constexpr const char* Switch = "/FULL";
}  // namespace

QString TrimBlanks(const QString& commandLine) {
  qsizetype first = 0;
  qsizetype last = commandLine.size();
  while (first < last && commandLine.at(first) == QLatin1Char(' ')) ++first;
  while (last > first && commandLine.at(last - 1) == QLatin1Char(' ')) --last;
  return commandLine.mid(first, last - first);
}

bool FirstTokenCarriesSwitch(const QString& commandLine) {
  // An empty command line has no piece at all.
  if (commandLine.isEmpty()) return false;
  // section gives the text before the first space, which is empty when the line starts with one.
  const QString token = commandLine.section(QLatin1Char(' '), 0, 0);
  return token.toUpper().contains(QLatin1String(Switch));
}

bool WholeLineIsSwitch(const QString& commandLine) {
  return TrimBlanks(commandLine).toUpper() == QLatin1String(Switch);
}

bool NamesExistingPcfFile(const QString& text) {
  // The extension test ignores case, while the file test uses the text as given.
  if (text.right(4).toUpper() != QLatin1String(".PCF")) return false;
  const QFileInfo info(text);
  // exists alone would also accept a folder.
  return info.exists() && info.isFile();
}

bool WholeLineIsSwitchOrPcfFile(const QString& commandLine) {
  const QString line = TrimBlanks(commandLine);
  return line.toUpper() == QLatin1String(Switch) || NamesExistingPcfFile(line);
}

}  // namespace common::switches
