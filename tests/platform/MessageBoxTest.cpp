// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/MessageBox.h"
#include "support/ScriptedMessageBoxes.h"

// Runs the message box calls against a scripted handler: each call takes the next answer, and
// every box is recorded in order, so the test can check caption, icon and text afterwards.
TEST(MessageBox, ScriptedAnswersAndRecordsEveryBox) {
  ScriptedMessageBoxes boxes;
  boxes.Answer(platform::Answer::Yes);
  EXPECT_EQ(platform::ShowError("ERROR::CreateThread"), platform::Answer::Ok);
  EXPECT_TRUE(platform::AskYesNo("Are you sure?"));
  EXPECT_FALSE(platform::AskYesNo("Again?"));  // script exhausted: No, nothing carried out
  ASSERT_EQ(boxes.Shown().size(), 3u);
  EXPECT_EQ(boxes.Shown()[0].caption, "Merivox");
  EXPECT_EQ(boxes.Shown()[0].icon, platform::Icon::Error);
  EXPECT_EQ(boxes.Shown()[1].icon, platform::Icon::Question);
  EXPECT_EQ(boxes.Texts()[2], "Again?");
}

// A yes/no question with nobody to answer it counts as refused.
TEST(MessageBox, DefaultHandlerNeverSaysYes) {
  EXPECT_EQ(platform::ShowMessageBox({.text = "q", .buttons = platform::Buttons::YesNo}),
            platform::Answer::No);
}
