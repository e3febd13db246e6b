#include "configbuilder/workspace/cFileOps.h"
#include "configbuilder/workspace/fs_error.h"
#include "configbuilder/workspace/fs_util.h"
#include "configbuilder/workspace/message_box_cb.h"
#include "configbuilder/workspace/modMain.h"
#include "configbuilder/workspace/paste_window.h"
#include "platform/clock.h"
#include "platform/process_state.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fsutil;

namespace {

constexpr int CopyPasteTitle = 5030;
constexpr int CutPasteTitle = 5031;
constexpr int SubFolderClash = 5032;
constexpr int PasteFailed = 5033;
constexpr int SubFolderClashMulti = 5034;
constexpr int PasteOntoSource = 5035;
constexpr int PasteOutOfFolder = 5036;
constexpr int SourceDeleteFailed = 5003;
constexpr int ConfirmReplaceTitle = 5330;
constexpr int ReplaceReadOnlyFile = 5331;
constexpr int ReplaceFile = 5332;
constexpr int ReplaceExisting = 5333;
constexpr int ReplaceWithSource = 5334;
constexpr int CopyOfName = 2002;
constexpr int CopyNOfName = 2003;
constexpr int LineOK = 1213;
constexpr int LineFailed = 1214;
constexpr int LineAborted = 1215;
constexpr short ContinueCaption = 1304;
constexpr short AbortCaption = 1305;

// Continue (Yes) or Abort (No), with the critical icon.
constexpr long ContinueOrAbort = MessageBoxCB::YesNo;

// A numbered paste lets the window's messages through after its first copy
// and then whenever this much time has passed since, not after every copy:
// a Cancel is seen within a blink, and a paste of many small files is not
// held up by a turn of the event loop for each.
constexpr int MessagesPaceMs = 50;

// "%0.0 KB, modified on %s" of an existing file.
QString SizeAndDate(int textId, const QString& path) {
  const QFileInfo info(path);
  const QString when = QLocale::system().toString(info.lastModified(), QLocale::ShortFormat);
  return modMain::FormatMsg(textId, static_cast<double>(info.size()) / 1024.0, when);
}

[[noreturn]] void RaiseErrno(int error) {
  const platform::Error e = fserror::FromErrno(error, true);
  platform::Raise(e.number(), e.description());
}

// Copies the contents, the permission bits and the modification time of
// from to to. The copy is written under a temporary name in to's folder and
// then takes to's place in one step: a file (or link) of that name stays
// whole until the copy is complete, a link is replaced, never written
// through, and a copy that fails leaves nothing behind.
void CopyOver(const QString& from, const QString& to) {
  const int in = ::open(Native(from).constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) RaiseErrno(errno);
  struct stat st {};
  if (::fstat(in, &st) != 0) {
    const int error = errno;
    ::close(in);
    RaiseErrno(error);
  }
  QByteArray temporary = Native(WithSeparator(ParentOf(to)) + QStringLiteral(".palix-paste-XXXXXX"));
  const int out = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    RaiseErrno(error);
  }
  int error = 0;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    for (ssize_t done = 0; done < n && error == 0;) {
      const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno != EINTR) error = errno;
      if (w > 0) done += w;
    }
    if (error != 0) break;
  }
  if (error == 0) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    ::fchmod(out, st.st_mode & 07777);
  }
  // The file replaced is only given up for a copy that reached the disk.
  struct stat existing {};
  const bool replacing = ::lstat(Native(to).constData(), &existing) == 0;
  if (error == 0 && replacing && ::fsync(out) != 0) error = errno;
  if (::close(out) != 0 && error == 0) error = errno;
  ::close(in);
  if (error == 0 && ::rename(temporary.constData(), Native(to).constData()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.constData());
    RaiseErrno(error);
  }
}

// Moves from to to (replacing a file of that name); across file systems a
// copy followed by the removal of the source.
void MoveOver(const QString& from, const QString& to) {
  if (::rename(Native(from).constData(), Native(to).constData()) == 0) return;
  if (errno != EXDEV) RaiseErrno(errno);
  CopyOver(from, to);
  if (::unlink(Native(from).constData()) != 0) RaiseErrno(errno);
}

