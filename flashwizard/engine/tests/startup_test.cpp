#include "flashwizard/engine/MMain.h"
#include "flashwizard/engine/StringTable.h"

#include <gtest/gtest.h>

TEST(SwitchTest, OnlyTheFirstPieceCarriesTheSwitch) {
  struct Case { QString commandLine; bool runs; };
  for (const Case& c : {Case{"/FULL", true}, Case{"/full", true}, Case{"/Full", true}, Case{"x/FULLy", true},
                        Case{"/Fullscreen", true}, Case{"/FULL other words", true}, Case{"", false},
                        Case{" /FULL", false}, Case{"foo /FULL", false}, Case{"/FUL", false},
                        Case{"/Config", false}, Case{"FULL", false}, Case{"\\FULL", false}}) {
    EXPECT_EQ(MMain::PassesSwitchTest(c.commandLine), c.runs) << c.commandLine.toStdString();
  }
}

TEST(HandOverMessage, FileNotFoundNamesTheFileOnly) {
  EXPECT_EQ(MMain::HandOverMessage(53, "File not found", "/opt/palix/Palix"),
            "The Palix Service Tool application launcher could not find the following file: \n\n"
            "     /opt/palix/Palix");
}

TEST(HandOverMessage, OtherErrorsAddNumberAndDescription) {
  EXPECT_EQ(MMain::HandOverMessage(70, "Permission denied", "/opt/palix/Palix"),
            "The Palix Service Tool application launcher could not launch the selected application: \n\n"
            "     /opt/palix/Palix\n\nError: 70     Permission denied    \n");
}

TEST(StartupFailure, TextEndsWithTheShutDownSentence) {
  fdw::UseFDWStringTable();
  EXPECT_EQ(MMain::StartupFailureText(424, "Object required"),
            "Error 424: Object required  The wizard will now shut down.");
}
