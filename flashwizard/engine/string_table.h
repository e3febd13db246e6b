#pragma once
// PalixFDW's string table, compiled into the engine library.
#include <QString>

namespace fdw {

// Makes PalixFDW's table the one platform::LoadResString reads, and the
// wizard's box the one that tells a help file is not installed.
void UseFDWStringTable();

// A text of the table (raises error 326 for an unknown id).
QString Res(int id);
// Whether the table has that id.
bool HasRes(int id);

}  // namespace fdw
