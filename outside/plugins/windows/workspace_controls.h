#pragma once
// The workspace controls of the built-in plug-ins, made by the class name the
// plug-in server offers.
#include <QString>

class QWidget;

namespace plugins::windows {

// A new workspace control of that class in parent (it is also a
// plugins::WorkspaceControl); nullptr for a class no built-in plug-in offers.
QWidget* CreateWorkspaceControl(const QString& className, QWidget* parent);

}  // namespace plugins::windows
