#include "common/windows/accessible_names.h"

#include "common/windows/announcement.h"
#include "common/windows/event_boundary.h"
#include "common/windows/key_rules.h"
#include "platform/controls/accessible_text.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QVariant>
#include <QWidget>
#include <utility>

namespace common::names {

namespace {

// What a value label is read with: properties of the label.
constexpr const char* kCaptionProperty = "palixSpokenCaption";

// A combo box as a screen reader hears it: by its name, with its choice as
// its value and as its text, its editor's where it has one (a reader
// on this platform finds no selection in the box's list, and reads a box's
// choice from its text); a box without a name by its choice. Its list and
// its editor are its children, its actions open and close the list, and it
// tells whether the list is open. A change of choice while the technician
// is on the box is announced: a reader passes over the box's own change
// events.
class NamedComboBox : public QAccessibleWidget, public controls::BoundedText {
 public:
  explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {
    static constexpr const char* kAnnounced = "palixChoiceAnnounced";
    if (box->property(kAnnounced).toBool()) return;
    box->setProperty(kAnnounced, true);
    common::boundary::Connect(box, &QComboBox::currentIndexChanged, box, [box] {
      if (box->hasFocus() && !box->view()->isVisible()) common::speech::Announce(box, box->currentText());
    });
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return choice();
    if (t == QAccessible::Name) return box()->accessibleName().isEmpty() ? choice() : box()->accessibleName();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = box()->view()->isVisible();
    s.editable = box()->isEditable();
    s.readOnly = !box()->isEditable();
    return s;
  }
  int childCount() const override { return editor() ? 2 : 1; }
  QAccessibleInterface* child(int index) const override {
    if (index == 0) return QAccessible::queryAccessibleInterface(box()->view());
    if (index == 1 && editor()) return QAccessible::queryAccessibleInterface(editor());
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    if (child->object() == box()->view()) return 0;
    if (editor() && child->object() == editor()) return 1;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    if (editor() && editor()->rect().contains(editor()->mapFromGlobal(QPoint(x, y)))) return child(1);
    return nullptr;
  }
  QStringList actionNames() const override {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override {
    if (action != showMenuAction() && action != pressAction()) {
      QAccessibleWidget::doAction(action);
    } else if (box()->view()->isVisible()) {
      box()->hidePopup();
    } else {
      box()->showPopup();
    }
  }

  // --- QAccessibleTextInterface: the choice, read only, standing where the
  // box shows it (a reader's review reads a text by its characters' places,
  // and read the box by its name where they had none); a box's own editor's
  // text, caret and places where it has one.
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (QAccessibleTextInterface* own = editorText()) own->selection(index, start, end);
  }
  int selectionCount() const override { return editorText() ? editorText()->selectionCount() : 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return editorText() ? editorText()->cursorPosition() : 0; }
  void setCursorPosition(int) override {}
  QString text(int start, int end) const override {
    const QString c = choice();
    if (end < 0 || end > c.size()) end = static_cast<int>(c.size());
    return start < 0 || start >= end ? QString() : c.mid(start, end - start);
  }
  int characterCount() const override { return static_cast<int>(choice().size()); }
  QRect characterRect(int offset) const override {
    if (QAccessibleTextInterface* own = editorText()) return own->characterRect(offset);
    const QString c = choice();
    if (offset < 0 || offset >= c.size()) return {};
    QStyleOptionComboBox option;
    option.initFrom(box());
    option.currentText = c;
    const QRect field =
        box()->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box());
    const QFontMetrics metrics = box()->fontMetrics();
    const QRect local(field.left() + metrics.horizontalAdvance(c.left(offset)), field.top(),
                      metrics.horizontalAdvance(c.at(offset)), field.height());
    return {box()->mapToGlobal(local.topLeft()), local.size()};
  }
  int offsetAtPoint(const QPoint& point) const override {
    return editorText() ? editorText()->offsetAtPoint(point) : -1;
  }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }

