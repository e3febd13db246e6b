#pragma once
// What a screen reader reads of a status list: a list whose items are its
// lines, each with its text, its place in the list and on the screen, and
// whether it is the current or a marked line.
//
// The list's interface makes a line's interface only when a reader asks for
// it, keeps it by row, and drops them all when the lines are cleared, so a
// list of many thousand lines costs the same per line as a short one.
namespace wizard {

// Makes the accessibility layer give every StatusList the interface above.
// Installed once; later calls do nothing.
void InstallStatusListAccessibility();

}  // namespace wizard