// Removes a directory entry, read-only or not (a link goes, never what it
// points to; a file's own write bit plays no part in its removal).
void RemoveEntry(const QString& path) {
  if (::unlink(Native(path).constData()) != 0 && errno != ENOENT) RaiseErrno(errno);
}

pastewindow::Factory g_factory;
const platform::state::Registration kFactoryState(
    "configuration builder paste window", platform::state::Kind::Reset, [] { return static_cast<bool>(g_factory); },
    [] { g_factory = nullptr; });

}  // namespace

namespace pastewindow {

void SetFactory(Factory factory) { g_factory = std::move(factory); }

std::unique_ptr<PasteNWindow> Create() {
  if (!g_factory) platform::Raise(platform::err::ObjectNotSet);
  return g_factory();
}

}  // namespace pastewindow

QString cFileOps::NumberedTemplate(const QString& base) {
  QString pattern = AddPCFExtension(QString(base).replace(QLatin1String("[#]"), QLatin1String("%0")), true);
  if (!pattern.contains(QLatin1String("%0"))) pattern.insert(pattern.lastIndexOf('.'), QLatin1String(" (%0)"));
  return pattern;
}

bool cFileOps::CheckPasteTarget(QString& sTarget, bool bCutMode, int title, bool bMulti) {
  bool result = true;
  try {
    if (sTarget.trimmed().isEmpty()) return result;
    const QString name = NameOf(sTarget);
    if (IsFolder(sTarget)) {
      const QString text =
          modMain::ReplaceTextToken(modMain::LoadResText(bMulti ? SubFolderClashMulti : SubFolderClash), name);
      if (bMulti) {
        if (Ask(title, text, MessageBoxCB::IconCritical, ContinueOrAbort, ContinueCaption, AbortCaption) ==
            MessageBoxCB::ResultNo)
          result = false;
      } else {
        Report(title, text);
      }
      sTarget.clear();
    } else if (IsFile(sTarget)) {
      const QString text =
          modMain::ReplaceTextToken(modMain::LoadResText(IsReadOnly(sTarget) ? ReplaceReadOnlyFile : ReplaceFile),
                                    name) +
          SizeAndDate(ReplaceExisting, sTarget) + SizeAndDate(ReplaceWithSource, *m_oFile);
      // Yes keeps the existing file until the paste puts the new one in its place.
      if (Ask(ConfirmReplaceTitle, text, bCutMode ? MessageBoxCB::IconMove : MessageBoxCB::IconReplace,
              MessageBoxCB::YesNo + MessageBoxCB::DefaultButton2) != MessageBoxCB::ResultYes)
        sTarget.clear();
    }
  } catch (...) {
    // The paste goes on with what was decided.
  }
  return result;
}

void cFileOps::PasteFile(const QString& sFilename, bool bCutMode) {
  const int title = bCutMode ? CutPasteTitle : CopyPasteTitle;
  QString target;
  try {
    if (!AcquireCurrentFolder(title) || !AcquireFile(sFilename, title)) return;
    const QString folder = *m_oFolder;
    const bool sameFolder = WithSeparator(ParentOf(sFilename)) == WithSeparator(folder);
    if (sameFolder && bCutMode) {
      FilePasted.raise(sFilename);
      return;
    }
    if (sameFolder) target = MakeUniqueName(folder, NameOf(sFilename), CopyOfName, CopyNOfName, title);
    else target = WithSeparator(folder) + NameOf(sFilename);
  } catch (...) {
    return;  // its message has been shown
  }
  try {
    // The source itself (reached through another path) is never replaced.
    if (SameEntry(target, sFilename)) {
      Report(title, modMain::ReplaceTextToken(modMain::LoadResText(PasteOntoSource), NameOf(target)));
      return;
    }
    CheckPasteTarget(target, bCutMode, title, false);
    if (target.isEmpty()) return;
    if (bCutMode) {
      MoveOver(sFilename, target);
      m_oFile = target;
    } else {
      CopyOver(sFilename, target);
    }
    FilePasted.raise(target);
  } catch (...) {
    const platform::Error e = platform::CurrentError();
    ReportError(title, PasteFailed, NameOf(target), e);
  }
}

