#pragma once
// PalixAWB's string table, compiled into the balancing core.
#include <QString>

namespace awb {

// Makes PalixAWB's table the one platform::LoadResString reads, and the
// tool's message the one that tells a help file is not installed.
void UseAWBStringTable();

// A text of the table (raises error 326 for an unknown id).
QString Res(int id);

}  // namespace awb