 private:
  QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
  QLineEdit* editor() const { return box()->isEditable() ? box()->lineEdit() : nullptr; }
  QAccessibleTextInterface* editorText() const {
    QAccessibleInterface* face = editor() ? QAccessible::queryAccessibleInterface(editor()) : nullptr;
    return face ? face->textInterface() : nullptr;
  }
  QString choice() const { return editor() ? editor()->text() : box()->currentText(); }
};

// A value label as a screen reader hears it: by what it shows alone (its
// caption and units labels are read beside it), nothing while it shows
// nothing; its caption, where it has one, labels it.
class CaptionedValue : public QAccessibleWidget {
 public:
  CaptionedValue(QLabel* value, QLabel* caption)
      : QAccessibleWidget(value, QAccessible::StaticText), caption_(caption) {}

  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name) return QAccessibleWidget::text(t);
    const auto* label = static_cast<const QLabel*>(widget());
    if (!label->accessibleName().isEmpty()) return label->accessibleName();
    QString shown = label->text();
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(shown))) {
      QTextDocument document;
      document.setHtml(shown);
      shown = document.toPlainText();
    }
    // A caption that gives a control its access key is read without its "&".
    return label->buddy() ? PlainCaption(shown) : shown.trimmed();
  }
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override {
    auto rels = QAccessibleWidget::relations(match);
    const QLabel* label = static_cast<const QLabel*>(widget());
    if ((match & QAccessible::Labelled) && label->buddy())
      if (QAccessibleInterface* buddy = QAccessible::queryAccessibleInterface(label->buddy()))
        rels.append({buddy, QAccessible::Labelled});
    if (!(match & QAccessible::Label) || !caption_) return rels;
    QAccessibleInterface* caption = QAccessible::queryAccessibleInterface(caption_.data());
    for (const auto& rel : rels)
      if (rel.first == caption) return rels;
    if (caption) rels.append({caption, QAccessible::Label});
    return rels;
  }

 private:
  QPointer<QLabel> caption_;
};

// A tab page as a screen reader hears it: by its tab's text, as it shows
// now. The tab widget and its stack of pages say nothing of their own: a
// reader says every named holder of a control as the focus comes into it,
// and would say the tab widget's name before each page's.
class TabPage : public QAccessibleWidget {
 public:
  explicit TabPage(QWidget* page) : QAccessibleWidget(page, QAccessible::PageTab) {}
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !widget()->accessibleName().isEmpty()) return QAccessibleWidget::text(t);
    const auto* tabs = qobject_cast<const QTabWidget*>(widget()->parentWidget()->parentWidget());
    return tabs ? PlainCaption(tabs->tabText(tabs->indexOf(widget()))) : QString();
  }
};

class TabHolder : public QAccessibleWidget {
 public:
  explicit TabHolder(QWidget* holder) : QAccessibleWidget(holder, QAccessible::Client) {}
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name || t == QAccessible::Description ? QString() : QAccessibleWidget::text(t);
  }
};

constexpr const char* kTabsProperty = "palixNamedTabs";

QLabel* LabelIn(const QObject* object, const char* property) {
  return qobject_cast<QLabel*>(object->property(property).value<QPointer<QObject>>().data());
}

QAccessibleInterface* SpokenInterface(const QString&, QObject* object) {
  if (auto* box = qobject_cast<QComboBox*>(object)) return new NamedComboBox(box);
  auto* label = qobject_cast<QLabel*>(object);
  if (label && label->property(kCaptionProperty).isValid())
    return new CaptionedValue(label, LabelIn(label, kCaptionProperty));
  auto* widget = qobject_cast<QWidget*>(object);
  QWidget* parent = widget ? widget->parentWidget() : nullptr;
  if (qobject_cast<QTabWidget*>(widget) && widget->property(kTabsProperty).toBool()) return new TabHolder(widget);
  if (qobject_cast<QStackedWidget*>(widget) && parent && parent->property(kTabsProperty).toBool())
    return new TabHolder(widget);
  if (parent && qobject_cast<QStackedWidget*>(parent) && parent->parentWidget() &&
      parent->parentWidget()->property(kTabsProperty).toBool())
    return new TabPage(widget);
  return nullptr;
}

