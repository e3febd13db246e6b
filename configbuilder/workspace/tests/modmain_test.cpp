/*
 * Tests the text helpers. ReplaceNumberToken fills a %0 number token and ReplaceTextToken fills a
 * %s text token, each filling only the first token left. LoadMsg and FormatMsg fill messages in a
 * fixed order, and LoadResText falls back to a text when a string is missing. FormatProgramID and
 * GetAppVersion format their texts, and LocalizeCaption swaps a caption for a numbered string.
 * GetSharedConfigsFolder keeps the shared folder once it has been found. Tests that read strings
 * by number run under the CBTest fixture.
 */
#include "configbuilder/workspace/modMain.h"
#include "configbuilder/workspace/tests/cb_fixture.h"
#include "outside/helpers/registry_helper.h"

#include <QDir>

using helpers::RegistryHelper;

namespace {

using cbtest::CBTest;

// A token is %0, optionally followed by more zeros and a point with further zeros. The zeros
// before the point set the minimum integer digits, and those after it set the decimals, with
// rounding. For example, "%000" with 7 gives "007", and "%0.0" with 2.46 gives "2.5".
TEST_F(CBTest, TokensFillTheFirstRemainingTokenOfTheirKind) {
  struct Case {
    QString text;
    double number;
    QString expected;
  } cases[] = {
      {"Scanned %0 of %0 files...", 12, "Scanned 12 of %0 files..."},
      {"%0.0 KB", 2.5, "2.5 KB"},
      {"%0.0 KB", 2.46, "2.5 KB"},
      {"New Folder (%0)", 3, "New Folder (3)"},
      {"Box %000", 7, "Box 007"},
      {"%0.x", 2.5, "3.x"},  // the point belongs to the pattern: no decimals
      {"%0.00x", 1.234, "1.23x"},
      {"no token", 1, "no token"},
      {"%s and %0", 5, "%s and 5"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(modMain::ReplaceNumberToken(c.text, c.number), c.expected) << c.text.toStdString();
  // The first call uses up the first %0, so the second call fills the one after it.
  EXPECT_EQ(modMain::ReplaceNumberToken(modMain::ReplaceNumberToken("Scanned %0 of %0 files...", 1), 2),
            "Scanned 1 of 2 files...");

  // Only the first %s is replaced, and the inserted value is not searched again, so its own %s
  // stays.
  EXPECT_EQ(modMain::ReplaceTextToken("Copy of %s", "a%sb.pcf"), "Copy of a%sb.pcf");
  EXPECT_EQ(modMain::ReplaceTextToken("\"%s\" to \"%s\"", "a"), "\"a\" to \"%s\"");
  EXPECT_EQ(modMain::ReplaceTextToken("plain", "a"), "plain");
  EXPECT_EQ(modMain::ReplaceTextToken("100%S", "a"), "100%S");  // case-sensitive
}

// LoadMsg fills the first %s with the first text, the first %0 with the number and the next %s
// with the second text, in that order.
TEST_F(CBTest, LoadMsgFillsTextNumberTextAndNeverSearchesAValueAgain) {
  EXPECT_EQ(modMain::LoadMsg(5002, "/cfg/box.pcf", 53, "File not found"),
            "An unexpected error has occurred while trying to access the file \"/cfg/box.pcf\".  Correct the problem "
            "and try again.\nError: (53) File not found.");
  // A file name holding the tokens shows as it is.
  EXPECT_EQ(modMain::LoadMsg(5002, "a%s%0.pcf", 70, "Permission denied"),
            "An unexpected error has occurred while trying to access the file \"a%s%0.pcf\".  Correct the problem "
            "and try again.\nError: (70) Permission denied.");
  // The second text goes to the message's second %s, not to the %s that the first value brought
  // in.
  EXPECT_EQ(modMain::LoadMsg(5311, "old %s", 0, "new"),
            "Are you sure you want to rename the read-only folder \"old %s\" to \"new\"?  ");
  EXPECT_EQ(modMain::FormatMsg(5014, 75, "Path/File access error"),
            "An unexpected error has occurred while trying to rename the file.  Correct the problem and try "
            "again.\nError: (75) Path/File access error.");
  // FormatMsg also takes the message text itself in place of a string number.
  EXPECT_EQ(modMain::FormatMsg(QString("%s: %0"), 3, "x"), "x: 3");
}

TEST_F(CBTest, MissingStringGivesTheInternalErrorText) {
  EXPECT_EQ(modMain::LoadResText(101), "Palix Configuration Builder");
  // The fallback text names the missing string number.
  EXPECT_EQ(modMain::LoadResText(9999), "Internal Error: 326, Loading String Resource #9999");
}

TEST(ModMain, ProgramIdAndVersionTexts) {
  // Only a 16-character ID is split, into groups of 6, 4, 4 and 2 joined by dashes; 15 or 17
  // characters come back unchanged.
  EXPECT_EQ(modMain::FormatProgramID("ABCDEF0123456789"), "ABCDEF-0123-4567-89");
  EXPECT_EQ(modMain::FormatProgramID("ABCDEF012345678"), "ABCDEF012345678");
  EXPECT_EQ(modMain::FormatProgramID("ABCDEF0123456789A"), "ABCDEF0123456789A");
  // The minor number is padded to two digits and the build to at least four, so 12345 is shown
  // whole.
  EXPECT_EQ(modMain::GetAppVersion({1, 2, 35}), "1.02.0035");
  EXPECT_EQ(modMain::GetAppVersion({1, 10, 12345}), "1.10.12345");
  EXPECT_EQ(modMain::GetAppVersion(), "1.01.0000");
}

TEST_F(CBTest, CaptionsWithANumberPrefixAreLocalised) {
  EXPECT_EQ(modMain::LocalizeCaption("1301:&Yes"), "&Yes");
  // Spaces in the number prefix are ignored, so " 13 00 " looks up string 1300, and that string's
  // text replaces the whole caption, ampersand and all.
  EXPECT_EQ(modMain::LocalizeCaption(" 13 00 :&OK"), "OK");
  // An unknown number, a prefix that is not a number and an empty prefix all leave the caption as
  // given.
  EXPECT_EQ(modMain::LocalizeCaption("9999:Kept"), "9999:Kept");
  EXPECT_EQ(modMain::LocalizeCaption("Time: 10"), "Time: 10");
  EXPECT_EQ(modMain::LocalizeCaption(":x"), ":x");
  EXPECT_EQ(modMain::LocalizeCaption("&Plain"), "&Plain");
}

TEST(ModMain, SharedConfigsFolderIsKeptOnlyOnceItExists) {
  const QString folder = RegistryHelper().SharedDataFolder("Holmak Shared\\Configs");
  QDir(folder).removeRecursively();
  // Nothing is kept while the folder is missing, so a later call looks again.
  EXPECT_EQ(modMain::GetSharedConfigsFolder(), "");
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_EQ(modMain::GetSharedConfigsFolder(), folder);
  QDir(folder).removeRecursively();
  EXPECT_EQ(modMain::GetSharedConfigsFolder(), folder);  // found once, kept
}

}  // namespace
