#pragma once
// Writing a file that takes the place of an old one: the one way every
// program saves a file. The new file is written beside the old one, under a
// temporary name of the writer's own ("<name>.saving-" and six characters,
// within the file system's limit of a name: platform::NameBeside; the first
// of a few known ones that is free, else random ones),
// and takes its place only once all of it is on the disk (every byte, the
// sync to disk and the rename checked); the folder is then synced too, so
// that the new name outlasts a power cut, and only then is the save done. A
// write that fails (a full disk, the file-size limit, no right to write, a
// name that cannot be renamed over) leaves the old file as it was and nothing
// behind, and gives the system's reason. A link stays a link: the file it
// leads to takes the new contents, and keeps its permission bits.
#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace platform {

struct WholeFileOptions {
  // The file is made only where no file has its name: one that has it (put
  // there since the caller looked) stays as it is, and nothing is written.
  bool onlyNew = false;
  // The caller holds the file's lock (platform::FileLock), so no other
  // writer is writing it: the temporaries that earlier writes of the file
  // left when they were cut off (the program killed) are removed first,
  // those of the copies kept of it (platform::KeepBeside) too. The folder is
  // not read for them (it may hold thousands of files) unless a write of
  // the file was found cut off (its temporary under one of the first names
  // a writer tries).
  bool underLock = false;
  // The temporary is named as one of the file at this path (in the same
  // folder) is, so that that file's writer under its lock removes it when
  // a write cut it off: for a copy kept beside that file.
  QString temporaryOf = {};
};

// What a write came to.
struct WholeFileWrite {
  QString why;             // "" when the file holds the bytes, on the disk with its folder
  bool inPlace = false;    // the new file has the name (also when why says its folder could not be synced)
  bool nameTaken = false;  // onlyNew: another file has the name, and nothing was written
};

// Writes bytes to path.
[[nodiscard]] WholeFileWrite WriteWholeFileAs(const QString& path, const QByteArray& bytes,
                                              const WholeFileOptions& options);

// Writes bytes to path; an empty text when the file holds them, else why it
// could not be written ("No space left on device", "File too large", ...).
[[nodiscard]] QString TryWriteWholeFile(const QString& path, const QByteArray& bytes,
                                        const WholeFileOptions& options = {});

// The same; raises error 75 "Path/File access error: <path>: <why>" when the
// file cannot be written.
void WriteWholeFile(const QString& path, const QByteArray& bytes, const WholeFileOptions& options = {});

// Removes what writes of the file at path that were cut off left beside it
// (its temporaries, and those of the copies kept of it), as a write under
// the file's lock does before it writes: the caller holds that lock.
void RemoveCutOffTemporaries(const QString& path);

// Puts on the disk what was appended to the open file fd (its data, not its
// times): 0, or the system's error number.
int SyncData(int fd);
// Puts the folder of the file at path on the disk (its names: a file made,
// renamed or removed in it): "" or why not. A file system that has no such
// sync (it keeps its names on the disk itself) counts as done.
[[nodiscard]] QString SyncFolderOf(const QString& path);
// Removes the file at path; False when it could not be.
bool RemoveFile(const QString& path);

namespace detail {
// The system calls behind every whole-file write, folder sync, data sync and
// removal above, in one table, so that a test can record them in order or
// make one fail (platform/testing/file_calls.h). rename is renameat2's in
// the working folder.
struct FileCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* bytes, size_t count);
  int (*fsync)(int fd);
  int (*fdatasync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to, unsigned flags);
  int (*link)(const char* from, const char* to);
  int (*unlink)(const char* path);
};
// The system's calls.
const FileCalls& SystemFileCalls();
// The calls in use; calls (nullptr: the system's) takes their place.
const FileCalls& CurrentFileCalls();
void UseFileCalls(const FileCalls* calls);
}  // namespace detail

}  // namespace platform
