// SPDX-License-Identifier: GPL-3.0-or-later
// The UDF image read back by independent readers (udfinfo, 7-Zip's UDF handler, libudfread and
// isoinfo for the ISO 9660 view), file for file and sector for sector.

#include <gtest/gtest.h>
#include <udfread/udfread.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "kit/StarBurnUdf.h"
#include "kit/UdfFixtures.h"
#include "kit/udf/UdfDescriptors.h"
#include "kit/udf/UdfFormat.h"

namespace fs = std::filesystem;
using kit::UdfTreeItem;
using kit::test::Quote;
using kit::test::RunCommand;

namespace {

// Builds UDF images from pattern files in a scratch directory and compares what comes back with
// the bytes kept in memory. DiscTree writes the files, makes the nodes and owns the image, which
// exists only after a successful Build. The parameterised round trip streams that image to disk
// and hands it to one outside reader after another, while the remaining tests check sector
// arithmetic, partial reads, size limits and refusals directly. Sector numbers are worked out here
// from the file sizes, apart from the image's own account of them.
struct FileSpec {
  std::string name;
  uint64_t bytes;
};

// The tree of a DVD-Audio disc: root, VIDEO_TS (empty), AUDIO_TS with the given files in order,
// identifiers counting from 1 as the burn thread numbers them.
class DiscTree {
 public:
  // Uses EXPECT because GoogleTest's ASSERT macros return from the function, which a constructor
  // does not allow. The list may hold at most 100 files, the length of `nodes`.
  DiscTree(const fs::path& dir, const std::vector<FileSpec>& files) {
    EXPECT_EQ(0, StarBurn_UdfTree_CreateDirectoryNode(&root, 1, "", nullptr));
    EXPECT_EQ(0, StarBurn_UdfTree_CreateDirectoryNode(&videoTs, 2, "VIDEO_TS", &root));
    EXPECT_EQ(0, StarBurn_UdfTree_CreateDirectoryNode(&audioTs, 3, "AUDIO_TS", &root));
    for (size_t i = 0; i < files.size(); ++i) {
      const fs::path path = dir / "AUDIO_TS" / files[i].name;
      contents[files[i].name] =
          kit::test::PatternBytes(files[i].bytes, static_cast<uint32_t>(i + 1));
      kit::test::WriteFile(path, contents[files[i].name]);
      // The three directories hold identifiers 1 to 3, so files[0] gets 4 and a hundredth file
      // gets 103.
      EXPECT_EQ(0, StarBurn_UdfTree_CreateFileNode(&nodes[i], static_cast<uint32_t>(i + 4),
                                                   files[i].name.c_str(), path.c_str(), &audioTs));
    }
  }
  // Hands over all 100 nodes, including those no file was given to, and an image that is still
  // null when Build was not called or failed.
  ~DiscTree() {
    StarBurn_UdfTree_ReleaseFileNodes(nodes, 100);
    StarBurn_UdfImage_Release(&root, image);
  }
  bool Build() {
    return StarBurn_UdfImage_Build(&root, &videoTs, &audioTs, &image, error, sizeof error,
                                   "MERIVOX_DVDA_1") == 0;
  }

