// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into Qt test programs: creates the QApplication before the first test runs (the
// GoogleTest main does not), on whatever platform QT_QPA_PLATFORM names (offscreen in ctest).
// The program's settings live in a fresh directory of the run, so that tests neither see nor
// change the user's own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

namespace {

class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QApplication::instance() == nullptr) {
      static int argc = 1;
      static char name[] = "merivox-tests";
      static char* argv[] = {name, nullptr};
      app_ = new QApplication(argc, argv);
    }
    settings_ = new QTemporaryDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_->path());
  }
  void TearDown() override {
    delete settings_;
    settings_ = nullptr;
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
  QTemporaryDir* settings_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace
