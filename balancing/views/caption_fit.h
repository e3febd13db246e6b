#pragma once
// Controls widened where their text cannot show whole in the design's size
// at the technician's font: a button to its caption, a grid column to its
// header texts. Nothing is made narrower than its design, and a control
// whose text fits keeps its design size.
#include <QString>
#include <QStringList>
#include <initializer_list>

class QAbstractButton;
class QWidget;
namespace controls {
class FlexGrid;
}  // namespace controls

namespace awbviews {

// The caption as the control shows it: "&" marks the access key, "&&" is "&".
QString ShownCaption(QString caption);
// The width in pixels the button needs to show the caption whole, by its
// style's own measure: with its margins and frame, or beside its indicator.
int CaptionWidth(const QAbstractButton& button, const QString& caption);
// The width in pixels the text takes on one line at the control's font.
int TextWidth(const QWidget& control, const QString& text);
// The width in pixels the widest airflow unit label of any job takes at the
// control's font ("m3/min").
int AirflowLabelWidth(const QWidget& control);
// The width in pixels a header cell of the grid needs to show the text whole.
int HeaderWidth(const controls::FlexGrid& grid, const QString& text);
// The buttons (a row or column of one design width) take one width: the
// widest their captions need, or that any of the captions given needs (for
// buttons whose caption changes), and never less than they have. Their lefts
// stay; the result is the pixels each grew.
int WidenTogether(std::initializer_list<QAbstractButton*> buttons, const QStringList& captions = {});
// Widens each column of the grid whose header texts do not fit it (a text
// over several columns widens them alike).
void WidenColumnsToHeaders(controls::FlexGrid& grid);

}  // namespace awbviews
