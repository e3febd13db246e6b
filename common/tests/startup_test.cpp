// The shared start-up driven as each of the three tools drives it: the
// switch test with the hand-over, and a second copy against a first copy that
// runs in a process of its own (the start-up peer).
#include "common/startup.h"
#include "common/tests/program_rules.h"
#include "common/tests/startup_fixture.h"
#include "common/window_classes.h"
#include "platform/app.h"
#include "platform/boundary.h"
#include "platform/file_lock.h"
#include "platform/testing/file_system_cases.h"
#include "platform/testing/scripted_boxes.h"
#include "platform/windowdir.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using commontest::Reached;
using platform::testing::ScriptedBoxes;
namespace mb = platform::mb;

// No case passes its tool's switch test, so each hands over to a main menu that either is missing
// or cannot run. The wizard uses the suite launcher's texts, with a space after each colon. The
// balancing tool and the builder use the table texts, which end at the colon, each with its own
// error line. Only the balancing tool adds the Critical icon.
TEST(SharedStartUp, WithoutItsSwitchEachToolHandsOverWithItsOwnBox) {
  const QString folder = platform::testing::MakeTempFolder("programs");
  // The hand-over looks for the main menu at path inside this temporary program folder.
  const commontest::ScopedProgramFolder programFolder(folder);
  const QString path = folder + "/Palix";
  struct Case {
    const char* program;
    const char* commandLine;
    bool menuRuns;  // a file at path that cannot run
    QString text;
    int style;
  };
  const Case cases[] = {
      {"wizard", "", false,
       "The Palix Service Tool application launcher could not find the following file: \n\n     " + path, mb::OKOnly},
      {"wizard", "foo /FULL", true,
       "The Palix Service Tool application launcher could not launch the selected application: \n\n     " + path +
           "\n\nError: 70     Permission denied    \n",
       mb::OKOnly},
      {"balancing", "/FULL /Config", false,
       "The Palix Service Tool application launcher could not find the following file:\n\n     " + path,
       mb::OKOnly + mb::Critical},
      {"balancing", "-FULL", true,
       "The Palix Service Tool application launcher could not launch the selected application:\n\n     " + path +
           "\n\nError: 70\tPermission denied",
       mb::OKOnly + mb::Critical},
      {"builder", "", false,
       "The Palix Service Tool application launcher could not find the following file:\n\n     " + path, mb::OKOnly},
      {"builder", "/FULL x", true,
       "The Palix Service Tool application launcher could not launch the selected application:\n\n     " + path +
           "\n\n     Error: (70)  Permission denied\n",
       mb::OKOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.commandLine);
    // Removing the file first keeps a case expecting "not found" from seeing the previous case's
    // file.
    QFile::remove(path);
    if (c.menuRuns) {
      QFile notAProgram(path);
      ASSERT_TRUE(notAProgram.open(QIODevice::WriteOnly));
    }
    platform::SetCommandLine(QString::fromLatin1(c.commandLine));
    ScriptedBoxes boxes;
    // The masks split the case's style into its button and icon parts: OKOnly + Critical expects
    // OKOnly buttons and the Critical icon.
    boxes.expect("Error Launching Product", c.text).buttons(c.style & mb::ButtonsMask).icon(c.style & mb::IconMask);
    // DriveStartUp reports HandedOver whenever PassGate fails, whether or not the main menu
    // started.
    EXPECT_EQ(commontest::DriveStartUp(c.program), Reached::HandedOver);
  }
}

