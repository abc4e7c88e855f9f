// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/udf/UdfImage.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <set>
#include <unordered_map>

#include "base/FileIo.h"
#include "kit/udf/IsoDescriptors.h"
#include "kit/udf/UdfDescriptors.h"
#include "kit/udf/UdfFormat.h"

namespace kit::udf {
namespace {

// Turns a tree of formatted nodes into a disc image that UDF and ISO 9660 can both read, and
// serves its bytes on demand. UdfImage::Build runs one ImageComposer, which collects the tree,
// assigns blocks and sectors for both file systems, and then writes the metadata into two memory
// buffers. The head buffer covers the sectors before the first file, and the tail buffer holds the
// files' entries and the last anchor. File contents stay in their sources. Read joins head, file
// data and tail by sector number, so it relies on the layout fixed during Build.
constexpr uint32_t kIsoMaxDepth = 8;  // ISO 9660 6.8.2.1: at most eight levels

// Rounds up to whole sectors: 0 bytes take 0 sectors, 2048 take 1 and 2049 take 2.
uint32_t SectorsFor(uint64_t bytes) {
  return static_cast<uint32_t>((bytes + kSector_bytes - 1) / kSector_bytes);
}

// ISO 9660 identifier of a file: "NAME.EXT;1" (the separator is there even without extension).
std::string IsoFileIdentifier(const std::string& name) {
  // "README" becomes "README.;1" and "A.TXT" becomes "A.TXT;1". LayOutIso measures this string and
  // WriteIsoDirectory writes it, so both must go through this function.
  return (name.find('.') == std::string::npos ? name + "." : name) + ";1";
}

// ISO 9660 9.3 orders directory records by name, then extension; blanks pad the shorter one and
// sort below every d-character, which plain comparison of the two parts reproduces.
bool IsoLess(const UdfTreeItem* a, const UdfTreeItem* b) {
  // The split is at the first dot, and a name without one gets an empty extension. "AB" therefore
  // sorts before "AB.C": the names are equal and the empty extension is the smaller.
  auto split = [](const std::string& s) {
    const size_t dot = s.find('.');
    return dot == std::string::npos ? std::pair{s, std::string()}
                                    : std::pair{s.substr(0, dot), s.substr(dot + 1)};
  };
  return split(a->name) < split(b->name);
}

// Converts to UTC, because PutTimestamp records a zone offset of 0. gmtime_r counts years from
// 1900 and months from 0, hence the two corrections.
ImageTime TimeOf(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  return ImageTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

// Lays the tree out and writes its metadata: one instance per Build.
class ImageComposer {
 public:
  // Both references are kept, so the image and the options must outlive the composer. Build meets
  // this by using it only within its own call.
  ImageComposer(UdfImage& image, const ImageOptions& options) : image_(image), options_(options) {}

  bool Compose(const UdfTreeItem& root, const UdfTreeItem& videoTs, const UdfTreeItem& audioTs,
               std::string* error);

 private:
  // One directory in both views. CollectTree fills the tree fields, LayOutUdf the block fields and
  // the unique id, and LayOutIso the iso fields. CollectTree initializes it by position, so a new
  // or moved field must be matched there.
  struct Dir {
    const UdfTreeItem* item = nullptr;
    int parent = 0;  // index into dirs_; the root is its own parent
    uint32_t depth = 1;
    std::string imagePath;
    std::vector<int> subdirs;
    // Relative to the partition start, like dataBlock, whereas isoSector is absolute.
    uint32_t feBlock = 0;
    uint32_t dataBlock = 0;
    // The exact length of the UDF identifiers, unlike iso_bytes, which is a whole number of
    // sectors.
    uint32_t data_bytes = 0;
    uint64_t uniqueId = 0;
    uint32_t isoSector = 0;
    uint32_t iso_bytes = 0;
    // Position in the path table, counted from 1. Child records name their parent by it.
    uint16_t isoNumber = 0;
    std::vector<const UdfTreeItem*> isoChildren;  // in ISO 9660 order
  };
  struct File {
    const UdfTreeItem* item = nullptr;
    std::string imagePath;
    // Absolute sector of the data. An empty file takes no sectors, so it has the same number as
    // whatever follows it.
    uint32_t sector = 0;
    uint32_t feBlock = 0;
    uint64_t uniqueId = 0;
  };

  bool CollectTree(const UdfTreeItem& root, std::string* error);
  bool LayOutUdf(std::string* error);
  bool LayOutIso(std::string* error);
  void WriteHead();
  void WriteTail();
  void WriteUdfDirectory(const Dir& dir);
  void WriteIsoDirectory(const Dir& dir);
  // An entry fills one block, hence the fixed length. The lookup throws for an item without a
  // block, so LayOutUdf must have run first.
  LongAd IcbOf(const UdfTreeItem* item) const { return {kSector_bytes, feBlock_.at(item)}; }
  // Valid once WriteHead has sized the head buffer, and for sectors below kFirstFileSector.
  uint8_t* HeadSector(uint32_t sector) {
    return image_.head_.data() + size_t{sector} * kSector_bytes;
  }

  UdfImage& image_;
  const ImageOptions& options_;
  ImageTime time_;
  std::string volumeSetId_;
  std::vector<Dir> dirs_;    // breadth first, root first
  std::vector<File> files_;  // in identifier order
  // Partition-relative block of the entry of each directory and file, used to fill the ICB
  // addresses in directories.
  std::unordered_map<const UdfTreeItem*, uint32_t> feBlock_;
  // Holds indexes and not pointers, because dirs_ still grows while this map is being filled.
  std::unordered_map<const UdfTreeItem*, int> dirIndex_;
  // Points into files_, which must be neither sorted nor resized once LayOutUdf has filled this
  // map.
  std::unordered_map<const UdfTreeItem*, const File*> fileOf_;
  std::vector<int> isoOrder_;  // directories in path table order
  uint32_t pathTable_bytes_ = 0;
  uint32_t pathTableLSector_ = 0;
  uint32_t pathTableMSector_ = 0;
  // Runs from kPartitionStartSector up to, but not including, the last anchor.
  uint32_t partition_blocks_ = 0;
  uint64_t nextUniqueId_ = 16;
};

// Walks the tree breadth first, using dirs_ itself as the queue: directories found in the loop are
// appended and visited later. Checks the nodes on the way, so that the layout steps can rely on
// them.
bool ImageComposer::CollectTree(const UdfTreeItem& root, std::string* error) {
  if (!root.formatted || !root.isDirectory || root.parent != nullptr) {
    *error = "the root node is not a formatted directory node";
    return false;
  }
  dirs_.push_back(Dir{&root, 0, 1, "", {}, 0, 0, 0, 0, 0, 0, 0, {}});
  dirIndex_[&root] = 0;
  for (size_t i = 0; i < dirs_.size(); ++i) {
    std::set<std::string> names;
    // Appending to dirs_ below can move its elements, so the loop indexes dirs_[i] afresh each
    // time and holds no reference to it.
    const std::vector<UdfTreeItem*> children = dirs_[i].item->children;
    for (const UdfTreeItem* child : children) {
      // The parent link must lead back to the directory being listed, which keeps one node from
      // appearing under two directories. The maps keyed by node depend on that.
      if (!child->formatted || child->parent != dirs_[i].item) {
        *error = "a node of the tree is not formatted";
        return false;
      }
      if (!names.insert(child->name).second) {
        *error = "two nodes named \"" + child->name + "\" in one directory";
        return false;
      }
      const std::string path = dirs_[i].imagePath + "/" + child->name;
      if (child->isDirectory) {
        // The root has depth 1, so a directory at depth 8 is accepted and one inside it is
        // refused. A directory already indexed is refused too, which stops a cycle.
        if (dirIndex_.count(child) || dirs_[i].depth + 1 > kIsoMaxDepth) {
          *error = "the directory tree is too deep";
          return false;
        }
        dirIndex_[child] = static_cast<int>(dirs_.size());
        dirs_[i].subdirs.push_back(static_cast<int>(dirs_.size()));
        dirs_.push_back(
            Dir{child, static_cast<int>(i), dirs_[i].depth + 1, path, {}, 0, 0, 0, 0, 0, 0, 0, {}});
      } else {
        // The contents come either from an open descriptor or from a read callback; one of them is
        // enough.
        if (!child->fd && !child->read) {
          *error = "the file node \"" + child->name + "\" holds no open file";
          return false;
        }
        // The limit also lets the size fit the 32-bit length fields of both file systems without
        // loss.
        if (child->size_bytes > kMaxFile_bytes) {
          *error = "the file " + child->path + " is larger than " + std::to_string(kMaxFile_bytes) +
                   " bytes";
          return false;
        }
        files_.push_back(File{child, path, 0, 0, 0});
      }
    }
  }
  // This order decides where the data lies, as LayOutUdf places files in sequence. Files with
  // equal identifiers keep the order in which they were found.
  std::stable_sort(files_.begin(), files_.end(), [](const File& a, const File& b) {
    return a.item->identifier < b.item->identifier;
  });
  return true;
}

// Predicts the size that LayOutUdf will arrive at, so the two must change together. Files of 2048
// and 3000 bytes give 281 + 1 + 2 + 2 + 1 = 287 sectors. It applies no size limit.
uint64_t ImageSectorsFor(const std::vector<uint64_t>& file_bytes) {
  uint64_t sector = kFirstFileSector;
  for (uint64_t bytes : file_bytes) sector += SectorsFor(bytes);
  return sector + file_bytes.size() + 1;  // the files' entries, then the last anchor
}

// Fixes all UDF positions before anything is written, because directories refer to entries that
// lie after the file data.
bool ImageComposer::LayOutUdf(std::string* error) {
  // Partition blocks 0 and 1: the file set descriptor and its terminator; then every directory's
  // entry followed by its identifiers.
  uint32_t block = 2;
  for (Dir& dir : dirs_) {
    // The parent's identifier comes first and takes 40 bytes; an 8-character name takes 48. A root
    // with two such children needs 40 + 96 = 136 bytes, or one block.
    dir.data_bytes = FileIdentifier_bytes(0);
    for (const UdfTreeItem* child : dir.item->children)
      dir.data_bytes += FileIdentifier_bytes(child->name.size());
    // For that root the entry gets block 2 and the identifiers block 3, and the next directory
    // starts at block 4.
    dir.feBlock = block++;
    dir.dataBlock = block;
    block += SectorsFor(dir.data_bytes);
    feBlock_[dir.item] = dir.feBlock;
  }
  // Blocks 2 to 23 are available, 22 in all. A directory needs at least two, so eleven directories
  // fit at most.
  if (kPartitionStartSector + block > kFirstFileSector) {
    *error = "the directory tree does not fit in front of the file data";
    return false;
  }
  // Kept in 64 bits so that the sum cannot wrap before the size check below; the narrowed sectors
  // are used only if that check passes.
  uint64_t sector = kFirstFileSector;
  for (File& file : files_) {
    file.sector = static_cast<uint32_t>(sector);
    sector += SectorsFor(file.item->size_bytes);
  }
  // The files' entries follow the data, one block each; the last anchor follows them.
  const uint64_t tailSector = sector;
  // With files of 2048 and 3000 bytes, data fills sectors 281 to 283, the entries are at 284 and
  // 285, and the last anchor is at 286.
  const uint64_t lastSector = tailSector + files_.size();
  if (lastSector + 1 > kMaxImage_sectors) {
    *error = "the image is larger than a dual-layer DVD";
    return false;
  }
  image_.tailSector_ = static_cast<uint32_t>(tailSector);
  image_.sectorCount_ = static_cast<uint32_t>(lastSector + 1);
  partition_blocks_ = static_cast<uint32_t>(lastSector - kPartitionStartSector);
  for (size_t i = 0; i < files_.size(); ++i) {
    // WriteTail puts entry i into sector i of the tail buffer, which must agree with this formula.
    // In the example the first entry gets block 284 - 257 = 27.
    files_[i].feBlock = static_cast<uint32_t>(tailSector + i - kPartitionStartSector);
    feBlock_[files_[i].item] = files_[i].feBlock;
    fileOf_[files_[i].item] = &files_[i];
  }
  // Unique ids: 0 for the root, 16 on for the others (UDF keeps 1 to 15 for itself).
  for (size_t i = 1; i < dirs_.size(); ++i) dirs_[i].uniqueId = nextUniqueId_++;
  // Numbering goes on after the directories. The value left in nextUniqueId_ is the first unused
  // one, which WriteHead records in the integrity descriptor.
  for (File& file : files_) file.uniqueId = nextUniqueId_++;
  return true;
}

// Assigns the ISO 9660 positions between kIsoTablesSector and the first anchor: little-endian
// table, big-endian table, then directories in path table order.
bool ImageComposer::LayOutIso(std::string* error) {
  // Path table order: by level, then by parent's number, then by identifier: breadth first over
  // sorted subdirectories.
  isoOrder_ = {0};
  // isoOrder_ grows while it is walked. A parent is numbered before its children are appended, so
  // its number is always the lower one.
  for (size_t i = 0; i < isoOrder_.size(); ++i) {
    Dir& dir = dirs_[isoOrder_[i]];
    dir.isoNumber = static_cast<uint16_t>(i + 1);
    std::vector<int> sub = dir.subdirs;
    std::sort(sub.begin(), sub.end(),
              [&](int a, int b) { return IsoLess(dirs_[a].item, dirs_[b].item); });
    for (int s : sub) isoOrder_.push_back(s);
  }
  pathTable_bytes_ = 0;
  // Index 0 is the root, whose identifier is a single zero byte and not its name.
  for (int d : isoOrder_)
    pathTable_bytes_ += IsoPathTableRecord_bytes(d == 0 ? 1 : dirs_[d].item->name.size());
  pathTableLSector_ = kIsoTablesSector;
  pathTableMSector_ = pathTableLSector_ + SectorsFor(pathTable_bytes_);
  uint32_t sector = pathTableMSector_ + SectorsFor(pathTable_bytes_);
  for (int d : isoOrder_) {
    Dir& dir = dirs_[d];
    // ".", "..", then the children; a record never crosses a sector boundary (ISO 9660 6.8.1.1).
    dir.isoChildren.assign(dir.item->children.begin(), dir.item->children.end());
    std::sort(dir.isoChildren.begin(), dir.isoChildren.end(), IsoLess);
    // Simulates the packing done by WriteIsoDirectory, starting with the one-byte identifiers of
    // "." and "..". The two must break at the same records, or the directory would outgrow its
    // sectors.
    uint32_t used = 2 * IsoDirectoryRecord_bytes(1);
    uint32_t sectors = 1;
    for (const UdfTreeItem* child : dir.isoChildren) {
      const uint32_t bytes = IsoDirectoryRecord_bytes(
          child->isDirectory ? child->name.size() : IsoFileIdentifier(child->name).size());
      // A record that ends exactly at 2048 still fits; a longer one moves whole to the next
      // sector.
      if (used + bytes > kSector_bytes) {
        ++sectors;
        used = 0;
      }
      used += bytes;
    }
    dir.isoSector = sector;
    dir.iso_bytes = sectors * kSector_bytes;
    sector += sectors;
  }
  // Here sector is the first free one, so a value equal to kAnchorSector still leaves the anchor
  // untouched.
  if (sector > kAnchorSector) {
    *error = "the directory tree is too large for the volume structures";
    return false;
  }
  return true;
}

// Writes the directory's entry and its identifiers. All of IcbOf's targets must have their blocks
// by now, including files whose entries lie in the tail.
void ImageComposer::WriteUdfDirectory(const Dir& dir) {
  FileEntryFields fe;
  fe.directory = true;
  fe.information_bytes = dir.data_bytes;
  fe.dataBlock = dir.dataBlock;
  // Counts the identifiers that point at this directory: one from its parent, or the root's own
  // parent identifier, plus the parent identifier of each subdirectory. A root with two
  // subdirectories gets 3.
  fe.linkCount = static_cast<uint16_t>(1 + dir.subdirs.size());
  fe.uniqueId = dir.uniqueId;
  fe.time = time_;
  PutFileEntry(HeadSector(kPartitionStartSector + dir.feBlock), dir.feBlock, fe);

  uint8_t* data = HeadSector(kPartitionStartSector + dir.dataBlock);
  uint32_t offset = 0;
  // An identifier may cross into the next block, and its tag must name the block where it starts.
  // Offset 2040 still gives dataBlock, while 2048 gives dataBlock + 1.
  auto blockAt = [&](uint32_t off) { return dir.dataBlock + off / kSector_bytes; };
  offset += PutFileIdentifier(data + offset, blockAt(offset), "", kFidDirectory | kFidParent,
                              IcbOf(dirs_[dir.parent].item));
  for (const UdfTreeItem* child : dir.item->children) {
    offset += PutFileIdentifier(data + offset, blockAt(offset), child->name,
                                child->isDirectory ? kFidDirectory : 0, IcbOf(child));
  }
}

void ImageComposer::WriteIsoDirectory(const Dir& dir) {
  uint8_t* base = HeadSector(dir.isoSector);
  uint32_t offset = 0;
  auto put = [&](std::string_view id, uint32_t sector, uint32_t bytes, bool isDir) {
    const uint32_t record_bytes = IsoDirectoryRecord_bytes(id.size());
    // Skips to the next sector when the record would cross the boundary: at offset 2030 a 40-byte
    // record goes to 2048. The gap stays zero from the buffer's initial fill.
    if (offset % kSector_bytes + record_bytes > kSector_bytes)
      offset = (offset / kSector_bytes + 1) * kSector_bytes;
    offset += PutIsoDirectoryRecord(base + offset, id, sector, bytes, isDir, time_);
  };
  const Dir& parent = dirs_[dir.parent];
  // The length is given explicitly, since a view built from the literal alone would stop at the
  // zero byte and be empty.
  put(std::string_view("\0", 1), dir.isoSector, dir.iso_bytes, true);
  put(std::string_view("\1", 1), parent.isoSector, parent.iso_bytes, true);
  for (const UdfTreeItem* child : dir.isoChildren) {
    if (child->isDirectory) {
      const Dir& sub = dirs_[dirIndex_.at(child)];
      put(child->name, sub.isoSector, sub.iso_bytes, true);
    } else {
      const File& file = *fileOf_.at(child);
      put(IsoFileIdentifier(child->name), file.sector, static_cast<uint32_t>(child->size_bytes),
          false);
    }
  }
}

// Writes the volume structures and directories. It needs the finished results of both layout
// steps, because the descriptors hold the total size, the counts and the table positions.
void ImageComposer::WriteHead() {
  // The emitters leave out fields that are zero, so the buffer must start zeroed. It is not
  // resized afterwards, which keeps the HeadSector pointers valid.
  image_.head_.assign(size_t{kFirstFileSector} * kSector_bytes, 0);
  const VolumeIds ids{options_.volumeLabel, volumeSetId_, time_};
  const Dir& root = dirs_[0];

  IsoVolumeFields iso;
  iso.volumeLabel = options_.volumeLabel;
  iso.volume_sectors = image_.sectorCount_;
  iso.pathTable_bytes = pathTable_bytes_;
  iso.pathTableLSector = pathTableLSector_;
  iso.pathTableMSector = pathTableMSector_;
  iso.rootSector = root.isoSector;
  iso.root_bytes = root.iso_bytes;
  iso.time = time_;
  PutIsoPrimaryVolumeDescriptor(HeadSector(kIsoPrimaryVolumeSector), iso);
  PutIsoSetTerminator(HeadSector(kIsoTerminatorSector));
  PutBeginningExtendedArea(HeadSector(kBea01Sector));
  PutNsr02(HeadSector(kNsr02Sector));
  PutTerminatingExtendedArea(HeadSector(kTea01Sector));

  // Two blocks from block 0: the file set descriptor and its terminator.
  const LongAd fileSet{2 * kSector_bytes, 0};
  // A tag records the sector in which its descriptor lies, so the reserve sequence is emitted
  // again with its own locations and not copied from the main one.
  for (uint32_t start : {kMainVdsSector, kReserveVdsSector}) {
    PutPrimaryVolumeDescriptor(HeadSector(start + 0), start + 0, 0, ids);
    PutImplementationUseVolumeDescriptor(HeadSector(start + 1), start + 1, 1, ids);
    PutPartitionDescriptor(HeadSector(start + 2), start + 2, 2, kPartitionStartSector,
                           partition_blocks_);
    PutLogicalVolumeDescriptor(HeadSector(start + 3), start + 3, 3, ids, fileSet, kIntegritySector,
                               2);
    PutUnallocatedSpaceDescriptor(HeadSector(start + 4), start + 4, 4);
    PutTerminatingDescriptor(HeadSector(start + 5), start + 5);
  }
  IntegrityCounts counts;
  counts.nextUniqueId = nextUniqueId_;
  counts.partition_blocks = partition_blocks_;
  counts.files = static_cast<uint32_t>(files_.size());
  counts.directories = static_cast<uint32_t>(dirs_.size());
  PutLogicalVolumeIntegrityDescriptor(HeadSector(kIntegritySector), kIntegritySector, time_,
                                      counts);
  PutTerminatingDescriptor(HeadSector(kIntegritySector + 1), kIntegritySector + 1);

  // ISO 9660 path tables and directories.
  uint8_t* l = HeadSector(pathTableLSector_);
  uint8_t* m = HeadSector(pathTableMSector_);
  for (int d : isoOrder_) {
    const Dir& dir = dirs_[d];
    const std::string_view id =
        d == 0 ? std::string_view("\0", 1) : std::string_view(dir.item->name);
    const uint16_t parentNumber = dirs_[dir.parent].isoNumber;
    // Both tables get the same records in the same order and differ in byte order. Records are
    // packed without regard to sector boundaries, which matches the plain sum in LayOutIso.
    l += PutIsoPathTableRecord(l, id, dir.isoSector, parentNumber, false);
    m += PutIsoPathTableRecord(m, id, dir.isoSector, parentNumber, true);
  }
  for (const Dir& dir : dirs_) WriteIsoDirectory(dir);

  PutAnchorVolumeDescriptorPointer(HeadSector(kAnchorSector), kAnchorSector, kMainVdsSector,
                                   kReserveVdsSector, kVdsExtent_sectors * kSector_bytes);
  // The partition: file set descriptor, terminator, directories.
  PutFileSetDescriptor(HeadSector(kPartitionStartSector), 0, ids, IcbOf(root.item));
  // Tag locations inside the partition are partition blocks, hence 1 here and 0 for the file set,
  // not absolute sectors.
  PutTerminatingDescriptor(HeadSector(kPartitionStartSector + 1), 1);
  for (const Dir& dir : dirs_) WriteUdfDirectory(dir);
}

void ImageComposer::WriteTail() {
  // One sector for each file entry and one for the last anchor; an image without files still has
  // the anchor.
  image_.tail_.assign(size_t{image_.sectorCount_ - image_.tailSector_} * kSector_bytes, 0);
  for (size_t i = 0; i < files_.size(); ++i) {
    const File& file = files_[i];
    FileEntryFields fe;
    fe.information_bytes = file.item->size_bytes;
    // Absolute sector to partition block: the first file, at sector 281, gets block 24.
    // PutFileEntry ignores the value for an empty file.
    fe.dataBlock = file.sector - kPartitionStartSector;
    fe.uniqueId = file.uniqueId;
    fe.time = time_;
    PutFileEntry(image_.tail_.data() + i * kSector_bytes, file.feBlock, fe);
  }
  const uint32_t last = image_.sectorCount_ - 1;
  PutAnchorVolumeDescriptorPointer(
      image_.tail_.data() + size_t{last - image_.tailSector_} * kSector_bytes, last, kMainVdsSector,
      kReserveVdsSector, kVdsExtent_sectors * kSector_bytes);
}

// Runs the checks, the layout and the writing in that order, then hands the image its file
// sources. On failure the image may be half filled, and Build drops it.
bool ImageComposer::Compose(const UdfTreeItem& root, const UdfTreeItem& videoTs,
                            const UdfTreeItem& audioTs, std::string* error) {
  if (!videoTs.isDirectory || videoTs.parent != &root || !audioTs.isDirectory ||
      audioTs.parent != &root) {
    *error = "VIDEO_TS and AUDIO_TS must be directories in the root";
    return false;
  }
  // Thirty characters are also what a 32-byte dstring holds next to its compression id and length
  // byte.
  if (options_.volumeLabel.empty() || options_.volumeLabel.size() > kMaxNameChars) {
    *error = "the volume label must have 1 to 30 characters";
    return false;
  }
  // A recording time of 0 means now. A fixed time makes the timestamps and the volume set
  // identifier repeatable.
  const std::time_t when =
      options_.recordingTime != 0 ? options_.recordingTime : std::time(nullptr);
  time_ = TimeOf(when);
  // Sixteen digits and the terminating zero. A time of 256 gives "0000000000000100", followed by a
  // space and the label.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(when));
  volumeSetId_ = std::string(hex) + " " + options_.volumeLabel;

  // Stops at the first failing step, whose message is in error. Nothing is written until all three
  // succeed.
  if (!CollectTree(root, error) || !LayOutUdf(error) || !LayOutIso(error)) return false;
  WriteHead();
  WriteTail();

  for (const File& file : files_) {
    image_.files_.push_back(
        UdfImage::FileExtent{file.item->path, file.imagePath, file.sector, file.item->size_bytes});
    // An empty file is listed among the extents but has no sector to read, so it needs no source.
    if (file.item->size_bytes == 0) continue;
    if (!file.item->fd) {
      image_.open_.push_back(UdfImage::OpenFile{base::UniqueFd(), file.item->read, file.sector,
                                                SectorsFor(file.item->size_bytes),
                                                file.item->size_bytes, file.imagePath});
      continue;
    }
    // The image keeps descriptors of its own, so that it does not depend on when the nodes are
    // released.
    const int fd = ::dup(file.item->fd.get());
    if (fd < 0) {
      *error = "cannot keep " + file.item->path + " open: " + std::strerror(errno);
      return false;
    }
    // Added in files_ order, so open_ is sorted by sector, as the binary search in Read requires.
    image_.open_.push_back(UdfImage::OpenFile{base::UniqueFd(fd), nullptr, file.sector,
                                              SectorsFor(file.item->size_bytes),
                                              file.item->size_bytes, file.item->path});
  }
  return true;
}

std::unique_ptr<UdfImage> UdfImage::Build(const UdfTreeItem& root, const UdfTreeItem& videoTs,
                                          const UdfTreeItem& audioTs, const ImageOptions& options,
                                          std::string* error) {
  std::unique_ptr<UdfImage> image(new UdfImage());
  ImageComposer composer(*image, options);
  if (!composer.Compose(root, videoTs, audioTs, error)) return nullptr;
  return image;
}

UdfImage::~UdfImage() = default;

// Copies up to out.size() bytes from any offset, cut off at the image's end. Returns the count, 0
// at or past the end, or -1 with a message in error. One request may span head, several files and
// tail; each pass handles one contiguous piece.
int64_t UdfImage::Read(uint64_t offset, std::span<uint8_t> out, std::string* error) const {
  const uint64_t size = Size_bytes();
  if (offset >= size) return 0;
  const uint64_t total = std::min<uint64_t>(out.size(), size - offset);
  uint64_t done = 0;
  while (done < total) {
    const uint64_t pos = offset + done;
    const uint64_t sector = pos / kSector_bytes;
    uint8_t* dst = out.data() + done;
    uint64_t n = 0;
    if (sector < kFirstFileSector) {
      n = std::min<uint64_t>(total - done, head_.size() - pos);
      std::memcpy(dst, head_.data() + pos, n);
    } else if (sector >= tailSector_) {
      const uint64_t tailPos = pos - uint64_t{tailSector_} * kSector_bytes;
      n = std::min<uint64_t>(total - done, tail_.size() - tailPos);
      std::memcpy(dst, tail_.data() + tailPos, n);
    } else {
      // The file whose sectors hold `pos`: files lie back to back, so the last one starting at
      // or before it.
      auto it = std::upper_bound(open_.begin(), open_.end(), sector,
                                 [](uint64_t s, const OpenFile& f) { return s < f.sector; });
      const OpenFile& f = *(it - 1);
      // Take a 3000-byte file at sector 282: sector 283 begins at file position 2048. Positions up
      // to 2999 come from the file, and 3000 to 4095 are filled with zeros.
      const uint64_t filePos = pos - uint64_t{f.sector} * kSector_bytes;
      const uint64_t spanEnd = uint64_t{f.sectors} * kSector_bytes;
      if (filePos < f.bytes) {
        n = std::min<uint64_t>(total - done, f.bytes - filePos);
        if (f.read) {
          const int64_t got = f.read(filePos, std::span<uint8_t>(dst, n), error);
          // A callback may deliver less than asked, and the loop then asks for the rest. Zero
          // counts as a premature end, while for a negative result error is left as the callback
          // set it.
          if (got <= 0) {
            if (got == 0) *error = "cannot read " + f.path + ": it ended early";
            return -1;
          }
          done += static_cast<uint64_t>(got);
          // Skips the addition at the end of the loop, since done has already moved by the amount
          // delivered.
          continue;
        }
        const std::size_t got = base::ReadAllAt(f.fd.get(), dst, n, filePos);
        // The size was fixed at Build, so a short read is an error and is not padded. errno
        // selects between a system error and a shortened file.
        if (got < n) {
          *error = "cannot read " + f.path +
                   (errno != 0 ? std::string(": ") + std::strerror(errno)
                               : std::string(": the file became shorter"));
          return -1;
        }
        n = static_cast<uint64_t>(got);
      } else {
        // The zeros that complete the file's last sector.
        n = std::min<uint64_t>(total - done, spanEnd - filePos);
        std::memset(dst, 0, n);
      }
    }
    done += n;
  }
  return static_cast<int64_t>(done);
}

}  // namespace kit::udf
