#pragma once
// Copies kept beside a file: another program's version of it found in its
// place, or a damaged or foreign journal, kept before anything is written
// over it, as "<file>.<what>-<yyyyMMdd-hhmmss>" ("-2", "-3", ... when that
// name is taken, a link included: nothing is written through one).
//
// A file whose name leaves no room for that ending within the file system's
// limit of a name keeps its copies under its name cut (on a whole
// character) before its extensions (".awb.journal"), with "~" and eight hex
// digits of the whole name's SHA-1 in the cut's place, so that the copy can
// always be made and the copies of two files whose long names begin alike
// stay apart. A file beside another under the other's name and an ending
// (its lock, "<file>.lock") is named by the same rule.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// The name (with its folder, as path gives it) of the file beside the file
// at path under its name and ending (".lock"): path and ending, or, where
// that would not fit, path's name cut and marked as above, and ending.
QString NameBeside(const QString& path, const QString& ending);
// The same for a path in the system's encoding, whatever bytes its name holds.
QByteArray NativeNameBeside(const QByteArray& path, const QByteArray& ending);

// A free name (with its folder) for a copy of the file at path kept as what,
// stamped with the time now.
QString FreeKeptName(const QString& path, const QString& what);

// The copies kept beside path as any of whats, with their folder.
QStringList KeptCopies(const QString& path, const QStringList& whats);

// Keeps bytes beside the file at path as what (platform::TryWriteWholeFile,
// its temporary named as one of the file's: WholeFileOptions::temporaryOf);
// bytes already kept so are not kept again. Returns the name (no folder)
// they are kept under, or "" with the reason in whyNot (when given).
QString KeepBeside(const QString& path, const QString& what, const QByteArray& bytes, QString* whyNot);

}  // namespace platform
