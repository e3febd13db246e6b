// A suite program's start-up in a process of its own, for the tests of the
// shared start-up. Modes:
//   first <program>            plays the running copy: claims the program's
//                              name, registers its window, prints "ready",
//                              then "front" / "front restore" per request
//   claim <program>            claims the program's name only (a running
//                              copy without a window), prints "ready"
//   start <program> [args...]  drives the shared start-up as the program does;
//                              prints every message box as
//                              "box <title>|<text>" (line breaks as "\n") and
//                              at the end how far it came
// <program> is wizard, balancing or builder. A box is answered with the
// button named by $PALIX_PEER_ANSWER ("yes" or "no"), else OK.
#include "common/tests/program_rules.h"
#include "platform/app.h"
#include "platform/windowdir.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

void Say(const QString& line) {
  std::fputs(qPrintable(line + "\n"), stdout);
  std::fflush(stdout);
}

const char* NameOf(commontest::Reached reached) {
  switch (reached) {
    case commontest::Reached::HandedOver: return "handed over";
    case commontest::Reached::SecondCopyEnded: return "second copy ended";
    case commontest::Reached::Failed: return "failed";
    case commontest::Reached::Runs: return "runs";
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  const QString mode = args.value(0);
  const common::StartupRules rules = commontest::RulesOf(args.value(1));

  if ((mode == "first" || mode == "claim") && args.size() == 2) {
    if (platform::PrevInstance(rules.programName)) return 2;
    std::unique_ptr<platform::WindowRegistration> window;
    if (mode == "first") {
      window = std::make_unique<platform::WindowRegistration>(rules.firstCopyTitle, QStringLiteral("ThunderRT6FormDC"),
                                                              [](bool restore) {
                                                                Say(restore ? "front restore" : "front");
                                                              });
    }
    Say("ready");
    return app.exec();
  }
  if (mode == "start" && args.size() >= 2) {
    platform::SetCommandLine(args.mid(2).join(' '));
    const QString answer = qEnvironmentVariable("PALIX_PEER_ANSWER");
    platform::SetMessageBoxResponder([answer](const platform::MessageBoxRequest& box) {
      QString text = box.text;
      text.replace('\n', QLatin1String("\\n"));
      Say("box " + box.title + "|" + text);
      if (answer == "yes") return platform::mr::Yes;
      if (answer == "no") return platform::mr::No;
      return platform::mr::OK;
    });
    Say(NameOf(commontest::DriveStartUp(args.value(1))));
    return 0;
  }
  Say("unknown mode");
  return 1;
}
