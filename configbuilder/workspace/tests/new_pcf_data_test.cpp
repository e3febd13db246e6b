// The new-file dialog's column file, its name rules and the template copy.
#include "configbuilder/workspace/new_pcf_data.h"
#include "configbuilder/workspace/tests/cb_fixture.h"
#include "platform/testing/test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using newpcf::ColumnDef;

namespace {

QByteArray Item(const char* attributes, const char* header = "<ColumnHeader>H</ColumnHeader>",
                const char* name = "<ItemName>N</ItemName>") {
  // Builds one DataItem from raw attribute text; the default header and name make it complete, and
  // passing "" drops an element.
  return QByteArray("<DataItem ") + attributes + ">" + header + name + "</DataItem>";
}

// Wraps the items in an XML declaration and a root element, NewPCFData unless another root is
// given.
QByteArray Doc(const QByteArray& items, const char* root = "NewPCFData") {
  return QByteArray("<?xml version=\"1.0\"?><") + root + ">" + items + "</" + root + ">";
}

// Elements are matched by local name, so the x: prefix is ignored. The first ColumnHeader inside
// an item is taken even when nested, and later ones are ignored. Comments, other elements and
// stray text are skipped.
TEST(ColumnFile, AUsableFileGivesItsColumnsInOrder) {
  const QByteArray xml =
      "<?xml version=\"1.0\"?>\n<!-- columns -->\n<x:NewPCFData xmlns:x=\"urn:palix\">\n"
      "  <x:DataItem PID=\"No\" Alignment=\"c\" Width=\"1500 twips\">\n"
      "    <group><x:ColumnHeader>Device</x:ColumnHeader></group><x:ColumnHeader>second</x:ColumnHeader>\n"
      "    <x:ItemName>DeviceType</x:ItemName>\n"
      "  </x:DataItem>\n"
      "  <!-- a comment is skipped --><Other PID=\"Yes\"/>text is skipped\n"
      "  <x:DataItem PID=\"Yes\" Alignment=\"R\" Width=\"  959.5\"><x:ColumnHeader><![CDATA[ID "
      "<hex>]]></x:ColumnHeader>"
      "<x:ItemName>ProgramID</x:ItemName></x:DataItem>\n"
      "  <x:DataItem PID=\"yes\" Alignment=\"\" Width=\"wide\"><x:ColumnHeader>Rev</x:ColumnHeader>"
      "<x:ItemName>FirmwareRev</x:ItemName></x:DataItem>\n"
      "</x:NewPCFData>\n";
  const newpcf::ColumnFile file = newpcf::ReadColumnDefs(xml);
  ASSERT_TRUE(file.usable) << file.error.toStdString();
  // Width is read as a number with leading spaces ignored and the text after it dropped, then
  // rounded: "1500 twips" gives 1500 and "  959.5" gives 960. "wide" gives 0. Only an exact "Yes"
  // marks the program-ID column, so "yes" reads as false.
  const QList<ColumnDef> expected = {
      {"Device", "DeviceType", false, "c", 1500},
      {"ID <hex>", "ProgramID", true, "R", 960},
      {"Rev", "FirmwareRev", false, "", 0},
  };
  EXPECT_EQ(file.columns, expected);
  // PIDColumn gives the index of the one column marked as the program ID, here the second.
  EXPECT_EQ(newpcf::PIDColumn(file.columns), 1);
}

TEST(ColumnFile, AFileThatBreaksARuleIsNotUsed) {
  const QByteArray pid = Item("PID=\"Yes\" Alignment=\"L\" Width=\"100\"");
  const QByteArray other = Item("PID=\"No\" Alignment=\"L\" Width=\"100\"");
  struct Case {
    const char* what;
    QByteArray xml;
  };
  // Each case breaks one rule. There must be exactly one column marked "Yes" and at least one
  // DataItem. Every item needs PID, Alignment and Width, a header that starts with text and an
  // ItemName. Width must fit a number. The root must be NewPCFData with that exact case.
  const Case cases[] = {
      {"two program-ID columns", Doc(pid + pid)},
      {"yes in lower case as the only mark", Doc(other + Item("PID=\"yes\" Alignment=\"L\" Width=\"1\""))},
      {"no program-ID column", Doc(other)},
      {"no DataItem", Doc("")},
      {"a DataItem without Width", Doc(pid + Item("PID=\"No\" Alignment=\"L\""))},
      {"a DataItem without PID", Doc(pid + Item("Alignment=\"L\" Width=\"1\""))},
      {"a DataItem without Alignment", Doc(pid + Item("PID=\"No\" Width=\"1\""))},
      {"an empty ColumnHeader", Doc(Item("PID=\"Yes\" Alignment=\"L\" Width=\"1\"", "<ColumnHeader/>"))},
      {"a ColumnHeader holding an element first",
       Doc(Item("PID=\"Yes\" Alignment=\"L\" Width=\"1\"", "<ColumnHeader><b>x</b></ColumnHeader>"))},
      {"no ItemName", Doc(Item("PID=\"Yes\" Alignment=\"L\" Width=\"1\"", "<ColumnHeader>H</ColumnHeader>", ""))},
      {"a Width too large for a number", Doc(Item("PID=\"Yes\" Alignment=\"L\" Width=\"99999999999\""))},
      {"another root", Doc(pid, "PCFData")},
      {"a root in another case", Doc(pid, "newpcfdata")},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    const newpcf::ColumnFile file = newpcf::ReadColumnDefs(c.xml);
    EXPECT_FALSE(file.usable) << c.what;
    EXPECT_FALSE(file.error.isEmpty()) << c.what;
  }
}

TEST(ColumnFile, AParseErrorSaysItsLineAndColumn) {
  const newpcf::ColumnFile file = newpcf::ReadColumnDefs("<NewPCFData>\n  <DataItem PID=\"Yes\"\n</NewPCFData>");
  EXPECT_FALSE(file.usable);
  EXPECT_TRUE(file.error.startsWith("line 3, column ")) << file.error.toStdString();

  // An empty path and a file that does not exist both give an unusable result.
  EXPECT_FALSE(newpcf::LoadColumnDefs("").usable);
  EXPECT_FALSE(newpcf::LoadColumnDefs(platform::testing::MakeTempFolder("cols") + "/NewPCFData.xml").usable);
}

TEST(ColumnFile, ADocumentNestedDeeperThanAColumnFileCanBeIsRefusedAtOnce) {
  // A column's header wrapped so that it stands at the given level.
  const auto headerAtLevel = [](int level) {
    // The root is level 1 and the DataItem level 2. For level 256 this makes 253 <g> wrappers at
    // levels 3 to 255, which puts the ColumnHeader at 256.
    const int wrappers = level - 3;  // below the root and the DataItem
    return Doc(Item("PID=\"Yes\" Alignment=\"L\" Width=\"1\"",
                    (QByteArray("<g>").repeated(wrappers) + "<ColumnHeader>H</ColumnHeader>" +
                     QByteArray("</g>").repeated(wrappers))
                        .constData()));
  };
  EXPECT_TRUE(newpcf::ReadColumnDefs(headerAtLevel(256)).usable);
  const newpcf::ColumnFile deep = newpcf::ReadColumnDefs(headerAtLevel(257));
  EXPECT_FALSE(deep.usable);
  EXPECT_TRUE(deep.error.startsWith("line 1, column ")) << deep.error.toStdString();
  // The refusal still carries a line and column, like a parse error.
  EXPECT_TRUE(deep.error.endsWith(": the elements are nested deeper than 256 levels")) << deep.error.toStdString();

  // Far deeper: refused without building the document (which takes a minute).
  const QByteArray deeper =
      "<NewPCFData>" + QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000) + "</NewPCFData>";
  QElapsedTimer real;
  real.start();
  EXPECT_TRUE(newpcf::ReadColumnDefs(deeper).error.endsWith("nested deeper than 256 levels"));
  // The depth check happens while reading, so 100000 open tags are refused within a second.
  EXPECT_LT(real.elapsed(), 1000);
}

