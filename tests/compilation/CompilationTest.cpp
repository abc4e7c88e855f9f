// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compilation/Compilation.h"
#include "support/ScriptedMessageBoxes.h"

namespace fs = std::filesystem;
using compilation::AppendRefusal;
using compilation::Compilation;
using compilation::TrackFile;
using platform::Answer;

namespace {

// A scratch directory of WAV stand-ins; only their existence matters to the compilation.
class WavFolder {
 public:
  // mkdtemp overwrites the X's of the pattern in place and returns that same buffer, hence the
  // named, mutable string rather than a temporary.
  WavFolder() {
    std::string pattern = (fs::temp_directory_path() / "compilation-test-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
  }
  // Clears whatever a test left on disk. Tests declare the folder before the Compilation, so the
  // Compilation is destroyed first and its own deletions happen while the directory still exists.
  ~WavFolder() { fs::remove_all(dir_); }

  // n records numbered 1..n, each with a file of its own on disk; size in bytes.
  std::vector<TrackFile> Group(int n, std::uint32_t size = 30'000'000) {
    std::vector<TrackFile> group;
    for (int i = 1; i <= n; ++i) {
      // next_ goes up with each file and is never reset, so groups from the same folder can't
      // share a path: Group(3) then Group(2) give 10001, 10012, 10023, then 10031, 10042.
      fs::path path = dir_ / (std::to_string(next_++) + std::to_string(i) + ".wav");
      // The temporary stream closes at the end of the statement, so the file is on disk before its
      // record is handed out. It holds four bytes whatever the record's size says.
      std::ofstream(path) << "RIFF";
      group.push_back({static_cast<std::uint32_t>(i), path.string(), size});
    }
    return group;
  }
  // Counts what is left across all groups of this folder; the {} is the end iterator.
  std::size_t FileCount() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }

 private:
  fs::path dir_;
  int next_ = 1000;
};

// An empty group passes, which the refusal case with zero tracks relies on.
bool AllExist(const std::vector<TrackFile>& group) {
  for (const auto& t : group)
    if (!fs::exists(t.path)) return false;
  return true;
}
// Not the opposite of AllExist: a group that lost only some of its files fails both, so a partial
// deletion can't pass for either outcome.
bool NoneExist(const std::vector<TrackFile>& group) {
  for (const auto& t : group)
    if (fs::exists(t.path)) return false;
  return true;
}
// Copies the span into a vector so that EXPECT_EQ can compare whole records, order included. Slots
// count from 0.
std::vector<TrackFile> Slot(const Compilation& c, std::uint32_t g) {
  auto span = c.tracks(g);
  return {span.begin(), span.end()};
}

}  // namespace

TEST(Compilation, AppendKeepsOrderAndNumbersGroupsByPosition) {
  WavFolder wavs;
  Compilation c;
  auto first = wavs.Group(3);
  auto second = wavs.Group(2);
  ASSERT_TRUE(c.AppendGroup(first));
  ASSERT_TRUE(c.AppendGroup(second));
  EXPECT_EQ(c.groupCount(), 2u);
  EXPECT_EQ(Slot(c, 0), first);
  EXPECT_EQ(Slot(c, 1), second);
  EXPECT_EQ(c.trackCount(1), 2u);
  // Slots past the last group read as empty instead of failing, both the next free one and one far
  // out of range.
  EXPECT_EQ(c.trackCount(2), 0u);
  EXPECT_EQ(c.trackCount(9), 0u);
  EXPECT_TRUE(c.tracks(5).empty());
}