  UdfTreeItem root, videoTs, audioTs;
  UdfTreeItem nodes[100];
  kit::UdfImage* image = nullptr;
  char error[256] = {};
  // File name to the bytes written at construction; every reader's result is compared with these,
  // not with the files on disk.
  std::map<std::string, std::vector<uint8_t>> contents;
};

// Every size is a whole number of 2048-byte sectors: 64 + 3 + 3 for the first three files, 3 + 10
// + 3 and 3 + 3 + 3 for the two sets, 95 in all.
std::vector<FileSpec> TwoTitleSets() {
  return {{"AUDIO_PP.IFO", 131072}, {"AUDIO_TS.IFO", 6144},      {"AUDIO_TS.BUP", 6144},
          {"ATS_01_0.IFO", 6144},   {"ATS_01_1.AOB", 10 * 2048}, {"ATS_01_0.BUP", 6144},
          {"ATS_02_0.IFO", 6144},   {"ATS_02_1.AOB", 3 * 2048},  {"ATS_02_0.BUP", 6144}};
}

// Sizes around the sector boundary: 1 byte takes 1 sector, 0 takes none, 2049 and 4095 take 2 each
// and 70000 takes 35. NOEXT has no dot, which changes its ISO 9660 name.
std::vector<FileSpec> OddSizes() {
  return {
      {"AUDIO_PP.IFO", 1}, {"EMPTY.DAT", 0}, {"ODD.BIN", 2049}, {"NOEXT", 4095}, {"A.B", 70000}};
}

// Fills DiscTree's node array exactly, with sizes from 100 to 100 + 997 * 99 = 98803 bytes.
std::vector<FileSpec> HundredFiles() {
  std::vector<FileSpec> files;
  for (int i = 0; i < 100; ++i)
    files.push_back({"F" + std::to_string(1000 + i) + ".DAT", uint64_t(100 + 997 * i)});
  return files;
}

// Everything libudfread finds under `dir`: path -> content, and the absolute sector of each
// file's first block.
void ReadTreeWithLibudfread(udfread* udf, const std::string& dir,
                            std::map<std::string, std::vector<uint8_t>>* files,
                            std::map<std::string, uint32_t>* lba, std::vector<std::string>* dirs) {
  // A failed ASSERT leaves only this call, not the test or an outer level of the recursion; the
  // caller's comparisons of directories and files still run.
  UDFDIR* d = udfread_opendir(udf, dir.empty() ? "/" : dir.c_str());
  ASSERT_NE(d, nullptr) << dir;
  udfread_dirent entry{};
  while (udfread_readdir(d, &entry) != nullptr) {
    const std::string name = entry.d_name;
    // Following these two entries would make the recursion endless.
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    if (entry.d_type == UDF_DT_DIR) {
      dirs->push_back(path);
      ReadTreeWithLibudfread(udf, path, files, lba, dirs);
      continue;
    }
    UDFFILE* f = udfread_file_open(udf, path.c_str());
    ASSERT_NE(f, nullptr) << path;
    std::vector<uint8_t> bytes(static_cast<size_t>(udfread_file_size(f)));
    size_t got = 0;
    // One call may return less than asked for, so reading goes on until the stated size is
    // reached; an end or error before that fails the test.
    while (got < bytes.size()) {
      const ssize_t n = udfread_file_read(f, bytes.data() + got, bytes.size() - got);
      ASSERT_GT(n, 0) << path;
      got += static_cast<size_t>(n);
    }
    // An empty file has no first block to locate, so it gets no entry here and the caller must not
    // look one up.
    if (!bytes.empty()) (*lba)[path] = udfread_file_lba(f, 0);
    (*files)[path] = std::move(bytes);
    udfread_file_close(f);
  }
  udfread_closedir(d);
}

struct RoundTripCase {
  const char* title;
  std::vector<FileSpec> (*files)();
};

class UdfRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(UdfRoundTrip, EveryReaderSeesEveryFileAtItsSector) {
  kit::test::ScratchDir scratch;
  const std::vector<FileSpec> specs = GetParam().files();
  DiscTree tree(scratch.path() / "DVD-A", specs);
  ASSERT_TRUE(tree.Build()) << tree.error;
  // The size a burn plans from the file sizes alone is the size the build gives.
  std::vector<uint64_t> sizes;
  for (const FileSpec& spec : specs) sizes.push_back(spec.bytes);
  EXPECT_EQ(kit::udf::ImageSectorsFor(sizes), tree.image->SectorCount());
  const fs::path iso = scratch.path() / "disc.iso";
  ASSERT_TRUE(kit::test::WriteImage(*tree.image, iso));
  ASSERT_EQ(fs::file_size(iso), tree.image->Size_bytes());

  // The data lie back to back in node order from sector 281.
  std::map<std::string, uint32_t> expectedSector;
  // Each size is rounded up to whole sectors. With OddSizes, AUDIO_PP.IFO is at 281, EMPTY.DAT at
  // 282 and ODD.BIN at 282 too, since the empty file takes no room; NOEXT follows at 284 and A.B
  // at 286.
  uint32_t sector = kit::udf::kFirstFileSector;
  for (const FileSpec& spec : specs) {
    expectedSector["/AUDIO_TS/" + spec.name] = sector;
    sector += static_cast<uint32_t>((spec.bytes + 2047) / 2048);
  }
  // The count must match first, because the loop visits only the files the image lists and would
  // not notice one left out.
  ASSERT_EQ(tree.image->Files().size(), specs.size());
  for (const auto& extent : tree.image->Files())
    EXPECT_EQ(extent.sector, expectedSector[extent.imagePath]);

  // udfinfo accepts the file system.
  const auto info = RunCommand("udfinfo " + Quote(iso));
  EXPECT_EQ(info.exitCode, 0) << info.output;
  EXPECT_NE(info.output.find("MERIVOX_DVDA_1"), std::string::npos) << info.output;