// The control is heard through the interfaces above from now on: one the
// platform made for it before is let go (the next asked for is ours).
void UseSpokenInterface(QObject* control) {
  QAccessible::installFactory(&SpokenInterface);  // once: a factory installed is not added again
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
  if (face && !dynamic_cast<NamedComboBox*>(face) && !dynamic_cast<CaptionedValue*>(face) &&
      !dynamic_cast<TabPage*>(face) && !dynamic_cast<TabHolder*>(face))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
}

}  // namespace

QString WithCaption(const QLabel* value, const QLabel* caption, const QLabel* units) {
  const QString shown = value->text().trimmed();
  if (shown.isEmpty()) return QString();
  QStringList parts;
  if (caption) parts << PlainCaption(caption->text());
  parts << shown;
  if (units && !units->text().trimmed().isEmpty()) parts << units->text().trimmed();
  parts.removeAll(QString());
  return parts.join(QLatin1Char(' '));
}

QString PlainCaption(const QString& caption) {
  QString text = caption;
  // "&&" is a literal "&"; a single "&" marks the access key.
  text.replace(QLatin1String("&&"), QString(QChar(0x1)));
  text.remove(QLatin1Char('&'));
  text.replace(QChar(0x1), QLatin1Char('&'));
  text = text.trimmed();
  if (text.endsWith(QLatin1Char(':'))) text.chop(1);
  return text.trimmed();
}

void NameButtons(std::initializer_list<QAbstractButton*> buttons) {
  for (QAbstractButton* b : buttons) b->setAccessibleName(PlainCaption(b->text()));
}

namespace {

// The part of a control that a screen reader finds as a control of its own
// and speaks by the control's name: the editable text of a combo box, the
// tab bar of a tab widget (a spin box's editor is not spoken apart from it).
QWidget* SpokenPart(const QWidget* control) {
  if (const auto* combo = qobject_cast<const QComboBox*>(control)) return combo->lineEdit();
  if (const auto* tabs = qobject_cast<const QTabWidget*>(control)) return tabs->tabBar();
  return nullptr;
}

// The control whose spoken part w is; nullptr when it is none.
const QWidget* OwnerOfPart(const QWidget* w) {
  const QWidget* parent = w->parentWidget();
  return parent && SpokenPart(parent) == w ? parent : nullptr;
}

void Speak(QWidget* control, const QString& name) {
  control->setAccessibleName(name);
  if (QWidget* part = SpokenPart(control)) part->setAccessibleName(name);
  if (qobject_cast<QComboBox*>(control)) UseSpokenInterface(control);
}

}  // namespace

void NameByLabel(QWidget* control, QLabel* label) {
  Speak(control, PlainCaption(label->text()));
  if (!label->buddy()) label->setBuddy(control);
}

void ReadWithCaption(QLabel* value, QLabel* caption) {
  value->setProperty(kCaptionProperty, QVariant::fromValue(QPointer<QObject>(caption)));
  if (caption) caption->setBuddy(value);
  UseSpokenInterface(value);
}

