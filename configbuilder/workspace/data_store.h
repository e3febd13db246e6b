#pragma once
// A data store whose text properties are reached by name: the window-place and
// grid-layout classes read and write their setting through it without knowing
// which setting it is. A name the store does not have raises error 438.
#include <QString>

class TextPropertyStore {
 public:
  virtual ~TextPropertyStore() = default;
  virtual QString GetTextProperty(const QString& sName) = 0;
  virtual void SetTextProperty(const QString& sName, const QString& sValue) = 0;
};
