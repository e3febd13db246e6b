/*
 * Restores a window's place from its stored comma list and stores it back. Load takes the list
 * from the data store, or builds one from the given or centred values when nothing is stored. It
 * then parses the list, falls back to those values when it does not parse, keeps the result on the
 * screen, moves the window and remembers what it applied. Save compares the window with those
 * remembered values and writes a new list only when something changed.
 */
#include "configbuilder/workspace/cWinPos.h"

#include "configbuilder/workspace/list_number.h"

#include <QStringList>
#include <cmath>

namespace {

// A list element that reads as a number, rounded to whole twips.
bool Numeric(const QStringList& parts, qsizetype i, long& value) {
  // An index past the end counts as a failure, so a short list fails instead of reading beyond it.
  return i < parts.size() && listnumber::ReadWhole(parts[i], value);
}

long Twips(double value) { return std::lround(value); }

// Half the free space, rounded first: screen 15360 and size 9600 give 2880.
long Centred(double screen, long size) { return Twips(screen - size) / 2; }

}  // namespace

void cWinPos::Load(WinPosWindow& frm, long lLeft, long lTop, long lWidth, long lHeight, long lState) {
  QString text = DataStore_ ? DataStore_->GetTextProperty(DataPropertyName_) : QString();
  const bool fixed = frm.BorderStyle() == WinPosWindow::FixedDialog;
  // A fixed dialog always keeps its own size; for other windows -1 means the window's current
  // size.
  const auto ownWidth = [&] { return lWidth == -1 || fixed ? Twips(frm.Width()) : lWidth; };
  const auto ownHeight = [&] { return lHeight == -1 || fixed ? Twips(frm.Height()) : lHeight; };

  if (text.isEmpty()) {
    const long w = ownWidth();
    const long h = ownHeight();
    const long l = lLeft == -1 ? Centred(frm.ScreenWidth(), w) : lLeft;
    const long t = lTop == -1 ? Centred(frm.ScreenHeight(), h) : lTop;
    // The built list then goes through the same parsing as a stored one.
    text = QStringLiteral("%1,%2").arg(l).arg(t);
    if (!fixed) text += QStringLiteral(",%1,%2,%3").arg(w).arg(h).arg(lState);
  }

  const QStringList parts = text.split(',');
  long left = 0, top = 0, width = 0, height = 0, state = lState;
  bool loaded = false;
  // A fixed dialog takes only left and top, however long the list is; a two-element list gives a
  // sizable window its own current size.
  if (parts.size() == 2 || fixed) {
    if (Numeric(parts, 0, left) && Numeric(parts, 1, top)) {
      width = ownWidth();
      height = ownHeight();
      loaded = true;
    }
  } else if (parts.size() >= 4) {
    if (Numeric(parts, 0, left) && Numeric(parts, 1, top) && Numeric(parts, 2, width) && Numeric(parts, 3, height))
      loaded = true;
    // A non-numeric fifth element gives state 0, while a four-element list keeps lState.
    if (parts.size() == 5 && !Numeric(parts, 4, state)) state = 0;
  }
  // Only 0, 1 and 2 are window states; anything else becomes normal.
  if (state < 0 || state > 2) state = 0;
  if (!loaded) {
    width = ownWidth();
    height = ownHeight();
    left = lLeft == -1 ? Centred(frm.ScreenWidth(), width) : lLeft;
    top = lTop == -1 ? Centred(frm.ScreenHeight(), height) : lTop;
  }

  const long screenWidth = Twips(frm.ScreenWidth());
  const long screenHeight = Twips(frm.ScreenHeight());
  // The window is pulled back so its far edge is on screen: left 14000 with width 3000 on a 15360
  // screen gives 12360.
  if (left + width > screenWidth) left = screenWidth - width;
  if (top + height > screenHeight) top = screenHeight - height;
  // A window taller than the screen keeps its negative top.
  if (left < 0) left = 0;
  if (height < 0) height = 0;

  frm.Move(left, top, width, height);
  if (!fixed) frm.setWindowState(static_cast<int>(state));
  lastLeft_ = left;
  lastTop_ = top;
  lastWidth_ = width;
  lastHeight_ = height;
  lastState_ = state;
}

void cWinPos::Save(WinPosWindow* frm) {
  if (!DataStore_ || !frm) return;
  const bool fixed = frm->BorderStyle() == WinPosWindow::FixedDialog;
  // A fixed dialog is compared on left and top only, the same values it stores.
  bool changed = Twips(frm->Left()) != lastLeft_ || Twips(frm->Top()) != lastTop_;
  if (!fixed)
    changed = changed || Twips(frm->Width()) != lastWidth_ || Twips(frm->Height()) != lastHeight_ ||
              frm->WindowState() != lastState_;
  if (!changed) return;
  if (fixed || frm->WindowState() == 0) {
    lastLeft_ = Twips(frm->Left());
    lastTop_ = Twips(frm->Top());
    if (!fixed) {
      lastWidth_ = Twips(frm->Width());
      lastHeight_ = Twips(frm->Height());
      lastState_ = 0;
    }
  } else {
    // Minimised or maximised: the normal bounds stay, so that the window
    // comes back at its normal place and size.
    lastState_ = frm->WindowState();
  }
  QString text = QStringLiteral("%1,%2").arg(lastLeft_).arg(lastTop_);
  if (!fixed) text += QStringLiteral(",%1,%2,%3").arg(lastWidth_).arg(lastHeight_).arg(lastState_);
  DataStore_->SetTextProperty(DataPropertyName_, text);
}
