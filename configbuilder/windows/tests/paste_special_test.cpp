// The Paste Special dialog: the proposed base name and the example, the keys
// and texts its boxes refuse, Paste's enabling, Cancel and the close box; and
// as the progress window of a real numbered paste: closing by itself after
// success, Cancel between copies, and the close box while copying.
#include "common/windows/accessible_names.h"
#include "configbuilder/windows/cfrmMessageBox.h"
#include "configbuilder/windows/cfrmPasteN.h"
#include "configbuilder/windows/tests/dialog_fixture.h"
#include "configbuilder/workspace/cFileOps.h"
#include "platform/clock.h"
#include "platform/controls/flex_grid.h"
#include "platform/controls/up_down.h"
#include "platform/testing/widgets/accessible_events.h"
#include "platform/testing/widgets/scripted_modals.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using platform::testing::ScriptedModals;

namespace {

class PasteSpecial : public dialogtest::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    modMain::g_oRegistry->SetTextProperty("PasteWindowPos", "");
    cfrmMessageBox::InstallAsDefault();
    cfrmPasteN::InstallAsDefault();
    folder_ = platform::testing::MakeTempFolder("paste");
    source_ = folder_ + "/AHU1.pcf";
    QFile f(source_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("configuration");
    f.close();
    subs_.push_back(ops_.GetCurrentFolder.subscribe([this](QString& s) { s = folder_; }));
    subs_.push_back(ops_.FilePasted.subscribe([this](const QString& s) { pasted_ = s; }));
  }
  static QStringList Lines(const cfrmPasteN* w) {
    QStringList lines;
    for (long r = 0; r < w->fgPaste->Rows(); ++r) lines << w->fgPaste->TextMatrix(r, 0);
    return lines;
  }
  // The dialog face: the numbers typed in, then Paste.
  static void Fill(cfrmPasteN* w, const QString& base, const QString& start, const QString& copies) {
    w->txtFilename->setText(base);
    w->txtNumber[1]->setText(start);
    w->txtNumber[3]->setText(copies);
    ASSERT_TRUE(w->cmdPaste->isEnabled());
    w->cmdPaste->click();
  }
  QString Line(const QString& name, const char* result) {
    return "Copying file \"" + folder_ + "/" + name + "\" ..." + result;
  }

  QString folder_, source_, pasted_;
  cFileOps ops_;
  std::vector<platform::Subscription> subs_;
};

TEST_F(PasteSpecial, DialogProposesACopyNameAndShowsItsExample) {
  ScriptedModals modals;
  modals.onNext([](QWidget* window) {
    auto* w = static_cast<cfrmPasteN*>(window);
    EXPECT_EQ(w->windowTitle(), "Paste Special");
    EXPECT_EQ(w->lblSrcFilename->text(), "AHU1.pcf");
    // The caption says the file beside it: a reader reading the dialog as it
    // opens passes over a text of one word.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w->lblHeader[0])->text(QAccessible::Name),
              "Source file name AHU1.pcf");
    EXPECT_EQ(w->txtFilename->text(), "Copy ([#]) of AHU1.pcf");
    EXPECT_EQ(w->lblExFilename->text(), "Copy (1) of AHU1.pcf");
    EXPECT_EQ(w->lblTip->text().left(4), "Tip:");
    w->show();
    w->grab().save(ShotFolder() + "/paste_special.png");
    struct Case {
      const char* base;
      const char* start;
      const char* example;
    };
    for (const Case& c :
         {Case{"Box[#]", "7", "Box7.pcf"}, Case{"Box", "7", "Box (7).pcf"}, Case{"Box[#]00", "7", "Box007.pcf"},
          Case{"A[#]B[#]", "1", "A1B%0.pcf"}, Case{"Room [#].PCF", "12", "Room 12.PCF"}}) {
      w->txtFilename->setText(c.base);
      w->txtNumber[1]->setText(c.start);
      EXPECT_EQ(w->lblExFilename->text(), c.example) << c.base;
    }
    w->cmdCancel->click();
    return 0;
  });
  ops_.PasteFileN(source_, false);
  EXPECT_EQ(QDir(folder_).entryList(QDir::Files), QStringList{"AHU1.pcf"});
  EXPECT_TRUE(pasted_.isEmpty());
}

