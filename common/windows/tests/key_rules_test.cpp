// The keyboard's rules of every window: one access key, one control; only
// controls that act take the focus.
#include "common/windows/key_rules.h"

#include "common/windows/accessible_names.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using common::keys::AccessKey;
using common::keys::KeyRuleBreaches;

TEST(KeyRules, ACaptionsAccessKeyIsTheLetterAfterASingleAmpersand) {
  EXPECT_EQ(AccessKey("&Edit"), QChar('e'));
  EXPECT_EQ(AccessKey("Edit &Configuration Values"), QChar('c'));
  EXPECT_EQ(AccessKey("Save && &Close"), QChar('c'));
  EXPECT_TRUE(AccessKey("Save && Close").isNull());
  EXPECT_TRUE(AccessKey("Trailing &").isNull());
}

// A main window with a menu and two pages of buttons.
struct KeyedWindow {
  KeyedWindow() {
    window.menuBar()->addMenu("&File");
    window.menuBar()->addMenu("&Edit");
    auto* tabs = new QTabWidget;
    tabs->setObjectName("tabPages");
    window.setCentralWidget(tabs);
    for (int p = 0; p < 2; ++p) {
      auto* page = new QWidget;
      auto* layout = new QVBoxLayout(page);
      pages[p] = page;
      tabs->addTab(page, p == 0 ? "&Values" : "&Rules");
      buttons[p] = new QPushButton(p == 0 ? "&Edit Configuration Values" : "&Edit Rules");
      buttons[p]->setObjectName(QStringLiteral("cmdEdit%1").arg(p));
      layout->addWidget(buttons[p]);
    }
    window.show();
  }
  QMainWindow window;
  QWidget* pages[2];
  QPushButton* buttons[2];
};

TEST(KeyRules, TwoControlsInSightWithOneAccessKeyBreakTheRuleMenuTitlesIncluded) {
  KeyedWindow w;
  // The page behind is not in sight: only the first page's button meets the menu.
  EXPECT_EQ(KeyRuleBreaches(&w.window), QStringList{"cmdEdit0: Alt+E is also the access key of menu &Edit"});
  w.buttons[0]->setText("Edit &Configuration Values");
  EXPECT_EQ(KeyRuleBreaches(&w.window), QStringList());
  // A tab's key counts as well.
  w.buttons[0]->setText("Edit Configuration &Values");
  EXPECT_EQ(KeyRuleBreaches(&w.window), QStringList{"tabPages tab 0: Alt+V is also the access key of cmdEdit0"});
}

TEST(KeyRules, AControlThatDoesNothingTakesNoFocus) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* picture = new QLabel;
  picture->setObjectName("picPanel");
  picture->setAccessibleName("Panel");
  layout->addWidget(picture);
  auto* ok = new QPushButton("OK");
  layout->addWidget(ok);
  window.show();
  EXPECT_EQ(KeyRuleBreaches(&window), QStringList());
  picture->setFocusPolicy(Qt::StrongFocus);
  const QStringList expected{"picPanel: takes the focus but does nothing with it"};
  EXPECT_EQ(KeyRuleBreaches(&window), expected);
  // The name walk of every program reports it too.
  EXPECT_TRUE(common::names::NameRuleBreaches(&window).contains(expected.first()));
}

}  // namespace
