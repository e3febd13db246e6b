/*
 * Tests the string table: UseStringTable loads a file of identifier-tab-text lines, and
 * LoadResString and HasResString look up the table last loaded. Failures come as Error numbers:
 * 326 for an unknown identifier, 53 for a missing file, and 321 for a bad line, with the file and
 * line named. A table that fails to load leaves the one in use in place.
 */
#include "platform/strings.h"

#include "platform/error.h"
#include "platform/testing/test_env.h"

#include <QFile>
#include <gtest/gtest.h>

using platform::Error;
using platform::HasResString;
using platform::LoadResString;
using platform::UseStringTable;

namespace {

const QString kTable = QStringLiteral(":/strings/Test.txt");

// Returns the Error's number, or 0 if fn raises nothing; description is written only when an Error
// is caught.
long ErrorOf(const std::function<void()>& fn, QString* description = nullptr) {
  try {
    fn();
  } catch (const Error& e) {
    if (description) *description = e.description();
    return e.number();
  }
  return 0;
}

// The QFile closes when it goes out of scope, so the content is written before the path is
// returned.
QString WriteTable(const QByteArray& content) {
  const QString path = platform::testing::MakeTempFolder("strings") + "/table.txt";
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(content);
  return path;
}

}  // namespace

TEST(StringTable, CompiledInTableWithEscapesCommentsAndBlankLines) {
  UseStringTable(kTable);
  EXPECT_EQ(LoadResString(100), "Plain text");
  EXPECT_EQ(LoadResString(101), "Two\nlines, a\ttab and a \\ backslash");
  EXPECT_EQ(LoadResString(102), "With\tinner tab");
  EXPECT_TRUE(HasResString(102));
  EXPECT_FALSE(HasResString(103));
}

TEST(StringTable, MissingIdRaises326AndMissingTableRaises53) {
  UseStringTable(kTable);
  QString description;
  EXPECT_EQ(ErrorOf([] { LoadResString(999); }, &description), 326);
  EXPECT_EQ(description, "Resource with identifier '999' not found");

  EXPECT_EQ(ErrorOf([] { UseStringTable(":/strings/None.txt"); }, &description), 53);
  EXPECT_TRUE(description.contains(":/strings/None.txt"));
  EXPECT_EQ(LoadResString(100), "Plain text");  // the table in use stays
}

TEST(StringTable, MalformedLinesRaise321NamingTheFileAndLine) {
  struct Case {
    const char* content;
    int line;
  };
  const Case cases[] = {
      {"1\tone\n2 two\n", 2},                   // no tab
      {"# c\n\nx1\tone\n", 3},                  // identifier not a number
      {"\tone\n", 1},                           // empty identifier
      {"1\tone\n2\tbad \\q escape\n", 2},       // unknown escape
      {"1\tends in \\\n", 1},                   // lone backslash at the end
      {"1\tone\r\n2\ttwo\r\n1\tagain\r\n", 3},  // identifier twice
  };
  UseStringTable(kTable);
  for (const Case& c : cases) {
    const QString path = WriteTable(c.content);
    QString description;
    EXPECT_EQ(ErrorOf([&] { UseStringTable(path); }, &description), 321) << c.content;
    EXPECT_TRUE(description.contains(path)) << description.toStdString();
    EXPECT_TRUE(description.contains(QStringLiteral("line %1").arg(c.line))) << description.toStdString();
  }
  EXPECT_TRUE(HasResString(100));  // a bad table replaces nothing

  // A table that loads replaces the whole earlier one, so identifier 100 is gone.
  UseStringTable(WriteTable("7\tseven\r\n8\t\r\n"));  // Windows line ends; empty text
  EXPECT_EQ(LoadResString(7), "seven");
  EXPECT_EQ(LoadResString(8), "");
  EXPECT_FALSE(HasResString(100));
}
