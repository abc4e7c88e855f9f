// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The set-up of a test of the real frame: the kit starts with one DVD image drive
// (TMPDIR/disc.iso) and no optical drives, and the working directory is a temporary directory
// of the test's own (TMPDIR, restored when the test ends).

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>

#include "kit/Kit.h"

namespace frame_fixture {

class ImageDriveFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    setenv("TMPDIR", tmp.path().toLocal8Bit().constData(), 1);
    options.sysfsRoot.clear();
    options.dvdImages.push_back(tmp.filePath(QStringLiteral("disc.iso")).toStdString());
  }
  void TearDown() override { unsetenv("TMPDIR"); }

  QTemporaryDir tmp;
  kit::StartOptions options;
};

}  // namespace frame_fixture