// The wizard needs only its first piece to be the switch, in any case, with other words after it.
// The balancing tool allows blanks around the whole line. The builder also accepts an existing
// .pcf file.
TEST(SharedStartUp, WithItsSwitchEachToolPassesTheGate) {
  // (The running-copy test is left to the peer processes: a process claims
  // one program name for good.)
  const QString folder = platform::testing::MakeTempFolder("configs");
  QFile file(folder + "/box.pcf");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  struct Case {
    const char* program;
    QString commandLine;
  };
  const Case cases[] = {{"wizard", "/Full other words"},
                        {"balancing", " /full "},
                        {"builder", "/FULL"},
                        {"builder", folder + "/box.pcf"}};
  // Passing the gate means no hand-over and therefore no box.
  ScriptedBoxes none;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine.toStdString());
    platform::SetCommandLine(c.commandLine);
    EXPECT_TRUE(common::PassGate(commontest::RulesOf(c.program)));
  }
}

// The window registered under the title carries this process's pid and the ThunderRT6Main class.
// Its directory entry lasts only as long as the returned registration, so it is gone once the
// block ends.
TEST(SharedStartUp, TheApplicationWindowHasTheClassTheRunningToolCheckCounts) {
  {
    const auto app = common::RegisterApplicationWindow("PalixAWB", nullptr);
    const auto entry = platform::windows::FindByTitle("PalixAWB");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->className, "ThunderRT6Main");
    EXPECT_EQ(entry->pid, QCoreApplication::applicationPid());
  }
  EXPECT_FALSE(platform::windows::FindByTitle("PalixAWB").has_value());
  EXPECT_STREQ(common::windowclass::Wizard, "ThunderRT6FormDC");
  EXPECT_STREQ(common::windowclass::Menu, "ThunderRT6FormDC");
}

// A process of the start-up peer.
class Peer {
 public:
  // The peer binary's path comes from PALIX_STARTUP_PEER. PALIX_PEER_ANSWER is added only when an
  // answer is given, and otherwise the peer answers its boxes with OK.
  Peer(const QStringList& args, const QString& answer = QString()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!answer.isEmpty()) env.insert("PALIX_PEER_ANSWER", answer);
    process_.setProcessEnvironment(env);
    process_.start(QStringLiteral(PALIX_STARTUP_PEER), args);
  }
  // A peer still running is killed, so it cannot keep its program name claimed into later cases.
  ~Peer() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(20000);
    }
  }
  // The next line it prints ("" when it prints none in time).
  QString line() {
    // The wait applies only when no whole line is buffered yet. After a timeout, readLine returns
    // whatever is there, and trimming turns nothing into "".
    if (!process_.canReadLine()) (void)QTest::qWaitFor([&] { return process_.canReadLine(); }, 20000);
    return QString::fromUtf8(process_.readLine()).trimmed();
  }
  // Every line it prints until it ends.
  QStringList linesToEnd() {
    // Lines are read only after the process has ended, so the output is complete.
    const bool ended = QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, 20000);
    EXPECT_TRUE(ended) << "the peer did not end";
    QStringList lines;
    while (process_.canReadLine()) lines << QString::fromUtf8(process_.readLine()).trimmed();
    return lines;
  }

 private:
  QProcess process_;
};

