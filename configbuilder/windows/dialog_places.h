#pragma once
// What the configuration builder's dialogs share: the place of the window
// kept in the settings store (placing in twips and accessible names come
// from common/windows).
#include "common/windows/accessible_names.h"
#include "common/windows/twips.h"

#include <QString>
#include <initializer_list>

class QAbstractButton;
class QLabel;
class QWidget;
class cWinPos;

namespace dialogs {

// Places the window where the settings property sPropertyName keeps it
// (centred on the screen the first time).
void LoadPlace(cWinPos& oWinPos, QWidget* frm, const QString& sPropertyName);
// Stores the window's place; a failure is lost.
void SavePlace(cWinPos& oWinPos, QWidget* frm);

// Accessible names by the one rule (common/windows/accessible_names.h).
using common::names::NameButtons;
using common::names::NameByLabel;
using common::names::PlainCaption;

}  // namespace dialogs
