/*
 * Reads a grid's sort column, sort order and column widths from the store's comma list in Load and
 * writes them back in Save only when the list differs from the one last read or written, so Load
 * sets the text that Save compares against.
 */
#include "configbuilder/workspace/cGridCols.h"

#include "configbuilder/workspace/list_number.h"

#include <QStringList>
#include <cmath>

using listnumber::ReadWhole;

void cGridCols::Load(GridColumns& grd, long lMinWidth, const QString& sWidthsDflt) {
  QString text = DataStore_ ? DataStore_->GetTextProperty(DataPropertyName_) : QString();
  // With nothing stored, "-1,-1" fails both checks below and gives sort column 0 and Ascending,
  // while sWidthsDflt supplies the widths.
  if (text.isEmpty()) text = QStringLiteral("-1,-1,") + sWidthsDflt;
  const QStringList parts = text.split(',');
  const long cols = grd.Cols();
  for (long i = 0; i < cols; ++i) {
    if (i + 2 >= parts.size()) break;
    long width = 0;
    // A width below lMinWidth is raised to it; an element that is not a number leaves that
    // column's width untouched.
    if (ReadWhole(parts[i + 2], width)) grd.setColWidth(i, width < lMinWidth ? lMinWidth : width);
  }
  if (parts.size() < 2) {
    SortColumn_ = 0;
    SortOrder_ = Ascending;
  } else {
    long col = 0, order = Ascending;
    // An element that is not a number counts as the default.
    if (!ReadWhole(parts[0], col) || col < 0 || col >= cols) col = 0;
    if (!ReadWhole(parts[1], order) || (order != Ascending && order != Descending)) order = Ascending;
    SortColumn_ = static_cast<short>(col);
    SortOrder_ = static_cast<short>(order);
  }
  lastText_ = text;
}

void cGridCols::Save(GridColumns* grd) {
  if (!DataStore_ || !grd) return;
  QString text = QStringLiteral("%1,%2").arg(SortColumn_).arg(SortOrder_);
  // std::lround turns a width of 1440.6 twips into 1441, so the list holds whole numbers only.
  for (long i = 0; i < grd->Cols(); ++i) text += ',' + QString::number(std::lround(grd->ColWidth(i)));
  if (text == lastText_) return;
  DataStore_->SetTextProperty(DataPropertyName_, text);
  lastText_ = text;
}