TEST(Compilation, RefusalsComeInOrderAndLeaveEverythingAsItWas) {
  // The cases sit on both sides of each limit: 1 to 99 tracks in a group, and a ninth group
  // accepted where a tenth is not.
  struct Case {
    int groupsBefore;
    std::size_t tracks;
    AppendRefusal expected;
  } cases[] = {
      {0, 0, AppendRefusal::TrackCount}, {0, 1, AppendRefusal::None},
      {0, 99, AppendRefusal::None},      {0, 100, AppendRefusal::TrackCount},
      {8, 99, AppendRefusal::None},      {9, 1, AppendRefusal::GroupLimit},
      {9, 0, AppendRefusal::GroupLimit},  // the group limit is checked first
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.groupsBefore << " groups, " << k.tracks << " tracks");
    WavFolder wavs;
    Compilation c;
    for (int g = 0; g < k.groupsBefore; ++g) ASSERT_TRUE(c.AppendGroup(wavs.Group(1)));
    auto records = wavs.Group(static_cast<int>(k.tracks));
    // The check takes only the track count and changes nothing, so the same records can be offered
    // right after it.
    EXPECT_EQ(c.CheckAppendGroup(records.size()), k.expected);

    ScriptedMessageBoxes boxes;
    const bool appended = c.OfferGroup(records);
    EXPECT_EQ(appended, k.expected == AppendRefusal::None);
    if (appended) {
      EXPECT_TRUE(boxes.Shown().empty());
      EXPECT_EQ(c.groupCount(), static_cast<std::uint32_t>(k.groupsBefore + 1));
    } else {
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Texts()[0],
                compilation::RefusalText(k.expected, k.tracks, compilation::FileOwnership::Owned));
      // rfind with position 0 matches only at the start, so this is a prefix test: the box's text
      // opens with the short message on a line of its own, and more may follow.
      EXPECT_EQ(
          boxes.Texts()[0].rfind(std::string(compilation::RefusalMessage(k.expected)) + "\n", 0),
          0u);
      EXPECT_EQ(boxes.Shown()[0].icon, platform::Icon::Error);
      EXPECT_EQ(boxes.Shown()[0].caption, "Merivox");
      EXPECT_EQ(c.groupCount(), static_cast<std::uint32_t>(k.groupsBefore));
      EXPECT_FALSE(c.AppendGroup(records));  // the core refuses on its own as well
      EXPECT_TRUE(AllExist(records));        // the rip's files stay until the program closes
    }
  }
}

TEST(Compilation, RefusalMessagesAreTheUsersTexts) {
  EXPECT_STREQ(compilation::RefusalMessage(AppendRefusal::GroupLimit),
               "It is impossible to add a new group. The maximal amount of groups is already "
               "created.");
  EXPECT_STREQ(compilation::RefusalMessage(AppendRefusal::TrackCount),
               "Not correct amount of tracks.");
  // None has no message at all, a null pointer, while RefusalText turns it into an empty string.
  EXPECT_EQ(compilation::RefusalMessage(AppendRefusal::None), nullptr);
  EXPECT_EQ(compilation::RefusalText(AppendRefusal::None, 3, compilation::FileOwnership::Owned),
            "");
}

TEST(Compilation, DeleteGroupRemovesItsFilesAndMovesLaterGroupsDown) {
  struct Case {
    std::vector<int> sizes;
    std::uint32_t selected;
    std::vector<int> remaining;  // indices into sizes, in their new slot order
  } cases[] = {
      {{10, 12, 8}, 0, {1, 2}},  // Disc 2 and Disc 3 become Disc 1 and Disc 2
      {{10, 12, 8}, 2, {0, 1}},  // the others keep their numbers
      {{10, 12, 8}, 1, {0, 2}},
      {{5}, 0, {}},  // the only group: empty compilation
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "delete slot " << k.selected);
    WavFolder wavs;
    Compilation c;
    std::vector<std::vector<TrackFile>> groups;
    for (int n : k.sizes) {
      groups.push_back(wavs.Group(n));
      ASSERT_TRUE(c.AppendGroup(groups.back()));
    }
    ScriptedMessageBoxes boxes;
    // The answer is queued before the call, since DeleteGroup asks and acts within it.
    boxes.Answer(Answer::Yes);
    EXPECT_TRUE(c.DeleteGroup(k.selected));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "Are you sure that you want to remove the selected group?");
    EXPECT_EQ(boxes.Shown()[0].icon, platform::Icon::Question);
    EXPECT_EQ(boxes.Shown()[0].buttons, platform::Buttons::YesNo);

    ASSERT_EQ(c.groupCount(), k.remaining.size());
    for (std::uint32_t slot = 0; slot < k.remaining.size(); ++slot) {
      // groups keeps the original order, so remaining maps a new slot to its old one. After
      // deleting slot 1 of {10, 12, 8}, slot 1 must hold groups[2], the one with 8 tracks.
      EXPECT_EQ(Slot(c, slot), groups[k.remaining[slot]]);
      EXPECT_TRUE(AllExist(groups[k.remaining[slot]]));
    }
    EXPECT_EQ(c.trackCount(c.groupCount()), 0u);
    EXPECT_TRUE(NoneExist(groups[k.selected]));
  }
}