// The first copy must print "ready" before the second starts, so its claim comes first. The second
// copy passes the gate with /FULL and reaches the single-instance step. On finding a first copy,
// the wizard asks for it to come forward without restoring it, and the others ask with restore.
// The builder asks before opening another copy, and answering "yes" leaves the first copy alone.
// Against a claim with no window, only the wizard reports error 5 and fails.
TEST(SharedStartUp, ASecondCopyBringsTheFirstForwardRestoringItWhereTheToolSaysSo) {
  const QString question =
      "box Palix Configuration Builder|Palix Configuration Builder is already running.\\n\\nDo you want to open "
      "another instance?";
  struct Case {
    const char* program;
    const char* firstCopy;  // "first": a running copy with its window; "claim": without; "": none
    const char* answer;
    QStringList second;  // what the second copy prints
    QString first;       // what the first copy hears
  };
  const Case cases[] = {
      {"wizard", "first", "", {"second copy ended"}, "front"},
      {"balancing", "first", "", {"second copy ended"}, "front restore"},
      {"builder", "first", "no", {question, "second copy ended"}, "front restore"},
      {"builder", "first", "yes", {question, "runs"}, ""},
      // No window to bring forward: the wizard reports it, the others end all the same.
      {"wizard",
       "claim",
       "",
       {"box Palix Flash Download Wizard|Error 5: Invalid procedure call or argument  The wizard will now shut down.",
        "failed"},
       ""},
      {"balancing", "claim", "", {"second copy ended"}, ""},
      {"builder", "claim", "no", {question, "second copy ended"}, ""},
      // The only copy runs.
      {"wizard", "", "", {"runs"}, ""},
      {"balancing", "", "", {"runs"}, ""},
      {"builder", "", "", {"runs"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.firstCopy + " " + c.answer);
    std::unique_ptr<Peer> first;
    // An empty firstCopy string means no first copy is started.
    if (*c.firstCopy) {
      first = std::make_unique<Peer>(QStringList{c.firstCopy, c.program});
      ASSERT_EQ(first->line(), "ready");
    }
    Peer second({"start", c.program, "/FULL"}, c.answer);
    EXPECT_EQ(second.linesToEnd(), c.second);
    // Only a "first" peer has a window, so only it prints the requests it hears.
    if (std::string(c.firstCopy) != "first") continue;
    // A request of this process's own comes after whatever the second copy asked.
    ASSERT_TRUE(platform::windows::BringToFront(commontest::RulesOf(c.program).firstCopyTitle, false));
    if (!c.first.isEmpty()) {
      EXPECT_EQ(first->line(), c.first);
    }
    EXPECT_EQ(first->line(), "front");
  }
}

// The closing sentence brings its own leading space, which, together with the one after the
// description, gives two spaces.
TEST(StartUpTexts, AFailedStartSaysTheErrorAndTheClosingSentence) {
  EXPECT_EQ(common::StartupFailureText(platform::Error(1234, "The window could not be made"),
                                       " The wizard will now shut down."),
            "Error 1234: The window could not be made  The wizard will now shut down.");
  ScriptedBoxes boxes;
  // An unhandled error is shown with an empty title, OK only and the Critical icon.
  boxes.expect("", "Error 76: Path not found").buttons(mb::OKOnly).icon(mb::Critical);
  platform::boundary::ReportUnhandledError(platform::Error(76, "Path not found"));
}

// The settings store as a program starts: what it cannot use is told in one
// box, naming the file, with the program's sentence for what it does then;
// only a store it cannot read, where the program cannot start without one,
// ends the program (with 1).
enum class Store { Fine, Damaged, Unreadable, Locked, NoLockFile, Later };
struct StoreCase {
  const char* name;
  Store store;
  bool endsWithout;   // the program cannot start without a store it can read
  const char* error;  // the start of the box's text after "Error ", "" for no box
  int icon;
  const char* sentence;
};

// Tests are printed by case name instead of the struct's bytes.
void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

class SettingsStoreAtStartUp : public ::testing::TestWithParam<StoreCase> {};

TEST_P(SettingsStoreAtStartUp, WhatTheProgramCannotUseIsToldAndOnlyAnUnreadableStoreEndsIt) {
  const StoreCase& c = GetParam();
  // The registry file's path comes from the environment, and the test needs it set.
  const QString file = qEnvironmentVariable("PALIX_REGISTRY_FILE");
  ASSERT_FALSE(file.isEmpty());
  QFile::remove(file);
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Damaged gets truncated JSON. Later gets a store declaring version 99. Every other case gets
    // an empty file.
    f.write(c.store == Store::Damaged ? "{\"format\": broken"
            : c.store == Store::Later ? R"({"format": "palix-registry", "version": 99, "hives": {}})"
                                      : "");
  }
  // A folder the lock file cannot be made in: no program holds the lock.
  const QString folder = QFileInfo(file).absolutePath();
  QFile::remove(file + ".lock");
  if (c.store == Store::NoLockFile) QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  std::unique_ptr<platform::FileLock> holder;
  // The lock is held by this process for as long as CheckSettingsStore runs.
  if (c.store == Store::Locked) holder = std::make_unique<platform::FileLock>(file, 0);
  // Clearing every permission makes the file unreadable.
  if (c.store == Store::Unreadable) QFile::setPermissions(file, QFileDevice::Permissions());
  ScriptedBoxes boxes;
  // The box text goes on after the error with the program's sentence, so only its start is
  // matched.
  if (c.store != Store::Fine)
    boxes.expectStartingWith("Tool", "Error " + QString(c.error).replace("<file>", file)).icon(c.icon);
  bool startsOn = false;
  {
    platform::testing::PermissionsChecked rights;
    // The fifth text is the sentence for a store the program cannot do without. With it empty, an
    // unreadable store is told with "On defaults." instead, and the program goes on.
    startsOn = common::CheckSettingsStore(
        {"Tool", "On defaults.", "Not saved.", "Not writable.", c.endsWithout ? "Ends." : ""});
  }
  // Rights are restored before the assertions, so a failing expectation still leaves the file and
  // folder usable for later cases.
  QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // Ending is derived from the expected sentence. For "Ends." the check returns false,
  // ProgramEnded is true and the exit status is 1, and every other case gives false and 0.
  const bool ends = QString(c.sentence) == "Ends.";
  EXPECT_EQ(startsOn, !ends);
  EXPECT_EQ(platform::boundary::ProgramEnded(), ends);
  EXPECT_EQ(platform::boundary::ExitStatus(), ends ? 1 : 0);
  if (c.store == Store::Fine) {
    EXPECT_TRUE(boxes.shown().isEmpty());
    return;
  }
  ASSERT_EQ(boxes.shown().size(), 1);
  // The store's reason ends with its full stop, once, before the sentence.
  EXPECT_TRUE(boxes.shown()[0].text.endsWith(QStringLiteral(". ") + c.sentence)) << boxes.shown()[0].text.toStdString();
  // A reason already ending in a full stop must not gain a second: the later-version reason ends
  // "(1)." and is followed directly by " Not writable.".
  EXPECT_FALSE(boxes.shown()[0].text.contains(QStringLiteral(".. "))) << boxes.shown()[0].text.toStdString();
}