TEST_F(PasteSpecial, BoxesRefuseWhatTheyCannotHoldAndEmptyBoxesDisablePaste) {
  cfrmPasteN w;
  QString name = "AHU1.pcf";
  ScriptedModals modals;
  modals.onNext([](QWidget* d) {
    d->close();  // the close box
    return 0;
  });
  EXPECT_FALSE(w.PasteN(name));
  w.show();
  QLineEdit* copies = w.txtNumber[3];
  copies->clear();
  QTest::keyClicks(copies, "4x-7.9");
  EXPECT_EQ(copies->text(), "47");  // letters and signs dropped, two digits at most
  QTest::keyClick(copies, Qt::Key_Backspace);
  EXPECT_EQ(copies->text(), "4");
  EXPECT_EQ(w.Copies(), 4);

  w.txtFilename->clear();
  QTest::keyClicks(w.txtFilename, "a:b|c");
  EXPECT_EQ(w.txtFilename->text(), "abc");
  w.txtFilename->insert("..\\d/e\"f*");  // pasted text
  EXPECT_EQ(w.txtFilename->text(), "abc..def");
  EXPECT_EQ(w.Target(), "abc..def");

  for (QLineEdit* box : {w.txtFilename, w.txtNumber[1], w.txtNumber[2], w.txtNumber[3]}) {
    const QString was = box->text();
    box->setText("  ");
    EXPECT_FALSE(w.cmdPaste->isEnabled()) << box->objectName().toStdString();
    box->setText(was);
    EXPECT_TRUE(w.cmdPaste->isEnabled());
  }
  // The up-down steps within its limits and writes the box.
  copies->setText("98");
  for (int i = 0; i < 3; ++i) w.updNumber[3]->findChild<QToolButton*>("up")->click();
  EXPECT_EQ(copies->text(), "99");
  w.txtNumber[1]->setText("0");
  w.updNumber[1]->findChild<QToolButton*>("down")->click();
  EXPECT_EQ(w.txtNumber[1]->text(), "0");
  // The boxes' own keys step them as their arrows do, and a reader hears
  // each as a spin button.
  const struct {
    QLineEdit* box;
    const char* from;
    Qt::Key key;
    const char* to;
  } steps[] = {
      {copies, "5", Qt::Key_Up, "6"},
      {copies, "95", Qt::Key_PageUp, "99"},
      {w.txtNumber[1], "10", Qt::Key_Down, "9"},
      {w.txtNumber[1], "10", Qt::Key_PageDown, "0"},
      {w.txtNumber[2], "1", Qt::Key_Down, "1"},
      {w.txtNumber[2], "1", Qt::Key_PageUp, "11"},
  };
  for (const auto& step : steps) {
    step.box->setText(step.from);
    QTest::keyClick(step.box, step.key);
    EXPECT_EQ(step.box->text(), step.to) << step.box->objectName().toStdString() << " " << step.from;
    EXPECT_EQ(QAccessible::queryAccessibleInterface(step.box)->role(), QAccessible::SpinBox);
  }
  EXPECT_EQ(cfrmPasteN::NumberValue("12abc"), 12);
  EXPECT_EQ(cfrmPasteN::NumberValue("abc"), 0);
  EXPECT_EQ(cfrmPasteN::NumberValue("2.5"), 3);
}

TEST_F(PasteSpecial, ProgressWindowClosesByItselfWhenEveryCopyIsMade) {
  ScriptedModals modals;
  modals.onNext([](QWidget* w) {
    Fill(static_cast<cfrmPasteN*>(w), "Room [#]", "5", "3");
    return 0;
  });
  platform::testing::AccessibleEvents events;
  ops_.PasteFileN(source_, false);
  // A reader hears the start and the result of the last copy.
  EXPECT_EQ(events.announcements(), (QStringList{Line("Room 5.pcf", ""), Line("Room 7.pcf", " OK.")}));
  EXPECT_EQ(pasted_, folder_ + "/Room 7.pcf");
  EXPECT_TRUE(QFile::exists(folder_ + "/Room 6.pcf"));
  EXPECT_TRUE(QFile::exists(folder_ + "/Room 5.pcf"));
  EXPECT_EQ(modals.remaining(), 0);  // no wait for Close
}

TEST_F(PasteSpecial, TheProgressListIsRepaintedAtASteadyPaceNotAtEveryCopy) {
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  };
  // 40 copies (80 list changes); each line takes msPerLine of the clock.
  const struct {
    int msPerLine, fewest, most;
  } cases[] = {{0, 1, 3}, {100, 10, 39}};  // 4 s: about 16 paces, fewer paints than copies
  for (const auto& c : cases) {
    platform::ScopedVirtualClock clock;
    PaintCounter counter;  // outlives the window it watches
    int lines = 0;         // the window is gone once the paste ends
    ScriptedModals modals;
    platform::testing::AccessibleEvents events;
    modals.onNext([&](QWidget* w) {
      auto* window = static_cast<cfrmPasteN*>(w);
      window->fgPaste->viewport()->installEventFilter(&counter);
      QObject::connect(window->fgPaste->model(), &QAbstractItemModel::rowsInserted, window, [&] {
        ++lines;
        clock->sleep(c.msPerLine);
      });
      Fill(window, "P[#]", QString::number(c.msPerLine + 1), "40");
      return 0;
    });
    ops_.PasteFileN(source_, false);
    EXPECT_EQ(lines, 40);
    // Nor is every copy announced: the start and the end.
    EXPECT_EQ(events.announcements(), (QStringList{Line(QString("P%1.pcf").arg(c.msPerLine + 1), ""),
                                                   Line(QString("P%1.pcf").arg(c.msPerLine + 40), " OK.")}));
    EXPECT_GE(counter.paints, c.fewest) << c.msPerLine;
    EXPECT_LE(counter.paints, c.most) << c.msPerLine;
  }
}