TEST(ColumnFile, APipeNamedAsTheColumnFileIsNotWaitedOn) {
  const QString path = platform::testing::MakeTempFolder("cols") + "/NewPCFData.xml";
  // mkfifo makes a named pipe. Opening one for reading blocks until a writer appears, so this test
  // only finishes if LoadColumnDefs does not read it as an ordinary file.
  ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  const newpcf::ColumnFile file = newpcf::LoadColumnDefs(path);  // returns: nothing ever writes to it
  EXPECT_FALSE(file.usable);
  EXPECT_FALSE(file.error.isEmpty());
}

TEST(NewFileName, ProposedAndFinalNames) {
  // The name is "New", then the device type, then "Config.pcf".
  EXPECT_EQ(newpcf::ProposedFilename("VAV"), "NewVAVConfig.pcf");
  // A device type with characters a file name cannot hold never leads out
  // of the folder.
  EXPECT_EQ(newpcf::ProposedFilename("../../VAV/Fan:2 \"A\"|<x>?*\\"), "New....VAVFan2 AxConfig.pcf");
  EXPECT_EQ(newpcf::ProposedFilename(""), "NewConfig.pcf");

  const struct {
    const char* typed;
    const char* used;
  } names[] = {
      {"/f/abc", "/f/abc.pcf"},         {"/f/abc.PCF", "/f/abc.PCF"}, {"/f/abc.txt", "/f/abc.txt.pcf"},
      {"/f.pcf/abc", "/f.pcf/abc.pcf"}, {"/f/abc.", "/f/abc..pcf"},   {"/f/abc.pcf ", "/f/abc.pcf .pcf"},
  };
  // ".pcf" is added unless the last path piece already ends with it in any case. A ".pcf" on a
  // folder does not count, and a trailing dot or space defeats the match.
  for (const auto& n : names) EXPECT_EQ(newpcf::WithPCFExtension(n.typed), n.used) << n.typed;
}

