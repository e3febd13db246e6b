#pragma once
// The keyboard's rules that every window keeps, checked the way the name
// rule is (common/windows/accessible_names.h): no two controls in sight
// together answer one access key (Alt+letter), the menu bar's titles
// included, and no control that does nothing when used (a label, a
// picture, a plain frame) takes the focus, so that where the focus is said
// to be is where the keys go.
#include <QChar>
#include <QString>
#include <QStringList>

class QWidget;

namespace common::keys {

// The access key of a caption ("&Edit" gives 'e'; "&&" is a literal "&"),
// or a null character when it has none.
QChar AccessKey(const QString& caption);

// One line per control of the window that breaks a rule: "objectName: why".
// Only the controls in front are in sight together: walk a window of pages
// page by page.
QStringList KeyRuleBreaches(const QWidget* window);

}  // namespace common::keys