TEST(Compilation, NoAnswerAndEmptyCompilationChangeNothing) {
  WavFolder wavs;
  Compilation c;
  {
    // Scoped so that this script ends before the next one below is created.
    ScriptedMessageBoxes boxes;
    EXPECT_FALSE(c.DeleteGroup(0));  // empty: nothing asked
    EXPECT_TRUE(boxes.Shown().empty());
  }
  auto first = wavs.Group(4);
  auto second = wavs.Group(6);
  ASSERT_TRUE(c.AppendGroup(first));
  ASSERT_TRUE(c.AppendGroup(second));

  ScriptedMessageBoxes boxes;
  // Two answers for three questions: the first goes to DeleteGroup(0), the second to the first
  // ClearCompilation, and the second ClearCompilation finds none left.
  boxes.Answer(Answer::No);
  boxes.Answer(Answer::No);
  EXPECT_FALSE(c.DeleteGroup(0));
  EXPECT_FALSE(c.ClearCompilation());
  EXPECT_FALSE(c.ClearCompilation());  // script exhausted: anything but Yes is a refusal
  EXPECT_FALSE(c.DeleteGroup(7));      // a slot not in use: nothing asked
  EXPECT_EQ(boxes.Texts(),
            (std::vector<std::string>{"Are you sure that you want to remove the selected group?",
                                      "Create the new compilation and destroy old?",
                                      "Create the new compilation and destroy old?"}));
  EXPECT_EQ(c.groupCount(), 2u);
  EXPECT_EQ(Slot(c, 0), first);
  EXPECT_EQ(Slot(c, 1), second);
  // 4 + 6 files, so no refused request deleted anything.
  EXPECT_EQ(wavs.FileCount(), 10u);
}

TEST(Compilation, NewCompilationDeletesEveryFileAndStartsAgainAtDiscOne) {
  WavFolder wavs;
  Compilation c;
  auto first = wavs.Group(10);
  auto second = wavs.Group(12);
  ASSERT_TRUE(c.AppendGroup(first));
  ASSERT_TRUE(c.AppendGroup(second));
  fs::remove(first[3].path);  // a file already gone is ignored, its record freed anyway

  ScriptedMessageBoxes boxes;
  boxes.Answer(Answer::Yes);
  EXPECT_TRUE(c.ClearCompilation());
  EXPECT_EQ(c.groupCount(), 0u);
  EXPECT_EQ(c.trackCount(0), 0u);
  EXPECT_EQ(wavs.FileCount(), 0u);

  // The cleared object must be usable again, with its next group in slot 0.
  auto next = wavs.Group(3);
  ASSERT_TRUE(c.AppendGroup(next));
  EXPECT_EQ(c.groupCount(), 1u);
  EXPECT_EQ(Slot(c, 0), next);
}

TEST(Compilation, DestructionDeletesEveryFileWithoutAsking) {
  WavFolder wavs;
  ScriptedMessageBoxes boxes;
  {
    // The inner scope destroys the compilation while the folder and the message boxes are still
    // alive to be examined.
    Compilation c;
    ASSERT_TRUE(c.AppendGroup(wavs.Group(7)));
    ASSERT_TRUE(c.AppendGroup(wavs.Group(2)));
  }
  EXPECT_EQ(wavs.FileCount(), 0u);
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST(Compilation, TotalTruncatesEachTrackToWholeMegabytes) {
  // A megabyte here is 1,000,000 bytes. In the last case each 4,294,967,295-byte track counts as
  // 4294, giving 429,106 in all, though the sizes summed in bytes would overflow 32 bits.
  struct Case {
    std::vector<std::vector<std::uint32_t>> groups;
    std::uint32_t megabytes;
  } cases[] = {
      {{}, 0},
      {{{999'999}}, 0},
      {{{999'999, 999'999, 999'999}}, 0},  // truncated per track, not on the sum
      {{{1'000'000, 1'999'999}}, 2},
      {{std::vector<std::uint32_t>(12, 40'000'000)}, 480},
      {{{4'000'000'000u}, std::vector<std::uint32_t>(99, 4'294'967'295u)}, 4000 + 99 * 4294},
  };
  for (const Case& k : cases) {
    Compilation c;
    for (const auto& sizes : k.groups) {
      std::vector<TrackFile> group;
      // Only the sizes matter to the total, so the records carry an empty path and the same
      // number.
      for (std::uint32_t s : sizes) group.push_back({1, "", s});
      ASSERT_TRUE(c.AppendGroup(group));
    }
    EXPECT_EQ(c.TotalMegabytes(), k.megabytes);
  }
}
