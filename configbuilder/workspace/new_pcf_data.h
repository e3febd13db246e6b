#pragma once
// What the new-file dialog shows and does, apart from its window: the column
// file "NewPCFData.xml" of the shared templates folder, the templates that
// can be used, the order of the template list, the proposed and the final
// file name, and the copy of a template into the new file.
//
// The column file:
//
//   <NewPCFData>                                   root (any namespace prefix)
//     <DataItem PID="No" Alignment="L" Width="2700">   one per column, in order
//       <ColumnHeader>Device Type</ColumnHeader>      header text
//       <ItemName>DeviceType</ItemName>               program-ID information item
//     </DataItem>
//     ...
//   </NewPCFData>
//
// PID "Yes" marks the program-ID column (exactly one); Alignment "C" centres,
// "R" right-aligns, anything else left-aligns; Width is the number the text
// starts with, in twips. A file that breaks a rule is not used at all.
#include "platform/error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class cPIManagerCB;

namespace newpcf {

struct ColumnDef {
  QString ColumnHeader;
  QString ItemName;
  bool PID = false;
  QString Alignment;
  long Width = 0;  // twips

  bool operator==(const ColumnDef&) const = default;
};

inline constexpr const char* kColumnFileName = "NewPCFData.xml";

// The three columns used without a usable column file: their headers are
// string-table ids the window localises (1602, 1609, 1603).
QList<ColumnDef> DefaultColumnDefs();

// The columns of a column file. usable false: the file is not to be used;
// error then says why (a parse error with its line and column).
struct ColumnFile {
  bool usable = false;
  QList<ColumnDef> columns;
  QString error;
};
ColumnFile ReadColumnDefs(const QByteArray& xml);
// The column file at path (empty: none, not usable).
ColumnFile LoadColumnDefs(const QString& path);

// The index of the first program-ID column; 0 when none is marked.
int PIDColumn(const QList<ColumnDef>& columns);

// One template the list offers: its file and the cells of its row, the
// program-ID cell already in its display form.
struct TemplateRow {
  QString path;
  QString progID;
  QStringList cells;
};

// The templates of folder that can be used, in the order the folder lists
// them: files with the extension ".pcft" (any case) whose name up to its
// first "." is the program ID in their own header and whose program ID has
// an installed plug-in.
QList<TemplateRow> ListTemplates(const QString& folder, const QList<ColumnDef>& columns, cPIManagerCB& oPIManager);

// The list order of two rows: the sort column's texts without regard to
// case, then the program-ID column's; -1, 0 or 1, negated for the
// descending order (2).
int CompareRows(const QStringList& row1, const QStringList& row2, int sortColumn, int pidColumn, int sortOrder);

// The name proposed for a template whose first cell is sCell: "New", the
// cell and "Config.pcf", without the characters a file name cannot hold.
QString ProposedFilename(const QString& sCell);
// sPath with ".pcf" appended unless the extension of its last element is
// "pcf" in any case.
QString WithPCFExtension(const QString& sPath);

// True for a program ID as a template's name holds it: sixteen hexadecimal digits.
bool IsProgramID(const QString& sProgID);

// The template file of a program ID in folder: <ID>.pcft, the extension in
// any case; nothing when there is none, when sProgID is no program ID, or
// when the file found (links followed) lies outside the folder. For the last
// two, whyNot (when given) says why, as the technician may read it; it is
// empty when there is no such file.
std::optional<QString> TemplateFile(const QString& folder, const QString& sProgID, QString* whyNot = nullptr);

// True when a directory entry other than a folder holds the name sPath: a
// file, or a link, also one that leads nowhere.
bool NameInUse(const QString& sPath);

// Writes a copy of the template to sTarget in place of any file there; the
// old file stays whole until the copy is complete, and a link of that name
// is replaced, never written through. Raises the failure: 53 (no template
// or no folder), 75 (cannot be read or written), 70 (no permission), 61 (disk full).
void CopyTemplate(const QString& sTemplate, const QString& sTarget);

}  // namespace newpcf
