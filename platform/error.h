#pragma once
// The error object every layer raises and catches: a number and a description,
// as the technician sees them in "Error <number>: <description>" boxes.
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

// Well-known numbers of the platform's own errors.
namespace err {
constexpr long InvalidProcedureCall = 5;   // "Invalid procedure call or argument"
constexpr long SubscriptOutOfRange = 9;    // "Subscript out of range"
constexpr long FileNotFound = 53;          // "File not found"
constexpr long PermissionDenied = 70;      // "Permission denied"
constexpr long PathNotFound = 76;          // "Path not found"
constexpr long ObjectRequired = 424;       // "Object required"
constexpr long ResourceNotFound = 326;     // "Resource with identifier 'N' not found"
constexpr long KeyAlreadyInCollection = 457;
constexpr long BadFileFormat = 321;        // "Invalid file format"
}  // namespace err

}  // namespace platform