void NameTabPages(QTabWidget* tabs) {
  tabs->setProperty(kTabsProperty, true);
  UseSpokenInterface(tabs);
  // The bar's scroll arrows, made with the bar, take Tab unless told.
  for (QToolButton* arrow : tabs->tabBar()->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
    arrow->setFocusPolicy(Qt::NoFocus);
  for (QStackedWidget* stack : tabs->findChildren<QStackedWidget*>(Qt::FindDirectChildrenOnly)) {
    UseSpokenInterface(stack);
    for (QWidget* page : stack->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) UseSpokenInterface(page);
  }
}

void NameFrames(const QWidget* window) {
  for (QGroupBox* frame : window->findChildren<QGroupBox*>()) {
    frame->setAccessibleName(PlainCaption(frame->title()));
    // A label in the frame is heard by what it shows (nothing while it shows
    // nothing), never by the frame's caption, which is said with the frame.
    for (QLabel* label : frame->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
      if (label->property(kCaptionProperty).isValid()) continue;
      label->setProperty(kCaptionProperty, QVariant::fromValue(QPointer<QObject>()));
      UseSpokenInterface(label);
    }
  }
}

void Name(QWidget* control, const QString& objectName, const QString& caption) {
  control->setObjectName(objectName);
  if (!caption.isEmpty()) Speak(control, PlainCaption(caption));
}

namespace {

// A control a technician operates, which a caption or a label names.
bool Operable(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w);
}

// Where the name breaks the rule ("" where it keeps it).
QString Breach(const QWidget* w) {
  const QString name = w->accessibleName();
  if (name.isEmpty()) return NamedByItsFrame(w) ? QString() : QStringLiteral("no accessible name");
  if (!Operable(w)) return QString();
  if (QString(name).replace(QLatin1String("&&"), QString()).contains(QLatin1Char('&')))
    return QStringLiteral("\"%1\" keeps an access-key \"&\"").arg(name);
  if (name.trimmed().endsWith(QLatin1Char(':'))) return QStringLiteral("\"%1\" ends with \":\"").arg(name);
  // A box is heard by its name and its choice: a reader reads the choice
  // from the box's text or its editor's.
  if (const auto* box = qobject_cast<const QComboBox*>(w)) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(const_cast<QComboBox*>(box));
    const bool choiceHeard = box->isEditable() ? box->lineEdit() != nullptr
                                               : face && face->textInterface() &&
                                                     face->textInterface()->text(0, -1) == box->currentText();
    if (!choiceHeard) return QStringLiteral("\"%1\" is heard without its choice").arg(name);
  }
  if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
    const QString caption = PlainCaption(button->text());
    // A button with a caption is named by it (an option may add the label
    // of its group); a button with only a picture or "..." by what it starts.
    const bool captioned = !caption.isEmpty() && caption != QLatin1String("...");
    // A caption wider than its place is broken into lines, also inside a word.
    const auto squeezed = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); };
    if (captioned && !squeezed(name).contains(squeezed(caption)))
      return QStringLiteral("\"%1\" is not its caption \"%2\"").arg(name, caption);
  }
  return QString();
}

// A text still in its "NNN:text" form: a caption whose string-table entry
// is missing, which localising passes through as it stands ("3118:Job
// Note"). A time ("10:30") is not one.
bool Unlocalised(const QString& text) {
  static const QRegularExpression kNumbered(QStringLiteral("^\\s*&?\\d+:(?!\\d)"));
  return kNumbered.match(text).hasMatch();
}

// The texts the window shows for its controls: its title, and each caption,
// frame title, tab, button and header cell of its controls (those of a page
// out of sight too), each with where it shows.
QList<std::pair<QString, QString>> ShownTexts(const QWidget* window) {
  QList<std::pair<QString, QString>> texts;
  texts.append({QStringLiteral("the window's title"), window->windowTitle()});
  for (const QWidget* w : window->findChildren<QWidget*>()) {
    if (w->window() != window || w->isHidden()) continue;
    const QString who = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (const auto* label = qobject_cast<const QLabel*>(w)) texts.append({who, label->text()});
    else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) texts.append({who, button->text()});
    else if (const auto* frame = qobject_cast<const QGroupBox*>(w)) texts.append({who, frame->title()});
    else if (const auto* tabs = qobject_cast<const QTabWidget*>(w)) {
      for (int i = 0; i < tabs->count(); ++i) texts.append({who + QStringLiteral(" tab %1").arg(i), tabs->tabText(i)});
    } else if (const auto* header = qobject_cast<const QHeaderView*>(w)) {
      if (!header->model()) continue;
      const QString owner = header->parentWidget() && !header->parentWidget()->objectName().isEmpty()
                                ? header->parentWidget()->objectName()
                                : who;
      for (int i = 0; i < header->count(); ++i)
        texts.append({owner + QStringLiteral(" header %1").arg(i),
                      header->model()->headerData(i, header->orientation()).toString()});
    }
  }
  return texts;
}

