// SPDX-License-Identifier: GPL-3.0-or-later
#include "burn/BurnChecks.h"

#include <sys/statvfs.h>

#include <vector>

#include "advice/UserAdvice.h"
#include "base/FileIdentity.h"
#include "burn/BurnThread.h"
#include "dvda/AuthoringJob.h"
#include "dvda/FileSetPlan.h"
#include "dvda/SappFormat.h"
#include "kit/FailureAdvice.h"
#include "kit/StarBurnBurn.h"
#include "kit/udf/UdfImage.h"

namespace burn {
namespace {

// Turns what is known about a compilation, a medium and a temporary folder into either an empty
// result, meaning go on, or a failure with a log line and advice. The compilation check comes
// first, since it fills the job, the plan and the image size in sectors that the burn later passes
// to the fit checks. Those share one rounding to whole blocks and one choice of the medium's room.
// With a DVD-Video zone the burn checks the fit twice, with the estimated size and then with the
// size as made.
constexpr std::uint64_t kSector_bytes = 2048;
constexpr std::uint64_t kBlock_sectors = 16;        // a DVD's 32 KiB ECC block
constexpr std::uint64_t kDvd5_sectors = 2'295'104;  // single-layer DVD±R capacity
constexpr std::uint64_t kDvd9_sectors = 4'173'824;  // dual-layer DVD+R

}  // namespace

std::optional<CheckFailure> CheckCompilation(const compilation::Compilation& c,
                                             dvda::AuthoringJob& job,
                                             const devices::DeviceEntry& drive,
                                             dvda::FileSetPlan* plan,
                                             std::uint64_t* image_sectors) {
  // Counted over all groups before the job is touched, so too large a compilation is turned down
  // without adding a single track.
  std::uint32_t tracks = 0;
  for (std::uint32_t g = 0; g < c.groupCount(); ++g) tracks += c.trackCount(g);
  if (tracks > dvda::sapp::kMaxTracks)
    return CheckFailure{kErrorTooManyTracks,
                        advice::AdviceForTooManyTracks(tracks, dvda::sapp::kMaxTracks)};

  for (std::uint32_t g = 0; g < c.groupCount(); ++g) {
    for (const compilation::TrackFile& track : c.tracks(g)) {
      // Writing the output over a track would destroy the track before it is read.
      if (base::SameFile(track.path, drive.drive))
        return CheckFailure{kErrorOutputIsInput,
                            advice::AdviceForOutputIsInput(drive.drive, track.path)};
      // The compilation counts groups from 0, the job from 1.
      if (job.AddTrack(g + 1, track.path, track.range) != 0) {
        // A refused track would silently drop it and, since a group can only follow the last
        // one, every later group: the disc would lack them.
        const std::string reason = job.LastRefusalText();
        return CheckFailure{
            std::string(kErrorAddTrack) + "::" + track.path + "::" + reason,
            advice::AdviceForRefusedTrack(track.path, reason,
                                          c.ownership() == compilation::FileOwnership::Owned
                                              ? advice::Wording::Desktop
                                              : advice::Wording::CommandLine)};
      }
    }
  }

  // Planning needs all tracks in the job. On failure the image size is left unset, so the caller
  // must not use it.
  if (job.PlanDVDAudio(plan) != 0)
    return CheckFailure{std::string(kErrorPlan) + "::" + job.FailureText(),
                        "The compilation cannot be made into a DVD-Audio disc (" +
                            job.FailureText() +
                            "): delete the group that causes it and rip that CD again."};
  std::vector<std::uint64_t> sizes;
  for (const dvda::FileSetFile& file : plan->files) sizes.push_back(file.size_bytes);
  *image_sectors = kit::udf::ImageSectorsFor(sizes);
  return std::nullopt;
}

namespace {

// The medium's room in sectors (0: unknown) and how the user names it.
std::uint64_t RoomOf(const MediumSpace& medium, const devices::DeviceEntry& drive,
                     std::string* where) {
  if (medium.imageFile) {
    *where = "the file system of " + drive.drive;
  } else {
    // Drops the first word of the type name. A name without a blank stays whole, because npos + 1
    // wraps round to 0.
    const std::string name = kit::DiscTypeName(medium.discType);
    *where = "the " + name.substr(name.find(' ') + 1) + " in " + drive.drive;
  }
  // A disc about to be erased offers its full capacity, whatever is free now. Otherwise the free
  // space counts, with the capacity standing in when it is 0; if that is 0 too, the room is
  // unknown.
  return medium.willBeErased && !medium.imageFile
             ? medium.capacity_sectors
             : (medium.free_sectors != 0 ? medium.free_sectors : medium.capacity_sectors);
}

// Rounds up to a multiple of 16 sectors: 17 becomes 32 / 16 * 16 = 32, while 16 stays 16 and 0
// stays 0.
std::uint64_t WholeBlocks(std::uint64_t sectors) {
  return (sectors + kBlock_sectors - 1) / kBlock_sectors * kBlock_sectors;
}

}  // namespace

std::optional<CheckFailure> CheckImageFits(std::uint64_t image_sectors, const MediumSpace& medium,
                                           const devices::DeviceEntry& drive) {
  const std::uint64_t needed = WholeBlocks(image_sectors);
  std::string where;
  const std::uint64_t room = RoomOf(medium, drive, &where);
  // An exact fit passes. The padded size is compared, so 17 sectors do not fit into a room of 20.
  if (room == 0 || needed <= room) return std::nullopt;

  std::string whatToDo;
  if (medium.imageFile) {
    whatToDo = "free some space there or choose a DVD image drive elsewhere";
  } else {
    // Advises by the smallest disc that would do: 3,000,000 sectors exceed a DVD5 but not a DVD9,
    // so a dual-layer disc is offered, while 2,000,000 fit any blank one, and above 4,173,824 only
    // fewer groups help.
    whatToDo = needed > kDvd9_sectors   ? "remove a group"
               : needed > kDvd5_sectors ? "remove a group or use a DVD9 (dual-layer) disc"
                                        : "remove a group or insert a blank disc";
  }
  return CheckFailure{kErrorTooBig, advice::AdviceForTooBig(needed * kSector_bytes,
                                                            room * kSector_bytes, where, whatToDo)};
}

std::optional<CheckFailure> CheckZonesFit(std::uint64_t audio_sectors, std::uint64_t zone_sectors,
                                          bool zoneIsLpcm, const MediumSpace& medium,
                                          const devices::DeviceEntry& drive) {
  auto failed = CheckImageFits(audio_sectors + zone_sectors, medium, drive);
  // When the audio zone alone is too big as well, the general failure stands, since leaving out
  // the video zone would not help. With room for 2,295,104 sectors, 2,000,000 of audio and 400,000
  // of video fail together but the audio passes alone, so the text and advice below replace the
  // general ones.
  if (!failed || CheckImageFits(audio_sectors, medium, drive)) return failed;
  std::string where;
  const std::uint64_t room = RoomOf(medium, drive, &where);
  failed->text = kErrorZonesTooBig;
  failed->advice =
      "The compilation needs " +
      advice::ReadableSize(WholeBlocks(audio_sectors + zone_sectors) * kSector_bytes) + " with " +
      "about " + advice::ReadableSize(zone_sectors * kSector_bytes) +
      " of it for the DVD-Video zone, but " + where + " has room for " +
      advice::ReadableSize(room * kSector_bytes) + ": " +
      (zoneIsLpcm ? "choose Dolby Digital (AC-3, smaller) for the DVD-Video zone, " : "") +
      "remove a group, or burn without the DVD-Video zone.";
  return failed;
}

std::optional<CheckFailure> CheckZoneTemporarySpace(const std::string& dir, std::uint64_t bytes) {
  struct statvfs fs {};
  if (::statvfs(dir.c_str(), &fs) != 0) return std::nullopt;  // the writing will tell
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. It is widened
  // first so that the product is computed in 64 bits.
  const std::uint64_t free = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
  if (free >= bytes) return std::nullopt;
  return CheckFailure{kErrorZoneRoom, "The DVD-Video zone is made in " + dir +
                                          " before the disc is written and "
                                          "needs about " +
                                          advice::ReadableSize(bytes) + " there, but it has " +
                                          advice::ReadableSize(free) +
                                          " free: free some space there, or choose "
                                          "Dolby Digital (AC-3, smaller) for the DVD-Video zone."};
}

}  // namespace burn