void cFileOps::PasteFileN(const QString& sFilename, bool bCutMode) {
  const int title = bCutMode ? CutPasteTitle : CopyPasteTitle;
  try {
    if (!AcquireCurrentFolder(title) || !AcquireFile(sFilename, title)) return;
  } catch (...) {
    return;
  }
  const QString folder = WithSeparator(*m_oFolder);
  std::unique_ptr<PasteNWindow> dlg;
  try {
    dlg = pastewindow::Create();
    QString sourceName = NameOf(sFilename);
    if (!dlg->PasteN(sourceName)) return;
  } catch (...) {
    return;  // no window: nothing is pasted
  }

  QString base = dlg->Target();
  const QString pattern = NumberedTemplate(base);
  // A name, not a path: the copies stay in the current folder.
  if (pattern.contains('/') || pattern.contains(QChar(0))) {
    try {
      Report(title, modMain::ReplaceTextToken(modMain::LoadResText(PasteOutOfFolder), base));
    } catch (...) {
    }
    return;
  }

  double n = static_cast<double>(dlg->StartNumber());
  long left = dlg->Copies();
  const long step = dlg->IncrementInterval();
  long made = 0;
  bool waitForClose = false;
  QString lastPasted;
  std::int64_t messagesAtMs = -1;  // on the platform clock; -1: not yet
  while (left > 0) {
    QString target = folder + modMain::ReplaceNumberToken(pattern, n);
    bool failed = true;
    try {
      QString line = target;
      dlg->Status(line, false, false);
      if (SameEntry(target, sFilename)) {
        const QString text = modMain::ReplaceTextToken(modMain::LoadResText(PasteOntoSource), NameOf(target));
        if (Ask(title, text, MessageBoxCB::IconCritical, ContinueOrAbort, ContinueCaption, AbortCaption) ==
            MessageBoxCB::ResultNo)
          left = 0;
        target.clear();
      } else if (!CheckPasteTarget(target, bCutMode, title, true)) {
        left = 0;
      }
      if (!target.isEmpty()) {
        try {
          CopyOver(sFilename, target);
          lastPasted = target;
          ++made;
          failed = false;
        } catch (...) {
          const platform::Error e = platform::CurrentError();
          if (Ask(title, modMain::LoadMsg(PasteFailed, NameOf(target), e.number(), e.description()),
                  MessageBoxCB::IconCritical, ContinueOrAbort, ContinueCaption, AbortCaption) == MessageBoxCB::ResultNo)
            left = 0;
        }
      }
      QString result = modMain::LoadResText(failed ? LineFailed : LineOK);
      dlg->Status(result, true, false);
      if (failed) waitForClose = true;
      const std::int64_t now = platform::CurrentClock().elapsedMs();
      if (messagesAtMs < 0 || now - messagesAtMs >= MessagesPaceMs) {
        platform::DoEvents();
        messagesAtMs = now;
      }
      if (dlg->AbortPaste()) {
        QString aborted = modMain::LoadResText(LineAborted);
        dlg->Status(aborted, false, true);
        waitForClose = true;
        left = 0;
      } else if (left > 0) {
        --left;
        n += static_cast<double>(step);
      }
    } catch (...) {
      // This copy's failure was reported; the next number follows.
      waitForClose = true;
      if (left > 0) {
        --left;
        n += static_cast<double>(step);
      }
    }
  }
  try {
    if (made > 0) {
      if (bCutMode && !waitForClose) {
        try {
          RemoveEntry(sFilename);
        } catch (...) {
          ReportError(title, SourceDeleteFailed, NameOf(sFilename), platform::CurrentError());
        }
      }
      FilePasted.raise(lastPasted);
    }
    if (waitForClose) dlg->WaitForOkay();
  } catch (...) {
    // Ends silently.
  }
}
