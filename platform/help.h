#pragma once
// Help requests: a help file and a context id. The suite's help files are
// opened with the desktop's handler where one exists, silently nothing
// otherwise. Every request is recorded so tests can see what was asked.
#include <QList>
#include <QString>

class QObject;

namespace platform {

// The help context of a window, kept on the window itself (0 where none was
// set, and for no window).
int HelpContextID(const QObject* window);
void SetHelpContextID(QObject* window, int context);

struct HelpRequest {
  QString helpFile;  // full path as the caller built it
  int context = 0;
};

void ShowHelp(const QString& helpFile, int context);

// The requests made so far in this process, oldest first.
QList<HelpRequest> HelpRequests();
void ClearHelpRequests();

}  // namespace platform
