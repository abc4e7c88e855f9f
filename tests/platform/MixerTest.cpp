// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/Mixer.h"

namespace mx = platform::mixer;

namespace {

// Walks from the device to its speaker destination, on to the compact-disc source line and that
// line's volume control, each step using the handle or ids the one before gave.
TEST(Mixer, DefaultLayoutHasTheCdLineOnTheSpeakersOfDeviceZero) {
  mx::InstallLayout(mx::DefaultLayout());
  ASSERT_GE(mx::GetNumDevices(), 1u);
  mx::Handle h = 0;
  ASSERT_EQ(mx::Open(0, &h), mx::kMixerOk);
  mx::DeviceCaps caps;
  ASSERT_EQ(mx::GetDeviceCaps(h, &caps), mx::kMixerOk);
  ASSERT_EQ(caps.destinations, 1u);
  mx::LineInfo dst;
  ASSERT_EQ(mx::GetLineInfoByDestination(h, 0, &dst), mx::kMixerOk);
  EXPECT_EQ(dst.componentType, mx::kComponentTypeDstSpeakers);
  mx::LineInfo cd;
  uint32_t s = 0;
  for (; s < dst.connections; ++s) {
    ASSERT_EQ(mx::GetLineInfoBySource(h, 0, s, &cd), mx::kMixerOk);
    if (cd.componentType == mx::kComponentTypeSrcCompactDisc) break;
  }
  // If no source matched, the loop ends with s equal to the number of connections and cd holding
  // the last line it read.
  ASSERT_LT(s, dst.connections);
  EXPECT_EQ(cd.channels, 2u);
  mx::ControlInfo volume;
  ASSERT_EQ(mx::GetLineControlByType(h, cd.lineId, mx::kControlTypeVolume, &volume), mx::kMixerOk);
  EXPECT_EQ(volume.minimum, 0u);
  EXPECT_EQ(volume.maximum, 65535u);

  // Values written to the control are the player's volume, clamped to the range.
  uint32_t values[2] = {30000, 70000};
  ASSERT_EQ(mx::SetControlValues(h, volume.controlId, 2, 0, values), mx::kMixerOk);
  uint32_t back[2] = {};
  ASSERT_EQ(mx::GetControlValues(h, volume.controlId, 2, 0, back), mx::kMixerOk);
  EXPECT_EQ(back[0], 30000u);
  EXPECT_EQ(back[1], 65535u);
  EXPECT_EQ(mx::CdLineVolume(), (std::vector<uint32_t>{30000, 65535}));
  // The gain is in 65536ths, so full volume, 65535, becomes exactly 65536. 30000 gives 30000 after
  // the division drops its fraction.
  EXPECT_EQ(mx::GetCdLineGain().left, 30000u * 65536 / 65535);
  EXPECT_EQ(mx::GetCdLineGain().right, 65536u);

  // Sources count from zero, so the number of connections is the first index out of range.
  EXPECT_EQ(mx::GetLineInfoBySource(h, 0, dst.connections, &cd), mx::kMixerErrInvalidLine);
  // The line has two channels; asking for three is refused.
  EXPECT_EQ(mx::GetControlValues(h, volume.controlId, 3, 0, back), mx::kMixerErrInvalidParameter);
  ASSERT_EQ(mx::Close(h), mx::kMixerOk);
  EXPECT_EQ(mx::GetDeviceCaps(h, &caps), mx::kMixerErrInvalidHandle);
  EXPECT_EQ(mx::Open(1, &h), mx::kMixerErrBadDevice);
}

TEST(Mixer, MonoLineSetsBothChannelsAndNoLinePlaysAtFullVolume) {
  auto layout = mx::DefaultLayout();
  // A reference into layout: it must not be used after the pop_back below removes the line.
  auto& cd = layout[0].destinations[0].sources[1];
  cd.channels = 1;
  cd.values = {16384};
  mx::InstallLayout(layout);
  EXPECT_EQ(mx::CdLineVolume(), std::vector<uint32_t>{16384});
  EXPECT_EQ(mx::GetCdLineGain().left, mx::GetCdLineGain().right);

  // The compact-disc line is the last source, so this removes it. Changes to the local layout take
  // effect through InstallLayout.
  layout[0].destinations[0].sources.pop_back();
  mx::InstallLayout(layout);
  EXPECT_TRUE(mx::CdLineVolume().empty());
  EXPECT_EQ(mx::GetCdLineGain().left, 65536u);
  // The layout outlives the test, so the default is put back for those that follow.
  mx::InstallLayout(mx::DefaultLayout());
}

}  // namespace
