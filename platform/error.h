#pragma once
// The error object every layer raises and catches: a number and a description,
// as the technician sees them in "Error <number>: <description>" boxes.
//
// Where the numbers live: the standard numbers below (with their standard
// texts in StandardText), each program's own numbers in its own table
// (flashwizard/engine/fdw_errors.h, ...), lonsim's in outside/lonsim/types.h.
#include <QString>
#include <exception>
#include <string>

namespace platform {

class Error : public std::exception {
 public:
  Error(long number, QString description, QString source = QString());

  long number() const { return number_; }
  const QString& description() const { return description_; }
  const QString& source() const { return source_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  long number_;
  QString description_;
  QString source_;
  std::string what_;
};

// Raises an Error; the usual way to fail in this code base.
[[noreturn]] void Raise(long number, const QString& description, const QString& source = QString());
// Raises a standard error with its standard text (StandardText).
[[noreturn]] void Raise(long number);

// The standard errors the code raises.
namespace err {
constexpr long InvalidProcedureCall = 5;      // "Invalid procedure call or argument"
constexpr long Overflow = 6;                  // "Overflow"
constexpr long OutOfMemory = 7;               // "Out of memory"
constexpr long SubscriptOutOfRange = 9;       // "Subscript out of range"
constexpr long TypeMismatch = 13;             // "Type mismatch"
constexpr long BadFileName = 52;              // "Bad file name or number"
constexpr long FileNotFound = 53;             // "File not found"
constexpr long FileAlreadyExists = 58;        // "File already exists"
constexpr long PermissionDenied = 70;         // "Permission denied"
constexpr long PathFileAccess = 75;           // "Path/File access error"
constexpr long PathNotFound = 76;             // "Path not found"
constexpr long ObjectNotSet = 91;             // "Object variable or With block variable not set"
constexpr long BadFileFormat = 321;           // "Invalid file format"
constexpr long ResourceNotFound = 326;        // "Resource with identifier 'N' not found"
constexpr long ObjectRequired = 424;          // "Object required"
constexpr long CannotCreateObject = 429;      // "ActiveX component can't create object"
constexpr long MethodNotSupported = 438;      // "Object doesn't support this property or method"
constexpr long KeyAlreadyInCollection = 457;  // "This key is already associated with an element of this collection"
}  // namespace err

// The standard text of a standard error number ("Application-defined or
// object-defined error" for any other number).
QString StandardText(long number);

// "Error <number>: <description>", the one form every box that reports an
// error object uses.
QString ErrorText(long number, const QString& description);
QString ErrorText(const Error& error);

// The error object for any exception: an Error as it is, a standard library
// exception as error 0 with its message, anything else as error 0 "Unknown
// error". Call it inside a catch block (it looks at the current exception).
Error CurrentError();
Error ToError(const std::exception& e);

}  // namespace platform