  // 7-Zip checks and extracts the UDF view.
  const auto test7z = RunCommand("7zz t -tudf " + Quote(iso));
  // The type is forced because the image also carries an ISO 9660 view, which 7-Zip could open
  // instead.
  EXPECT_EQ(test7z.exitCode, 0) << test7z.output;
  const fs::path out = scratch.path() / "x";
  const auto extract = RunCommand("7zz x -tudf -y -o" + Quote(out) + " " + Quote(iso));
  ASSERT_EQ(extract.exitCode, 0) << extract.output;
  EXPECT_TRUE(fs::is_directory(out / "VIDEO_TS"));
  EXPECT_TRUE(fs::is_empty(out / "VIDEO_TS"));
  // Counts regular files over the whole extracted tree, so that a surplus file shows; the loop
  // after it looks only at the expected names.
  size_t extracted = 0;
  for (const auto& entry : fs::recursive_directory_iterator(out))
    extracted += entry.is_regular_file();
  EXPECT_EQ(extracted, specs.size());
  for (const FileSpec& spec : specs) {
    EXPECT_EQ(kit::test::ReadFile(out / "AUDIO_TS" / spec.name), tree.contents[spec.name])
        << spec.name;
  }

  // libudfread reads every file, and only those, at the expected sectors.
  udfread* udf = udfread_init();
  ASSERT_EQ(udfread_open(udf, iso.c_str()), 0);
  EXPECT_STREQ(udfread_get_volume_id(udf), "MERIVOX_DVDA_1");
  std::map<std::string, std::vector<uint8_t>> files;
  std::map<std::string, uint32_t> lba;
  std::vector<std::string> dirs;
  ReadTreeWithLibudfread(udf, "", &files, &lba, &dirs);
  udfread_close(udf);
  // Compares the order too: the directories must come back as DiscTree created them, VIDEO_TS
  // first.
  EXPECT_EQ(dirs, (std::vector<std::string>{"/VIDEO_TS", "/AUDIO_TS"}));
  EXPECT_EQ(files.size(), specs.size());
  for (const FileSpec& spec : specs) {
    const std::string path = "/AUDIO_TS/" + spec.name;
    EXPECT_EQ(files[path], tree.contents[spec.name]) << path;
    if (spec.bytes > 0) {
      EXPECT_EQ(lba[path], expectedSector[path]) << path;
    }
  }

  // isoinfo reads the ISO 9660 view: the same files at the same extents.
  const auto listing = RunCommand("isoinfo -l -i " + Quote(iso));
  ASSERT_EQ(listing.exitCode, 0) << listing.output;
  for (const FileSpec& spec : specs) {
    // ISO 9660 names carry a dot and a version even without an extension: NOEXT becomes NOEXT.;1
    // and ODD.BIN becomes ODD.BIN;1.
    const std::string isoName =
        spec.name + (spec.name.find('.') == std::string::npos ? ".;1" : ";1");
    // RunCommand merges stderr into the output, so a message from isoinfo would also make the byte
    // comparison fail.
    const auto content = RunCommand("isoinfo -i " + Quote(iso) + " -x '/AUDIO_TS/" + isoName + "'");
    EXPECT_EQ(std::vector<uint8_t>(content.output.begin(), content.output.end()),
              tree.contents[spec.name])
        << isoName;
    if (spec.bytes == 0) continue;
    // The listing shows the extent in brackets before the name. For AUDIO_TS.IFO of TwoTitleSets
    // the pattern is \[ *345 00\] +AUDIO_TS\.IFO;1, with the dot escaped so that it matches only a
    // dot.
    const std::regex line("\\[ *" + std::to_string(expectedSector["/AUDIO_TS/" + spec.name]) +
                          " 00\\] +" + std::regex_replace(isoName, std::regex("\\."), "\\."));
    EXPECT_TRUE(std::regex_search(listing.output, line)) << isoName << "\n" << listing.output;
  }
}

// The titles become part of the test names, where GoogleTest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, UdfRoundTrip,
                         ::testing::Values(RoundTripCase{"TwoTitleSets", &TwoTitleSets},
                                           RoundTripCase{"OddSizesAndAnEmptyFile", &OddSizes},
                                           RoundTripCase{"HundredFiles", &HundredFiles}),
                         [](const auto& info) { return std::string(info.param.title); });

