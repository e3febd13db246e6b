#pragma once
// Writing a file that takes the place of an old one: the one way every
// program saves a file. The new file is written beside the old one, under a
// temporary name that stays within the file system's limit of a name, and
// takes its place only once all of it is on the disk (every byte, the sync
// to disk and the rename checked); a write that fails (a full disk, the
// file-size limit, no right to write, a name that cannot be renamed over)
// leaves the old file as it was and nothing behind, and gives the system's
// reason. A link stays a link: the file it leads to takes the new contents,
// and keeps its permission bits.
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