// Both unreadable cases share this text and differ only in endsWithout, which decides the icon
// (Exclamation or Critical) and the sentence.
constexpr const char* kUnreadable = "75: Path/File access error: the registry file <file> cannot be read";
// The naming lambda gives each instantiated test its case's name.
INSTANTIATE_TEST_SUITE_P(Stores, SettingsStoreAtStartUp,
                         ::testing::Values(StoreCase{"Fine", Store::Fine, true, "", 0, ""},
                                           StoreCase{"Damaged", Store::Damaged, true,
                                                     "321: The registry file <file> was damaged and has been set aside",
                                                     mb::Exclamation, "On defaults."},
                                           StoreCase{"UnreadableWhereTheProgramGoesOn", Store::Unreadable, false,
                                                     kUnreadable, mb::Exclamation, "On defaults."},
                                           StoreCase{"UnreadableWhereTheProgramEnds", Store::Unreadable, true,
                                                     kUnreadable, mb::Critical, "Ends."},
                                           StoreCase{"Locked", Store::Locked, true,
                                                     "75: Path/File access error: <file>: the lock file <file>.lock",
                                                     mb::Exclamation, "Not saved."},
                                           StoreCase{"LockFileCannotBeMade", Store::NoLockFile, true,
                                                     "75: Path/File access error: <file>: the lock file <file>.lock "
                                                     "cannot be taken (Permission denied)",
                                                     mb::Exclamation, "Not writable."},
                                           StoreCase{"OfALaterVersion", Store::Later, true,
                                                     "75: Path/File access error: the registry file <file> is of a "
                                                     "later version (99) than this program writes (1).",
                                                     mb::Exclamation, "Not writable."}),
                         [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

}  // namespace