TEST(UdfImage, SectorMapOfTwoTitleSets) {
  // AUDIO_PP.IFO 64 sectors, the manager's IFO and BUP 3 each, then each title set's IFO, AOB
  // packs and BUP: a title set of packs 0..L spans L + 7 sectors.
  kit::test::ScratchDir scratch;
  DiscTree tree(scratch.path(), TwoTitleSets());
  ASSERT_TRUE(tree.Build()) << tree.error;
  std::vector<uint32_t> sectors;
  for (const auto& extent : tree.image->Files()) sectors.push_back(extent.sector);
  // 281 + 64 = 345, then 3 sectors each to 348, 351 and 354. The first AOB's packs 0..9 give L = 9
  // and a set of 16 sectors, 351 to 367; the second has L = 2 and 9 sectors, 367 to 376.
  EXPECT_EQ(sectors, (std::vector<uint32_t>{281, 345, 348, 351, 354, 364, 367, 370, 373}));
  // Data end at 376; nine file entries and the last anchor follow.
  EXPECT_EQ(tree.image->SectorCount(), 376u + 9u + 1u);
}

TEST(UdfImage, AnyChunkingStreamsTheSameBytes) {
  kit::test::ScratchDir scratch;
  DiscTree tree(scratch.path(), OddSizes());
  ASSERT_TRUE(tree.Build()) << tree.error;
  const fs::path whole = scratch.path() / "whole.iso";
  const fs::path pieces = scratch.path() / "pieces.iso";
  ASSERT_TRUE(kit::test::WriteImage(*tree.image, whole));
  // 777 does not divide 2048, so reads start and stop inside sectors and run across the borders
  // between files and their padding.
  ASSERT_TRUE(kit::test::WriteImage(*tree.image, pieces, 777));
  EXPECT_EQ(kit::test::ReadFile(whole), kit::test::ReadFile(pieces));

  std::vector<uint8_t> buffer(4096);
  std::string error;
  // A read across the end is cut to the 100 bytes left, and one at the end gives 0 rather than an
  // error.
  EXPECT_EQ(tree.image->Read(tree.image->Size_bytes() - 100, buffer, &error), 100);
  EXPECT_EQ(tree.image->Read(tree.image->Size_bytes(), buffer, &error), 0);
}

TEST(UdfImage, AFileThatShrinksAfterTheBuildFailsTheRead) {
  kit::test::ScratchDir scratch;
  DiscTree tree(scratch.path(), TwoTitleSets());
  ASSERT_TRUE(tree.Build()) << tree.error;
  fs::resize_file(scratch.path() / "AUDIO_TS" / "ATS_01_1.AOB", 4096);
  // One MiB exceeds the whole image of 386 sectors (790528 bytes), so this single read must reach
  // the shortened file. It returns -1, not the count of bytes that precede the file.
  std::vector<uint8_t> buffer(1 << 20);
  std::string error;
  EXPECT_EQ(tree.image->Read(0, buffer, &error), -1);
  EXPECT_NE(error.find("ATS_01_1.AOB"), std::string::npos) << error;
}

TEST(UdfImage, FileSizeLimit) {
  // Sparse files: the largest file of one extent is accepted (and its entry goes after its
  // data), one byte more is refused with the file named.
  kit::test::ScratchDir scratch;
  for (uint64_t bytes :
       {uint64_t{1073709056}, kit::udf::kMaxFile_bytes, kit::udf::kMaxFile_bytes + 1}) {
    // Constructing the tree truncates the file left by the previous round to 0 bytes, so the
    // resize grows it from nothing and no pattern of that size has to be held in memory.
    DiscTree tree(scratch.path(), {{"AUDIO_PP.IFO", 0}});
    fs::resize_file(scratch.path() / "AUDIO_TS" / "AUDIO_PP.IFO", bytes);
    // The node was made while the file was empty. It is released first, because a node already
    // formatted is refused, and then made again over the resized file.
    StarBurn_UdfTree_ReleaseFileNodes(tree.nodes, 1);
    ASSERT_EQ(0, StarBurn_UdfTree_CreateFileNode(
                     &tree.nodes[0], 4, "AUDIO_PP.IFO",
                     (scratch.path() / "AUDIO_TS" / "AUDIO_PP.IFO").c_str(), &tree.audioTs));
    const bool built = tree.Build();
    EXPECT_EQ(built, bytes <= kit::udf::kMaxFile_bytes) << bytes;
    if (built) {
      EXPECT_EQ(tree.image->Files()[0].sector, 281u);
      // The last 2 are one file entry and the closing anchor. For 1073709056 bytes the data take
      // 524272 sectors, so the image has 281 + 524272 + 2 = 524555.
      EXPECT_EQ(tree.image->SectorCount(), 281 + (bytes + 2047) / 2048 + 2);
    } else {
      EXPECT_NE(std::string(tree.error).find("AUDIO_PP.IFO"), std::string::npos) << tree.error;
    }
  }
}

