#pragma once
// Help requests: a help file and a context id. The suite's help files are
// opened with the desktop's handler where one exists; a request whose help
// file is not there is told by the program's own box (none ships). Every
// request is recorded so tests can see what was asked.
#include <QList>
#include <QString>
#include <functional>

class QObject;

namespace platform {

// The help context of a window, kept on the window itself (0 where none was
// set, and for no window).
int HelpContextID(const QObject* window);
void SetHelpContextID(QObject* window, int context);

// Where every program's help files are installed: the folder "help" beside
// the programs (<program folder>/help), and a help file's full path there.
QString HelpFolder();
QString HelpFilePath(const QString& fileName);

struct HelpRequest {
  QString helpFile;  // full path as the caller built it
  int context = 0;
};

// Opens helpFile with the desktop's viewer; where there is no such file,
// the program's MissingHelpReport says so.
void ShowHelp(const QString& helpFile, int context);

// What the program shows for a request whose help file is not there, given
// the request with the full path that was looked for: its own box, its text
// from its string table. Each program's string-table set-up installs it;
// while none is installed, nothing is shown.
using MissingHelpReport = std::function<void(const HelpRequest& request)>;
void SetMissingHelpReport(MissingHelpReport report);

// The requests made so far in this process, oldest first.
QList<HelpRequest> HelpRequests();
void ClearHelpRequests();

}  // namespace platform
