#pragma once
// Keeps a window's place across runs as one comma list in a data store's text
// property: "left,top" for a fixed dialog, "left,top,width,height,state" for
// any other window, in twips. A window is placed at its stored place (kept on
// the screen), else centred, when it loads; its place is stored when it
// closes, a minimised or maximised window keeping its normal bounds.
#include "configbuilder/workspace/data_store.h"

#include <QString>
#include <memory>

// What cWinPos needs of a window; lengths in twips.
class WinPosWindow {
 public:
  static constexpr int FixedDialog = 3;  // border style of a fixed dialog
  virtual ~WinPosWindow() = default;
  virtual double Left() const = 0;
  virtual double Top() const = 0;
  virtual double Width() const = 0;
  virtual double Height() const = 0;
  virtual int BorderStyle() const = 0;
  virtual int WindowState() const = 0;  // 0 normal, 1 minimised, 2 maximised
  virtual void setWindowState(int state) = 0;
  virtual void Move(double left, double top, double width, double height) = 0;
  virtual double ScreenWidth() const = 0;
  virtual double ScreenHeight() const = 0;
};

class cWinPos {
 public:
  void setDataStore(std::shared_ptr<TextPropertyStore> oDataStore) { DataStore_ = std::move(oDataStore); }
  void setDataPropertyName(const QString& sPropertyName) { DataPropertyName_ = sPropertyName; }

  // lLeft, lTop, lWidth and lHeight -1: not given; lState the state to use
  // where nothing is stored.
  void Load(WinPosWindow& frm, long lLeft, long lTop, long lWidth, long lHeight, long lState);
  void Save(WinPosWindow* frm);

 private:
  std::shared_ptr<TextPropertyStore> DataStore_;
  QString DataPropertyName_;
  long lastLeft_ = 0;
  long lastTop_ = 0;
  long lastWidth_ = 0;
  long lastHeight_ = 0;
  long lastState_ = 0;
};