TEST_F(PasteSpecial, CancelWhilePastingStopsAfterTheCopyInProgress) {
  cfrmPasteN* window = nullptr;
  ScriptedModals modals;
  modals.onNext([&](QWidget* w) {
    window = static_cast<cfrmPasteN*>(w);
    Fill(window, "C[#]", "1", "5");
    // Pressed as soon as the first progress line lets the window's messages through.
    QMetaObject::invokeMethod(
        window, [window] { window->cmdCancel->click(); }, Qt::QueuedConnection);
    return 0;
  });
  platform::testing::AccessibleEvents events;
  modals.onNext([&](QWidget* w) {
    EXPECT_EQ(w, window);
    EXPECT_EQ(w->windowTitle(), "Pasting...");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name), "Pasting...");
    // The start, then the stop, which is the paste's result: said once, not again at the wait.
    EXPECT_EQ(events.announcements(), (QStringList{Line("C1.pcf", ""), "Paste Operation Aborted on User Request!"}));
    EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->cmdOkay->isVisibleTo(w));
    EXPECT_FALSE(window->cmdCancel->isVisibleTo(w));
    EXPECT_EQ(window->cmdOkay->pos(), window->cmdHelp->pos());
    EXPECT_EQ(Lines(window), (QStringList{Line("C1.pcf", " OK."), "Paste Operation Aborted on User Request!"}));
    // The progress window's controls are named as the dialog's are.
    EXPECT_EQ(common::names::NameRuleBreaches(w), QStringList());
    w->show();
    w->grab().save(ShotFolder() + "/paste_progress.png");
    window->cmdOkay->click();
    return 0;
  });
  ops_.PasteFileN(source_, false);
  EXPECT_EQ(QDir(folder_).entryList(QDir::Files), (QStringList{"AHU1.pcf", "C1.pcf"}));
  EXPECT_EQ(pasted_, folder_ + "/C1.pcf");
  EXPECT_EQ(modals.remaining(), 0);
}

// The window's messages get through at a pace, not at every copy: a Cancel
// pressed in the middle of a fast paste is still seen within a moment (each
// copy's line here takes 20 ms of the clock).
TEST_F(PasteSpecial, CancelInTheMiddleOfAFastPasteStopsItWithinAMoment) {
  platform::ScopedVirtualClock clock;
  cfrmPasteN* window = nullptr;
  int lines = 0;
  ScriptedModals modals;
  modals.onNext([&](QWidget* w) {
    window = static_cast<cfrmPasteN*>(w);
    QObject::connect(window->fgPaste->model(), &QAbstractItemModel::rowsInserted, window, [&] {
      clock->sleep(20);
      if (++lines == 10)
        QMetaObject::invokeMethod(
            window, [&] { window->cmdCancel->click(); }, Qt::QueuedConnection);
    });
    Fill(window, "F[#]", "1", "40");
    return 0;
  });
  long made = 0;
  modals.onNext([&](QWidget*) {
    const QStringList shown = Lines(window);
    made = shown.size() - 1;
    EXPECT_EQ(shown.last(), "Paste Operation Aborted on User Request!");
    EXPECT_EQ(shown.value(shown.size() - 2), Line(QString("F%1.pcf").arg(made), " OK."));
    window->cmdOkay->click();
    return 0;
  });
  ops_.PasteFileN(source_, false);
  EXPECT_GE(made, 10);
  EXPECT_LE(made, 12);  // within 50 ms of the press (a turn of the loop every 3 copies at least)
  EXPECT_EQ(QDir(folder_).entryList(QDir::Files).size(), made + 1);
  EXPECT_EQ(modals.remaining(), 0);
}

TEST_F(PasteSpecial, ClosingTheProgressWindowWhileCopyingActsAsCancel) {
  cfrmPasteN* window = nullptr;
  ScriptedModals modals;
  modals.onNext([&](QWidget* w) {
    window = static_cast<cfrmPasteN*>(w);
    Fill(window, "K[#]", "1", "4");
    QMetaObject::invokeMethod(
        window, [window] { window->close(); }, Qt::QueuedConnection);
    return 0;
  });
  modals.onNext([&](QWidget*) {
    EXPECT_EQ(Lines(window).last(), "Paste Operation Aborted on User Request!");
    window->close();  // now the close box closes
    return 0;
  });
  ops_.PasteFileN(source_, false);
  EXPECT_EQ(QDir(folder_).entryList(QDir::Files), (QStringList{"AHU1.pcf", "K1.pcf"}));
  EXPECT_EQ(modals.remaining(), 0);
}

}  // namespace
