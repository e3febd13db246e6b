#include "platform/error.h"

namespace platform {

Error::Error(long number, QString description, QString source)
    : number_(number), description_(std::move(description)), source_(std::move(source)) {
  what_ = ("Error " + QString::number(number_) + ": " + description_).toStdString();
}

void Raise(long number, const QString& description, const QString& source) {
  throw Error(number, description, source);
}

}  // namespace platform
