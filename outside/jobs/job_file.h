#pragma once
// The saved job file (".awb"): one JSON document, UTF-8, written whole and
// atomically by Job::Save, with a journal beside it for the devices found
// since (below).
//
//   {
//     "format": "PalixAWB job",
//     "version": 1,
//     "header": { "JobName": "North Wing", "Address1": "...", ..., "JobDate": "05-14-2024",
//                 "EnglishUnits": true, "SIUnits": false, "SIAirflowUnits": 0 },
//     "devices": [
//       { "NeuronID": "05C1A2000101", "ProgramID": "99F3A75202030410", "DeviceName": "VAV-101",
//         "GroupName": "Floor 1", "IsVAV": true, "IsOnline": false,
//         "airBalance": { "ManufacturerID": 1, "FanConfig": 2, "InletSize": 3,
//                         "MaxSensorInitial": "410", ...,
//                         "primaryAir": { "MaxDesign": "400", ... },
//                         "outlets": [ { "OutletType": 6, "Location": "Office 12", "MaxDesign": "200", ... } ] } }
//     ],
//     "groups": [ "Floor 1", "Floor 2" ],
//     "water": [ { "Location": "Coil 1", "Size": "2.54", "DesignFlow": "0.5", ... } ]
//   }
//
// - Text members carry the names of the model's properties (job_model.h);
//   every stored value is text in saved-job units; an empty text is left out
//   and a missing one reads as empty.
// - Codes: "ManufacturerID" (0 generic, 1 the maker's box line), "FanConfig"
//   (0 none, 1 parallel, 2 series), "InletSize" (0 to 10), "OutletType"
//   (0 to 10) and "SIAirflowUnits" (0 L/s, 1 m3/s, 2 m3/min; -1 and any other
//   value count as L/s) are whole numbers. Every code the model holds is
//   written and read back as it stands; what a code outside those means is
//   the model's and its readers' to say.
// - The outlets are numbered by their place in "outlets" (from 1), the valves
//   by their place in "water".
// - A device's "GroupName" that "groups" does not list adds that group; an
//   empty name in "groups" is no group and is passed over.
// - Members this version does not know are ignored; a member given twice
//   counts as it is given last; a file of a later "version" is refused. The members may come in any order; the program
//   writes "header" before "devices", so that the job list reads no more of
//   a file than its start.
// - A text is kept as it was read: a lone surrogate ("\ud800") is written
//   back as its escape.
//
// The reader checks every member it reads and refuses anything else with
// error 321 naming the file and the place: "<file>: line 3, column 7: ..."
// for a document that is not JSON (as platform::ParseJson tells it), else
// "<file>: devices[2].airBalance.outlets[0].MaxDP: expected a text" for a
// value of the wrong kind; of several faults, the one its checks meet first
// in the order "format", "version", "header", "groups", "devices", "water",
// whatever the order of the file's members.
//
// The journal ("<job file>.journal"): the devices added to the job since
// its file was written, one compact JSON line each, appended as each one is
// saved. Its first line names the file it extends by the digest of the
// file's bytes:
//
//   {"format":"PalixAWB job journal","version":1,"file":"<SHA-1 of the job file, hex>"}
//   {"NeuronID":"05C1A2000101","ProgramID":"...","DeviceName":"VAV-101","GroupName":"Floor 1",...}
//
// Each record is a device as "devices" holds it, whole: it replaces the
// device of that Neuron ID (or adds it), group included. Opening a job folds
// the journal in; a journal of another file (the job file was written anew,
// deleted and made again, or restored from a copy) is passed over, and kept
// by the store unless the file holds its records already. A line that is no device record
// (damaged, or cut short at the end) is left out and every other record is
// taken in; the store then keeps the journal as it found it beside the job
// (job_store.h) and says so. A reader that knows no journal reads the file as
// it was before those devices were found.
//
// The lock ("<job file>.lock", platform/file_lock.h), held by the copy of the
// program that has the job open to save it: after the lock's count, its
// note names the holder, a line each: user, computer, when it took the lock
// (UTC, ISO 8601) and its process number.
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

namespace jobs {

class Job;
class JobHeader;

inline constexpr const char* kJobFileFormat = "PalixAWB job";
inline constexpr int kJobFileVersion = 1;

// The file's bytes for a job.
QByteArray WriteJobFile(const Job& job);

// Reads a job file's bytes into an empty job; fileName names the file in errors.
void ReadJobFile(const QByteArray& bytes, const QString& fileName, Job& job);

// Reads only the header of a job file's bytes: reading stops once the
// header and the members before it are read (the rest is not checked). When
// whole is false the bytes are the file's start, and nullptr says that they
// end before the header does, or hold something only the whole file can
// tell: the caller then gives more of the file.
std::shared_ptr<JobHeader> ReadJobFileHeader(const QByteArray& bytes, const QString& fileName, bool whole = true);

// The journal beside a job file, and the digest of a job file's bytes that
// its journal names.
QString JobJournalPath(const QString& jobFilePath);
QByteArray JobFileDigest(const QByteArray& jobFileBytes);
// The journal's first line, for a file of that digest, and a device's line.
class JobDevice;
QByteArray WriteJournalHeader(const QByteArray& fileDigest);
QByteArray WriteJournalRecord(const JobDevice& device);
// What folding a journal into a job gave.
struct JournalFold {
  bool ofThisFile = false;  // its first line names the file of that digest
  int folded = 0;           // the records taken in
  int records = 0;          // the lines after the first (blank ones aside)
  QList<int> damaged;       // the lines left out, numbered from 1: the first
                            // line when it is no journal's, or records that
                            // are no device record or are cut short
  int notInFile = 0;        // in a journal of another file: the records the
                            // job does not hold as they stand (a line that is
                            // no device record counts)
};
// Folds a journal's records into a job read from the file of that digest.
// A journal of another file folds nothing and has no damaged line (its
// records are only compared with the job's devices); in a
// journal of this file every device record is folded and every other line
// is passed over.
JournalFold FoldJobJournal(const QByteArray& journal, const QByteArray& fileDigest, Job& job);

// The text of the job report (Job::CreateReport).
QString JobReportText(const Job& job);

}  // namespace jobs
