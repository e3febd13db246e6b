/*
 * Measures texts and captions by the control's own font and style, and widens buttons and grid
 * header columns to fit them. CaptionWidth and HeaderWidth turn a text into the pixels a button or
 * a header cell needs; WidenTogether and WidenColumnsToHeaders compare that with the current
 * widths and only ever grow them.
 */
#include "balancing/views/caption_fit.h"

#include "outside/jobs/units_table.h"
#include "platform/controls/flex_grid.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <cmath>

namespace awbviews {

QString ShownCaption(QString caption) {
  // "&&" is parked as the character 0x1 so that removing the single "&" spares it: "Save && E&xit"
  // becomes "Save & Exit".
  caption.replace(QLatin1String("&&"), QString(QChar(0x1)));
  caption.remove(QLatin1Char('&'));
  caption.replace(QChar(0x1), QLatin1Char('&'));
  return caption;
}

int CaptionWidth(const QAbstractButton& button, const QString& caption) {
  const QStyle* style = button.style();
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = caption;
  const QFontMetrics fm = button.fontMetrics();
  // The size is measured on the caption as shown, while option.text keeps its ampersands for the
  // style.
  const QSize text(fm.horizontalAdvance(ShownCaption(caption)), fm.height());
  if (qobject_cast<const QRadioButton*>(&button))
    return style->sizeFromContents(QStyle::CT_RadioButton, &option, text, &button).width();
  if (qobject_cast<const QCheckBox*>(&button))
    return style->sizeFromContents(QStyle::CT_CheckBox, &option, text, &button).width();
  // A push button's caption with its margins and frame (the style's least
  // width of a button with any caption aside).
  int width = text.width() + style->pixelMetric(QStyle::PM_ButtonMargin, &option, &button) +
              2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &button);
  // A default or auto-default push button leaves room for the default indicator on both sides.
  if (const auto* push = qobject_cast<const QPushButton*>(&button); push && (push->autoDefault() || push->isDefault()))
    width += 2 * style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, &option, &button);
  return width;
}

int TextWidth(const QWidget& control, const QString& text) {
  return control.fontMetrics().boundingRect(QRect(), 0, text).width();
}

int AirflowLabelWidth(const QWidget& control) {
  int width = 0;
  using jobs::AirflowUnits;
  // All four airflow units are measured, so a label sized to the widest fits whichever unit the
  // job uses.
  for (AirflowUnits units : {AirflowUnits::Cfm, AirflowUnits::LitresPerSecond, AirflowUnits::CubicMetresPerSecond,
                             AirflowUnits::CubicMetresPerMinute})
    width = std::max(width, TextWidth(control, jobs::UnitOf(jobs::ValueCategory::Airflow, units).label));
  return width;
}

int HeaderWidth(const controls::FlexGrid& grid, const QString& text) {
  const QHeaderView* header = grid.horizontalHeader();
  return TextWidth(*header, text) + 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
}

int WidenTogether(std::initializer_list<QAbstractButton*> buttons, const QStringList& captions) {
  int had = 0;
  int needs = 0;
  for (const QAbstractButton* b : buttons) {
    had = std::max(had, b->width());
    needs = std::max(needs, CaptionWidth(*b, b->text()));
    // The button's current caption and every alternative given count, so a button later given
    // another caption still fits.
    for (const QString& caption : captions) needs = std::max(needs, CaptionWidth(*b, caption));
  }
  const int width = std::max(had, needs);
  for (QAbstractButton* b : buttons) b->resize(width, b->height());
  // The result is measured from the widest button as it was: widths of 90 and 100 needing 120 give
  // 20.
  return width - had;
}

void WidenColumnsToHeaders(controls::FlexGrid& grid) {
  const double dpi = grid.logicalDpiX();
  for (long r = 0; r < std::min(grid.FixedRows(), grid.Rows()); ++r) {
    for (long c = 0; c < grid.Cols(); ++c) {
      const controls::FlexGrid::CellRange block = grid.MergedRange(r, c);
      // Only the top-left cell of a merged block is measured, once, and a hidden column starts
      // nothing; since column c itself is shown, shown is never empty.
      if (grid.ColHidden(c) || block.row1 != r || block.col1 != c) continue;
      QList<long> shown;
      int width = 0;
      for (long cc = block.col1; cc <= block.col2; ++cc) {
        if (grid.ColHidden(cc)) continue;
        shown << cc;
        width += grid.columnWidth(static_cast<int>(cc));
      }
      const int missing = HeaderWidth(grid, grid.TextMatrix(r, c)) - width;
      if (missing <= 0) continue;
      // The shortfall is shared out rounded up: 7 pixels over 3 columns adds 3 to each.
      const int each = (missing + static_cast<int>(shown.size()) - 1) / static_cast<int>(shown.size());
      for (long cc : shown) {
        const int pixels = grid.columnWidth(static_cast<int>(cc)) + each;
        // setColWidth takes twips, 1440 to the inch: at 96 dpi a 100-pixel column becomes 1500
        // twips.
        grid.setColWidth(cc, static_cast<long>(std::ceil(pixels * 1440.0 / dpi)));
      }
    }
  }
}

}  // namespace awbviews