TEST(NewFileName, CompareRowsBySortColumnThenProgramID) {
  const QStringList a = {"VAV", "1.0", "99F3A7-5202-0304-10"};
  const QStringList b = {"vav", "2.0", "99F3A7-5205-0304-20"};
  const QStringList c = {"Zone", "0.5", "99F3A7-5201-0304-00"};
  // The arguments are the two rows, the sort column, the program-ID column and the order, where 1
  // is ascending and 2 reverses it. The sort column is compared without regard to case, and ties
  // fall to the program-ID column.
  EXPECT_EQ(newpcf::CompareRows(a, b, 0, 2, 1), -1);  // equal but for case: by program ID
  EXPECT_EQ(newpcf::CompareRows(a, b, 0, 2, 2), 1);   // and that order reversed
  EXPECT_EQ(newpcf::CompareRows(c, a, 0, 2, 1), 1);
  EXPECT_EQ(newpcf::CompareRows(c, a, 1, 2, 1), -1);
  EXPECT_EQ(newpcf::CompareRows(a, a, 0, 2, 2), 0);
  EXPECT_EQ(newpcf::CompareRows(a, c, 7, 2, 1), 1);  // no such column: by program ID
}

class TemplateCopy : public cbtest::CBTest {};

TEST_F(TemplateCopy, FindsTheTemplateInAnyCaseAndCopiesItOverTheTarget) {
  const QString folder = platform::testing::MakeTempFolder("tpl");
  cbtest::WriteFile(folder + "/99F3A75202030410.PCFT", "template");
  // The extension matches in any case, and the path comes back as spelled on disk.
  EXPECT_EQ(newpcf::TemplateFile(folder, "99F3A75202030410"), folder + "/99F3A75202030410.PCFT");
  EXPECT_EQ(newpcf::TemplateFile(folder, "99F3A75205030420"), std::nullopt);

  const QString target = cbtest::WriteFile(folder + "/out/New.pcf", "old contents");
  // An existing target is overwritten with the template's contents.
  newpcf::CopyTemplate(folder + "/99F3A75202030410.PCFT", target);
  QFile copied(target);
  ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
  EXPECT_EQ(copied.readAll(), "template");

  // Gives the platform::Error number that CopyTemplate raises, or 0 when it raises nothing.
  const auto copyError = [&](const QString& from, const QString& to) -> long {
    try {
      newpcf::CopyTemplate(from, to);
    } catch (const platform::Error& e) {
      return e.number();
    }
    return 0;
  };
  // A missing source and a missing target folder both raise FileNotFound.
  EXPECT_EQ(copyError(folder + "/gone.pcft", folder + "/x.pcf"), platform::err::FileNotFound);
  EXPECT_EQ(copyError(folder + "/99F3A75202030410.PCFT", folder + "/no such folder/x.pcf"),
            platform::err::FileNotFound);
  ASSERT_TRUE(QDir(folder).mkdir("a folder.pcf"));
  // A target that is a folder raises some error number, whichever one it is.
  EXPECT_NE(copyError(folder + "/99F3A75202030410.PCFT", folder + "/a folder.pcf"), 0);
  // The failed copies above created no file at their targets.
  EXPECT_FALSE(QFile::exists(folder + "/x.pcf"));
}

