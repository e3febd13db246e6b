#pragma once
// The file-system tests and the message helpers the file operations share.
// "Read-only" is the owner's write permission bit.
#include "platform/error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace fsutil {

QByteArray Native(const QString& path);
bool IsFolder(const QString& path);
// A directory entry that is not a folder (a dangling link counts as a file).
bool IsFile(const QString& path);
bool IsReadOnly(const QString& path);
// A symbolic link (dangling or not).
bool IsLink(const QString& path);
// True when both paths reach one file or folder (the same device and inode,
// links followed), however each path spells it.
bool SameEntry(const QString& a, const QString& b);
// Sets or lifts the owner's write bit; False when the mode cannot be changed.
bool SetOwnerWrite(const QString& path, bool writable);
QString NameOf(const QString& path);
QString ParentOf(const QString& path);
QString WithSeparator(QString folder);
// The files of a folder in the order the file system lists them (hidden ones
// included, sub-folders not).
QStringList FilesOf(const QString& folder);

// One read of a folder: the paths of its files (every entry that is not a
// folder or a link to one: hidden ones, links to files and to nothing,
// pipes) in the order the file system lists them, and whether it holds a
// sub-folder (or a link to one). Only links and entries of unknown type are
// looked up; an unreadable folder has neither.
struct FolderEntries {
  QStringList files;
  bool subFolder = false;
};
FolderEntries ReadFolder(const QString& folder);

// The program's message box with the title of string titleId.
long Ask(int titleId, const QString& text, long icon, long style, short btn1 = 0, short btn2 = 0);
// A critical message with OK.
void Report(int titleId, const QString& text);
// String textId filled with name, the error's number and its description.
void ReportError(int titleId, int textId, const QString& name, const platform::Error& e);

}  // namespace fsutil