// Where the control's spoken name repeats the caption that labels it
// ("" where it does not): a control named by its label is named by that
// caption alone, never by the caption and more; one inside a frame never
// by the frame's caption, which a reader says as it enters the frame.
QString RepeatedCaption(const QWidget* w) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(w));
  if (!face) return QString();
  const QString name = face->text(QAccessible::Name).trimmed();
  if (name.isEmpty()) return QString();
  for (const auto& [other, relation] : face->relations(QAccessible::Label)) {
    if (!other || other->object() == w) continue;
    const auto* frame = qobject_cast<const QGroupBox*>(other->object());
    const auto* label = qobject_cast<const QLabel*>(other->object());
    const QString caption = frame ? PlainCaption(frame->title()) : label ? PlainCaption(label->text()) : QString();
    if (caption.isEmpty() || !name.contains(caption, Qt::CaseInsensitive)) continue;
    // A control that takes the focus is named by its caption; a text in a
    // frame that repeats the frame's caption is said twice.
    const bool named = label || w->focusPolicy() != Qt::NoFocus;
    if (named && name.compare(caption, Qt::CaseInsensitive) == 0) continue;
    return QStringLiteral("\"%1\" repeats the caption \"%2\" that labels it").arg(name, caption);
  }
  return QString();
}

QString Called(const QWidget* w) {
  if (const QWidget* owner = OwnerOfPart(w)) return Called(owner) + QStringLiteral(" (its part)");
  return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

}  // namespace

bool NamedByItsFrame(const QWidget* w) {
  const auto* frame = qobject_cast<const QGroupBox*>(w->parentWidget());
  if (!qobject_cast<const QAbstractItemView*>(w) || !frame || PlainCaption(frame->title()).isEmpty()) return false;
  for (const QWidget* other : frame->findChildren<QWidget*>())
    if (other != w && !w->isAncestorOf(other) && other->focusPolicy() != Qt::NoFocus) return false;
  return true;
}

QStringList NameRuleBreaches(const QWidget* window) {
  QStringList breaches;
  // The controls in sight together, by the name they are spoken by.
  QMap<QString, const QWidget*> spoken;
  for (const QWidget* w : window->findChildren<QWidget*>()) {
    // A popup (a combo box's list) is a window of its own; a control hidden
    // on its own is not there for the technician until it shows (the
    // controls of a hidden page are).
    if (w->focusPolicy() == Qt::NoFocus || w->window() != window || w->isHidden()) continue;
    // The editor inside a spin box speaks for its box.
    if (qobject_cast<const QAbstractSpinBox*>(w->parentWidget())) continue;
    const QString why = Breach(w);
    if (!why.isEmpty()) {
      breaches << Called(w) + QStringLiteral(": ") + why;
      continue;
    }
    // A part shares its control's name; no two others in sight together
    // share one, whatever its letter case.
    if (OwnerOfPart(w) || !w->isVisibleTo(window)) continue;
    const QString key = w->accessibleName().trimmed().toCaseFolded();
    if (key.isEmpty()) continue;
    if (const QWidget* other = spoken.value(key))
      breaches << Called(w) + QStringLiteral(": \"%1\" is also the name of %2").arg(w->accessibleName(), Called(other));
    else spoken.insert(key, w);
  }
  for (const QWidget* w : window->findChildren<QWidget*>()) {
    if (w->window() != window || !w->isVisibleTo(window)) continue;
    const QString why = RepeatedCaption(w);
    if (!why.isEmpty()) breaches << Called(w) + QStringLiteral(": ") + why;
  }
  breaches << keys::KeyRuleBreaches(window);
  for (const auto& [where, text] : ShownTexts(window))
    if (Unlocalised(text))
      breaches << QStringLiteral("%1: shows \"%2\", a text the string table lacks").arg(where, text);
  return breaches;
}

}  // namespace common::names
