/*
 * Turns failures into Error values that carry a number, a description and a source, and builds
 * each one's message text once, when it is made. Raise throws such an Error, and with only a
 * number it takes its description from StandardText. ToError and CurrentError bring any other
 * exception into that form, with number 0 when it is not an Error.
 */
#include "platform/error.h"

namespace platform {

Error::Error(long number, QString description, QString source)
    : number_(number), description_(std::move(description)), source_(std::move(source)) {
  // The message is fixed here, so a later read needs no work: number 457 with description "x"
  // gives "Error 457: x".
  what_ = ErrorText(number_, description_).toStdString();
}

void Raise(long number, const QString& description, const QString& source) { throw Error(number, description, source); }

void Raise(long number) { throw Error(number, StandardText(number)); }

QString StandardText(long number) {
  switch (number) {
    case err::InvalidProcedureCall: return QStringLiteral("Invalid procedure call or argument");
    case err::Overflow: return QStringLiteral("Overflow");
    case err::OutOfMemory: return QStringLiteral("Out of memory");
    case err::SubscriptOutOfRange: return QStringLiteral("Subscript out of range");
    case err::TypeMismatch: return QStringLiteral("Type mismatch");
    case err::BadFileName: return QStringLiteral("Bad file name or number");
    case err::FileNotFound: return QStringLiteral("File not found");
    case err::FileAlreadyExists: return QStringLiteral("File already exists");
    case err::PermissionDenied: return QStringLiteral("Permission denied");
    case err::PathFileAccess: return QStringLiteral("Path/File access error");
    case err::PathNotFound: return QStringLiteral("Path not found");
    case err::ObjectNotSet: return QStringLiteral("Object variable or With block variable not set");
    case err::BadFileFormat: return QStringLiteral("Invalid file format");
    case err::ResourceNotFound: return QStringLiteral("Resource not found");
    case err::ObjectRequired: return QStringLiteral("Object required");
    case err::CannotCreateObject: return QStringLiteral("ActiveX component can't create object");
    case err::MethodNotSupported: return QStringLiteral("Object doesn't support this property or method");
    case err::KeyAlreadyInCollection:
      return QStringLiteral("This key is already associated with an element of this collection");
    // Any number not named above, 0 included, gets this general text.
    default: return QStringLiteral("Application-defined or object-defined error");
  }
}

QString ErrorText(long number, const QString& description) {
  return QStringLiteral("Error ") + QString::number(number) + QStringLiteral(": ") + description;
}

QString ErrorText(const Error& error) { return ErrorText(error.number(), error.description()); }

// An Error keeps its number and description. Any other std::exception becomes number 0, with
// what() read as text in the local 8-bit encoding.
Error ToError(const std::exception& e) {
  if (auto* error = dynamic_cast<const Error*>(&e)) return *error;
  return Error(0, QString::fromLocal8Bit(e.what()));
}

// Call this only inside a catch handler. The bare throw rethrows the exception being handled, and
// with none active the language calls std::terminate.
Error CurrentError() {
  try {
    throw;
  } catch (const Error& e) {
    return e;
  } catch (const std::exception& e) {
    return ToError(e);
  } catch (...) {
    return Error(0, QStringLiteral("Unknown error"));
  }
}

}  // namespace platform