TEST_F(TemplateCopy, ANewFileIsNeverWrittenThroughALink) {
  const QString folder = platform::testing::MakeTempFolder("tpl");
  const QString tpl = cbtest::WriteFile(folder + "/99F3A75202030410.pcft", "template");
  const QString elsewhere = platform::testing::MakeTempFolder("elsewhere");
  const QString configs = platform::testing::MakeTempFolder("configs");

  // A link that leads nowhere holds the name: the dialog asks, and the copy
  // replaces the link, creating nothing where it pointed.
  ASSERT_TRUE(QFile::link(elsewhere + "/created.pcf", configs + "/New.pcf"));
  // The link leads nowhere, but the name is still taken, so NameInUse reports it.
  EXPECT_TRUE(newpcf::NameInUse(configs + "/New.pcf"));
  // The link itself is replaced by a regular file holding the template.
  newpcf::CopyTemplate(tpl, configs + "/New.pcf");
  EXPECT_FALSE(QFileInfo(configs + "/New.pcf").isSymLink());
  EXPECT_FALSE(QFile::exists(elsewhere + "/created.pcf"));

  // A link to a file elsewhere: that file stays as it is.
  const QString kept = cbtest::WriteFile(elsewhere + "/kept.pcf", "kept");
  ASSERT_TRUE(QFile::link(kept, configs + "/Linked.pcf"));
  newpcf::CopyTemplate(tpl, configs + "/Linked.pcf");
  QFile copied(configs + "/Linked.pcf"), other(kept);
  ASSERT_TRUE(copied.open(QIODevice::ReadOnly) && other.open(QIODevice::ReadOnly));
  EXPECT_EQ(copied.readAll(), "template");
  EXPECT_EQ(other.readAll(), "kept");
  EXPECT_FALSE(QFileInfo(configs + "/Linked.pcf").isSymLink());

  EXPECT_FALSE(newpcf::NameInUse(configs + "/Free.pcf"));
  // A folder's own path is not reported as a name in use.
  EXPECT_FALSE(newpcf::NameInUse(folder));
  // Nothing half-written is left beside the files.
  EXPECT_EQ(QDir(configs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
            (QStringList{"Linked.pcf", "New.pcf"}));
}

TEST_F(TemplateCopy, OnlyATemplateInsideTheTemplatesFolderIsTaken) {
  const QString root = platform::testing::MakeTempFolder("tpl");
  const QString folder = root + "/templates";
  cbtest::WriteFile(root + "/99F3A75202030410.pcft", "outside");
  cbtest::WriteFile(root + "/secret/ABCDEF0123456789.pcft", "outside");
  QDir().mkpath(folder);
  // Whatever a catalogue calls the program, it cannot lead out of the folder.
  for (const char* id : {"../99F3A75202030410", "..//99F3A752020304", "/tmp/x/0123456789", "99F3A7520203041G", ""})
    EXPECT_EQ(newpcf::TemplateFile(folder, id), std::nullopt) << id;
  // Nor can a link in the folder.
  ASSERT_TRUE(QFile::link(root + "/secret/ABCDEF0123456789.pcft", folder + "/ABCDEF0123456789.pcft"));
  QString why;
  // When given, why receives the reason for a refusal. For a link it starts with the canonical
  // path that the link leads to.
  EXPECT_EQ(newpcf::TemplateFile(folder, "ABCDEF0123456789", &why), std::nullopt);
  EXPECT_TRUE(
      why.startsWith("It leads to \"" + QFileInfo(root).canonicalFilePath() + "/secret/ABCDEF0123456789.pcft\""))
      << why.toStdString();
  // A template that is not there is only missing.
  EXPECT_EQ(newpcf::TemplateFile(folder, "0123456789ABCDEF", &why), std::nullopt);
  // A plain missing template leaves why empty.
  EXPECT_EQ(why, "");
  // A link to a template of the folder itself is one.
  cbtest::WriteFile(folder + "/real.pcft", "inside");
  ASSERT_TRUE(QFile::link(folder + "/real.pcft", folder + "/99F3A75205030420.pcft"));
  // A link whose target lies in the folder is accepted, and the link's own path is returned, not
  // its target's.
  EXPECT_EQ(newpcf::TemplateFile(folder, "99F3A75205030420"), folder + "/99F3A75205030420.pcft");
}

}  // namespace
