#pragma once
// Writing a file that takes the place of an old one: the one way every
// program saves a file. The new file is written beside the old one and takes
// its place only once all of it is on the disk; a write that fails (a full
// disk, the file-size limit, no right to write) leaves the old file as it
// was and nothing behind.
//
// QSaveFile alone is not enough: it takes a write that the disk cut short
// for a whole one and, in this Qt, commits the short file in the old one's
// place. Every byte, the flush and the sync to disk are checked here first.
#include <QByteArray>
#include <QString>

namespace platform {

// Writes bytes to path; an empty text when the file holds them, else why it
// could not be written ("No space left on device", "File too large", ...).
[[nodiscard]] QString TryWriteWholeFile(const QString& path, const QByteArray& bytes);

// The same; raises error 75 "Path/File access error: <path>: <why>" when the
// file cannot be written.
void WriteWholeFile(const QString& path, const QByteArray& bytes);

}  // namespace platform
