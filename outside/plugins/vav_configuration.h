#pragma once
// The configuration values of a VAV controller as a configuration file holds
// them, and the file's body form.
//
// A file is its header (pcf_header.h: 112 bytes, 175 for a version-2 header),
// kept byte for byte, followed by the body: UTF-8 text in lines ending in
// "\n" (a "\r" before it is dropped):
//
//   PalixVAV 1                   the body's form and its version, first line
//   MinAirflow=200               one line per value: name "=" number
//   MaxAirflow=850
//
// Blank lines and lines beginning with "#" are skipped (and not written
// back). Every value of the model not in the body has its default, so a file
// of the header alone holds the defaults. A name the model does not know is
// kept and written back in its place, byte for byte. A body in another form,
// a line without "=", a value named twice, or a value that is not a number
// (NaN and infinities included) or lies outside its range refuses the file
// with error 321 naming the file and the line; so does a name that is no
// plain file (a pipe or a device is never waited on).
// Saving writes the header as read and the body into a new file that takes
// the old one's place only when complete.
#include <QByteArray>
#include <QList>
#include <QString>

namespace plugins::vav {

struct ValueDefinition {
  QString name;
  QString caption;
  QString unit;
  double minimum;
  double maximum;
  double defaultValue;
  int decimals;
};

// A model of controller and its values, by the catalogue's "Model" item.
struct Model {
  QString name;
  QString description;
  QList<ValueDefinition> values;

  // nullptr when the plug-in does not know the model (letter case ignored).
  static const Model* Find(const QString& name);
};

class Configuration {
 public:
  static constexpr const char* kBodyForm = "PalixVAV 1";
  // Bodies above this size are refused.
  static constexpr qint64 MaxFileSize = 1 << 20;

  struct Line {
    QString name;
    QString text;         // the value as written
    int definition = -1;  // index into the model's values; -1: a name kept as it is
    QByteArray bytes;     // a kept line as the file holds it, written back as it is
  };

  // Reads the file at path for model; raises 53 (no such file), 75 (cannot
  // be read) or 321 (not a configuration file of this form). The bytes read
  // go to read (when given).
  static Configuration Read(const QString& path, const Model& model, QByteArray* read = nullptr);
  // Parses a whole file's bytes; raises 321 as Read does, naming source.
  static Configuration Parse(const QByteArray& bytes, const Model& model, const QString& source);

  // Writes the file at path; raises 75 when it cannot be written (the old
  // file is then left as it was). underLock: the caller holds the file's
  // lock, so temporaries of earlier writes cut off are removed first.
  void Save(const QString& path, bool underLock = false);

  const Model& model() const { return *model_; }
  const QList<Line>& lines() const { return lines_; }
  // The value of a model value by name, as a number.
  double value(const QString& name) const;
  QString text(const QString& name) const;
  // Sets a value from its text; false (and why) when the text is not a number
  // in range, or would put a minimum above its maximum (MinAirflow and
  // MaxAirflow); the value is then unchanged.
  bool setValue(const QString& name, const QString& text, QString* why = nullptr);
  bool modified() const { return modified_; }
  // Why the values as they stand break a pair's order (a file may hold a
  // minimum above its maximum); empty when they keep it.
  QString OrderProblem() const;

  QByteArray body() const;
  // The whole file as Save writes it: the header as read and the body.
  QByteArray bytes() const { return header_ + body(); }

 private:
  int lineOf(const QString& name) const;
  static bool Check(const ValueDefinition& def, const QString& text, double* value, QString* why);
  // The value name may take value as its pair's order goes.
  bool KeepsOrder(const QString& name, double value, QString* why) const;

  const Model* model_ = nullptr;
  QByteArray header_;
  QList<Line> lines_;
  bool modified_ = false;
};

}  // namespace plugins::vav