TEST(UdfTreeNodes, RefusedNodes) {
  kit::test::ScratchDir scratch;
  const fs::path file = scratch.path() / "f.bin";
  kit::test::WriteFile(file, {1, 2, 3});
  UdfTreeItem root, dir, node;
  ASSERT_EQ(0, StarBurn_UdfTree_CreateDirectoryNode(&root, 1, "", nullptr));
  ASSERT_EQ(0, StarBurn_UdfTree_CreateDirectoryNode(&dir, 2, "audio_ts", &root));
  EXPECT_EQ(dir.name, "AUDIO_TS");  // names are upper-cased

  struct Case {
    const char* name;
    const char* path;
    bool directory;
  };
  const std::string missing = (scratch.path() / "missing.bin").string();
  // In order: a missing file, a second dot, a space, an empty name, 31 characters without a dot, a
  // directory with an extension, and an empty directory name below the root. Only the root above
  // was accepted with an empty name.
  for (const Case& c :
       {Case{"GOOD.BIN", missing.c_str(), false}, Case{"TWO.DOTS.BIN", file.c_str(), false},
        Case{"A B.BIN", file.c_str(), false}, Case{"", file.c_str(), false},
        Case{"ABCDEFGHIJKLMNOPQRSTUVWXYZ12345", file.c_str(), false},
        Case{"DIR.EXT", nullptr, true}, Case{"", nullptr, true}}) {
    const int result = c.directory
                           ? StarBurn_UdfTree_CreateDirectoryNode(&node, 9, c.name, &dir)
                           : StarBurn_UdfTree_CreateFileNode(&node, 9, c.name, c.path, &dir);
    EXPECT_NE(result, 0) << c.name;
    // The same node serves all cases, so a refusal must leave it unformatted; otherwise the next
    // case could be refused for that reason alone.
    EXPECT_FALSE(node.formatted);
  }
  // A directory is not a file, and a node is formatted once.
  EXPECT_NE(0, StarBurn_UdfTree_CreateFileNode(&node, 9, "DIR", scratch.path().c_str(), &dir));
  EXPECT_NE(0, StarBurn_UdfTree_CreateDirectoryNode(&dir, 2, "AGAIN", &root));
  // Refused nodes must not have been attached to their parent either.
  EXPECT_TRUE(dir.children.empty());
  StarBurn_UdfImage_Release(&root, nullptr);
}

TEST(UdfImage, RefusedTrees) {
  kit::test::ScratchDir scratch;
  {
    DiscTree tree(scratch.path(), {{"A.IFO", 10}, {"B.IFO", 10}});
    // Two files of one name in one directory.
    StarBurn_UdfTree_ReleaseFileNodes(&tree.nodes[1], 1);
    ASSERT_EQ(0, StarBurn_UdfTree_CreateFileNode(&tree.nodes[1], 5, "a.ifo",
                                                 (scratch.path() / "AUDIO_TS" / "B.IFO").c_str(),
                                                 &tree.audioTs));
    EXPECT_FALSE(tree.Build());
    EXPECT_EQ(tree.image, nullptr);
    EXPECT_NE(std::string(tree.error).find("A.IFO"), std::string::npos) << tree.error;
  }
  {
    // The DVD directories must lie in the root.
    DiscTree tree(scratch.path(), {});
    UdfTreeItem nested;
    ASSERT_EQ(0, StarBurn_UdfTree_CreateDirectoryNode(&nested, 4, "NESTED", &tree.videoTs));
    // NESTED lies under VIDEO_TS and is passed in its place. The call also shows that a caller may
    // pass no error buffer, as null with size 0.
    EXPECT_NE(0, StarBurn_UdfImage_Build(&tree.root, &nested, &tree.audioTs, &tree.image, nullptr,
                                         0, "LABEL"));
    EXPECT_EQ(tree.image, nullptr);
  }
}

// Tests the checksum without an image, so a wrong CRC shows here by itself and not just as a
// reader's complaint.
TEST(UdfDescriptors, CrcOfTheStandardsExample) {
  // ECMA-167 7.2.6: the CRC of the bytes 70 6A 77 is 3299.
  const uint8_t bytes[] = {0x70, 0x6A, 0x77};
  EXPECT_EQ(kit::udf::Crc16(bytes, sizeof bytes), 0x3299);
}

}  // namespace
