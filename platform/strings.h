#pragma once
// Each program's string table: one text file "id<TAB>text" per program,
// compiled in as a Qt resource, line breaks stored as "\n" (and "\t", "\\").
// Lines starting with "#" and blank lines are skipped.
#include <QString>

namespace platform {

// Makes the table at resourcePath (e.g. ":/strings/PalixFDW.txt") the one
// LoadResString reads. Raises error 53 when the resource is missing and 321
// naming the line when a line is malformed.
void UseStringTable(const QString& resourcePath);

// The text with that id; raises error 326 "Resource with identifier 'N' not
// found" when the table has no such id (or no table is in use).
QString LoadResString(int id);

// Whether the table has that id.
bool HasResString(int id);

}  // namespace platform
