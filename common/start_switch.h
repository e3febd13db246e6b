#pragma once
// The start switch of the suite's tools. The main menu starts each tool with
// " /Full"; each tool has its own rule for what counts as that switch.
#include <QString>

namespace common::switches {

// The flash download wizard's rule: the first piece of the command line, split
// at single spaces, contains "/FULL" once upper-cased ("/full", "x/FULLy";
// not " /FULL", whose first piece is empty, nor "foo /FULL").
bool FirstTokenCarriesSwitch(const QString& commandLine);

// The balancing tool's rule: the whole line, trimmed of blanks and
// upper-cased, is "/FULL".
bool WholeLineIsSwitch(const QString& commandLine);

// True when text ends in ".pcf" (any case) and names an existing file, not a
// folder; a relative name is tested against the current folder. Quotation
// marks are part of the name.
bool NamesExistingPcfFile(const QString& text);

// The configuration builder's rule: the whole trimmed line is "/FULL", or it
// names an existing ".pcf" file (as when a configuration file is opened with
// the builder).
bool WholeLineIsSwitchOrPcfFile(const QString& commandLine);

// The command line trimmed of leading and trailing blanks (spaces only).
QString TrimBlanks(const QString& commandLine);

}  // namespace common::switches
