// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/AuthoringJob.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dvda/AmgIfoFormat.h"
#include "dvda/AmgIfoWriter.h"
#include "dvda/AtsIfoFormat.h"
#include "dvda/AtsIfoWriter.h"
#include "dvda/PackFormat.h"
#include "dvda/SappFormat.h"
#include "dvda/SappWriter.h"

namespace dvda {

namespace {

// Collects WAV tracks into groups and writes them out as a DVD-Audio file set. AddTrack opens a
// file, checks it against the job's or its group's format and keeps it only when it passes.
// CreateDVDAudio plans the set, creates the directories, packs each group into .AOB files followed
// by its information files, and ends with the manager and play pointer files. The steps return 0
// or 1; the reason for a 1 stays in the job, where LastRefusalText and FailureText turn it into
// words. An abort request is noticed while the audio is being packed.
uint32_t SupportedRate(uint32_t rate) {
  switch (rate) {
    case 44100:
    case 48000:
    case 88200:
    case 96000:
    case 176400:
    case 192000:
      return rate;
    default:
      return 44100;
  }
}

// Creates a directory, reusing one that exists; errno on failure, 0 on success.
int MakeDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) == 0) return 0;
  // Saved at once, because the stat below may overwrite errno.
  const int error = errno;
  struct stat st {};
  if (error == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  // A name taken by something other than a directory is reported as ENOTDIR, since "file exists"
  // would not tell the user what is wrong.
  return error == EEXIST ? ENOTDIR : error;
}

std::string AudioTsPath(const std::string& d, const char* name) { return d + "/AUDIO_TS/" + name; }

}  // namespace

// The rate and width arguments matter only to kWrongSampleRate and kWrongBitsPerSample, which name
// what the job expected; the other texts are fixed.
std::string DescribeRefusal(TrackRefusal refusal, uint32_t jobSampleRate, uint32_t job_bits) {
  char text[64];
  switch (refusal) {
    case TrackRefusal::kNone:
      return "accepted";
    case TrackRefusal::kBadGroup:
      return "no such group (groups are 1 to 9)";
    case TrackRefusal::kGroupNotNext:
      return "groups must be filled in order";
    case TrackRefusal::kGroupFull:
      return "group full (99 tracks)";
    case TrackRefusal::kCannotOpen:
      return "cannot be opened";
    case TrackRefusal::kNotRegularFile:
      return "not a regular file (a FIFO, a device or a folder)";
    case TrackRefusal::kNotWav:
      return "not a WAV file";
    case TrackRefusal::kBadFormat:
      return "its format header contradicts itself";
    case TrackRefusal::kNotPcm:
      return "not PCM audio (floating-point or compressed samples)";
    case TrackRefusal::kUnsupportedWidth:
      return "not 16-bit, 20-bit or 24-bit audio";
    case TrackRefusal::kUnsupportedRate:
      return "not 44.1, 48, 88.2, 96, 176.4 or 192 kHz";
    case TrackRefusal::kTooManyChannels:
      return "more than two channels";
    case TrackRefusal::kDataBeyondFile:
      return "its header claims more audio than the file holds";
    case TrackRefusal::kOversizedPlainWav:
      return "a plain WAV file over 4 GiB, whose sizes cannot be right";
    case TrackRefusal::kUnknownLength:
      return "its header does not say how long its audio is";
    case TrackRefusal::kOutsideFile:
      return "its range of frames reaches beyond the file's audio";
    case TrackRefusal::kDamaged:
      return "its audio cannot be decoded";
    case TrackRefusal::kWrongSampleRate:
      // Whole kilohertz are printed without a decimal: 96000 gives "not 96 kHz", 88200 gives "not
      // 88.2 kHz".
      if (jobSampleRate % 1000 == 0)
        std::snprintf(text, sizeof text, "not %u kHz", jobSampleRate / 1000);
      else
        std::snprintf(text, sizeof text, "not %.1f kHz", jobSampleRate / 1000.0);
      return text;
    case TrackRefusal::kWrongBitsPerSample:
      std::snprintf(text, sizeof text, "not %u-bit", job_bits);
      return text;
    case TrackRefusal::kNotStereo:
      return "not stereo";
    case TrackRefusal::kUnpackableFormat:
      return "a format a DVD-Audio disc cannot carry (44.1 to 192 kHz, 16, 20 or 24 bits, mono "
             "or stereo)";
    case TrackRefusal::kFormatDiffers:
      return "not the format of its group";
  }
  return "refused";
}

// The two format refusals also name the format of the refused file, from the strings AddTrack
// stored before it refused; for example "16-bit 48 kHz stereo, but group 2 is 24-bit 96 kHz
// stereo; put it in a new group".
std::string AuthoringJob::LastRefusalText() const {
  switch (lastRefusal_) {
    case TrackRefusal::kUnpackableFormat:
      return refusedFormat_ + ": " + DescribeRefusal(lastRefusal_, sampleRate, bitsPerSample);
    case TrackRefusal::kFormatDiffers:
      return refusedFormat_ + ", but group " + std::to_string(refusalGroup_) + " is " +
             refusalGroupFormat_ + "; put it in a new group";
    default:
      return DescribeRefusal(lastRefusal_, sampleRate, bitsPerSample);
  }
}

// An unsupported rate becomes 44100 and an unsupported width 16. The two derived sizes are
// computed from the corrected members, not from the arguments, so the class must declare
// sampleRate and bitsPerSample ahead of them: members are initialised in declaration order.
AuthoringJob::AuthoringJob(uint32_t rate, uint32_t bits)
    : sampleRate(SupportedRate(rate)),
      bitsPerSample(bits == 20 || bits == 24 ? bits : 16),
      frameBytes(MakeAudioFormat(sampleRate, bitsPerSample, 2).frameBytes),
      bytesPerSecond(MakeAudioFormat(sampleRate, bitsPerSample, 2).bytesPerSecond) {}

AuthoringJob::AuthoringJob(FormatPerGroup) : AuthoringJob(44100, 16) { formatPerGroup_ = true; }

AudioFormat AuthoringJob::GroupFormat(uint32_t g) const {
  // A group's own format counts only once a track was accepted into it; until then, and for a
  // group number out of range, the job's format is the answer.
  if (formatPerGroup_ && g >= 1 && g <= kMaxGroups && trackCount[g - 1] > 0)
    return groupFormats_[g - 1];
  return Format();
}

AuthoringJob::~AuthoringJob() = default;

void AuthoringJob::SetNotify(NotifyFunction function, void* context) {
  notify = function;
  notifyContext = context;
}

int AuthoringJob::AddTrack(uint32_t g, const std::string& path) {
  return AddTrack(g, path, FrameRange{});
}

// Returns 0 when the track was added, 1 when it was refused. A refusal leaves the groups, their
// counts and their formats as they were and changes only the refusal details.
int AuthoringJob::AddTrack(uint32_t g, const std::string& path, const FrameRange& range) {
  auto refuse = [this](TrackRefusal why) {
    lastRefusal_ = why;
    return 1;
  };
  if (g < 1 || g > kMaxGroups) return refuse(TrackRefusal::kBadGroup);
  // Only the latest group or the one after it can take a track: with two groups, 2 and 3 pass
  // while 1 and 4 are refused. This keeps the groups numbered without gaps.
  if (g != groupCount && g != groupCount + 1) return refuse(TrackRefusal::kGroupNotNext);
  if (trackCount[g - 1] >= kMaxTracksPerGroup) return refuse(TrackRefusal::kGroupFull);

  auto source = std::make_unique<WavSource>();
  if (source->Open(path.c_str(), range) != 0) {
    switch (source->openError) {
      case WavOpenError::kCannotOpen:
        return refuse(TrackRefusal::kCannotOpen);
      case WavOpenError::kNotRegularFile:
        return refuse(TrackRefusal::kNotRegularFile);
      case WavOpenError::kBadFormat:
        return refuse(TrackRefusal::kBadFormat);
      case WavOpenError::kNotPcm:
        return refuse(TrackRefusal::kNotPcm);
      case WavOpenError::kUnsupportedWidth:
        return refuse(TrackRefusal::kUnsupportedWidth);
      case WavOpenError::kUnsupportedRate:
        return refuse(TrackRefusal::kUnsupportedRate);
      case WavOpenError::kTooManyChannels:
        return refuse(TrackRefusal::kTooManyChannels);
      case WavOpenError::kDataBeyondFile:
        return refuse(TrackRefusal::kDataBeyondFile);
      case WavOpenError::kOversizedPlainWav:
        return refuse(TrackRefusal::kOversizedPlainWav);
      case WavOpenError::kUnknownLength:
        return refuse(TrackRefusal::kUnknownLength);
      case WavOpenError::kDamaged:
        return refuse(TrackRefusal::kDamaged);
      case WavOpenError::kOutsideFile:
        return refuse(TrackRefusal::kOutsideFile);
      // An open error without a case of its own is reported as not being a WAV file.
      default:
        return refuse(TrackRefusal::kNotWav);
    }
  }
  if (formatPerGroup_) {
    // Stored before the checks, because LastRefusalText needs it for both refusals below.
    refusedFormat_ = DescribeFormat(source->sampleRate, source->bitsPerSample, source->channels);
    if (!IsPackableFormat(source->sampleRate, source->bitsPerSample, source->channels))
      return refuse(TrackRefusal::kUnpackableFormat);
    const AudioFormat format =
        MakeAudioFormat(source->sampleRate, source->bitsPerSample, source->channels);
    // The first track accepted sets the group's format and later ones must equal it. The
    // comparison covers rate, width and channel count; the derived sizes follow from these.
    if (trackCount[g - 1] > 0 && !(groupFormats_[g - 1] == format)) {
      const AudioFormat& group = groupFormats_[g - 1];
      refusalGroup_ = g;
      refusalGroupFormat_ = DescribeFormat(group.sampleRate, group.bitsPerSample, group.channels);
      return refuse(TrackRefusal::kFormatDiffers);
    }
    groupFormats_[g - 1] = format;
  } else {
    // The first difference found is the one reported: a mono file at the wrong rate is refused for
    // its rate.
    if (source->sampleRate != sampleRate) return refuse(TrackRefusal::kWrongSampleRate);
    if (source->bitsPerSample != bitsPerSample) return refuse(TrackRefusal::kWrongBitsPerSample);
    if (source->channels != 2) return refuse(TrackRefusal::kNotStereo);
    refusedFormat_ = DescribeFormat(source->sampleRate, source->bitsPerSample, source->channels);
    if (!IsPackableFormat(source->sampleRate, source->bitsPerSample, source->channels))
      return refuse(TrackRefusal::kUnpackableFormat);
  }

  // A new group comes into being only here, after its first track has passed every check, so a
  // refused file never leaves an empty group behind.
  if (g == groupCount + 1) {
    sources[g - 1].reserve(kMaxTracksPerGroup);
    groupCount = g;
  }
  // The job owns the opened source from here on. The count below must stay equal to the size of
  // this list, as Source and the packing rely on it for their bounds.
  sources[g - 1].push_back(std::move(source));
  ++trackCount[g - 1];
  lastRefusal_ = TrackRefusal::kNone;
  return 0;
}

// Groups count from 1 but tracks from 0. The job keeps ownership of the source returned; a
// position outside the group gives nullptr.
const WavSource* AuthoringJob::Source(uint32_t g, uint32_t index) const {
  if (g < 1 || g > kMaxGroups || index >= trackCount[g - 1]) return nullptr;
  return sources[g - 1][index].get();
}

uint64_t AuthoringJob::TotalData_bytes() const {
  uint64_t total = 0;
  for (uint32_t g = 0; g < groupCount; ++g)
    for (const auto& source : sources[g]) total += source->dataSize;
  return total;
}

// Records the failure, replacing an earlier one, and returns 1 so that a step can end with `return
// Fail(...)`.
int AuthoringJob::Fail(AuthoringFailure failure, const std::string& path, int error) {
  failure_ = failure;
  failurePath_ = path;
  failureErrno_ = error;
  return 1;
}

std::string AuthoringJob::FailureText() const {
  // The system's reason is appended only when an errno was recorded; 0 stands for none.
  auto withCause = [this](const char* what) {
    std::string text = std::string(what) + " " + failurePath_;
    if (failureErrno_ != 0) text += std::string(": ") + std::strerror(failureErrno_);
    return text;
  };
  switch (failure_) {
    case AuthoringFailure::kNone:
      return {};
    case AuthoringFailure::kNoTracks:
      return "there are no tracks to author";
    case AuthoringFailure::kBadOutputDirectory:
      return "the output directory must be named without a trailing '/'";
    case AuthoringFailure::kTooManyTracks: {
      uint32_t total = 0;
      for (uint32_t count : trackCount) total += count;
      return std::to_string(total) + " tracks in all, but a disc can list at most " +
             std::to_string(sapp::kMaxTracks) + " tracks";
    }
    case AuthoringFailure::kCreateDirectory:
      return withCause("cannot create the directory");
    case AuthoringFailure::kCreateFile:
      return withCause("cannot create");
    case AuthoringFailure::kWriteFile:
      return withCause("cannot write");
    case AuthoringFailure::kAborted:
      return "authoring was stopped";
    case AuthoringFailure::kTrackAudio:
      // For this failure WriteAudioObjects stores the packer's whole message in place of a path,
      // so it is returned as it is.
      return failurePath_;
    case AuthoringFailure::kInternal:
      return "the job's groups are inconsistent";
  }
  return "authoring failed";
}

void AuthoringJob::Notify(int32_t code, const void* data) {
  // Once an abort is requested the callback hears nothing more, even from packing that is still
  // finishing a pack.
  if (notify != nullptr && !abortRequested.load()) notify(code, notifyContext, data);
}

int AuthoringJob::CheckJob() {
  // Clears what an earlier attempt left, so FailureText speaks of this one.
  failure_ = AuthoringFailure::kNone;
  if (groupCount == 0 || trackCount[0] == 0) return Fail(AuthoringFailure::kNoTracks);
  // The play pointer file lists every track of the job in one fixed-size block; a job that
  // does not fit would be written to the end and then fail, so it is refused before anything
  // is written.
  uint32_t totalTracks = 0;
  for (uint32_t count : trackCount) totalTracks += count;
  if (totalTracks > sapp::kMaxTracks) return Fail(AuthoringFailure::kTooManyTracks);
  return 0;
}

// The packer keeps a reference to the group's source list and its callback holds `this`, so the
// job must outlive the packer and the list must not change while it packs. Returns nullptr for a
// group that does not exist or has no tracks.
std::unique_ptr<AobPacker> AuthoringJob::NewPacker(uint32_t g, bool unchanged) {
  if (g < 1 || g > groupCount || trackCount[g - 1] == 0) return nullptr;
  // The pointer handed over is to this call's own `g`; a listener must copy the number if it wants
  // to keep it.
  Notify(GroupStarted, &g);
  return std::make_unique<AobPacker>(
      sources[g - 1], GroupFormat(g),
      [this](int32_t code, const void* data) { Notify(code, data); }, unchanged);
}

// The file set is written from the plan: the packs from the files the plan was made from, the
// information files as the plan holds them. A file that changed after it was added (shrunk,
// gone, unreadable) contributes what can be read of it, and its title set is planned again from
// where the packing put its tracks, so that the tables describe the packs written.
int AuthoringJob::CreateDVDAudio(const std::string& d) {
  // Emptied first and filled only at the very end, so after a failure the list does not name the
  // files of an earlier run.
  writtenFiles_.clear();
  FileSetPlan plan;
  if (PlanDVDAudio(&plan) != 0) return 1;
  if (d.empty() || d.back() == '/') return Fail(AuthoringFailure::kBadOutputDirectory);

  for (const char* sub : {"/AUDIO_TS", "/VIDEO_TS"}) {
    if (int error = MakeDirectory(d + sub); error != 0)
      return Fail(AuthoringFailure::kCreateDirectory, d + sub, error);
  }

  // The job's plan is replaced only now, with both directories in place; the writing steps below
  // read it from plan_.
  plan_ = std::move(plan);
  bool replanned = false;
  for (uint32_t g = 1; g <= groupCount; ++g) {
    if (trackCount[g - 1] == 0) continue;
    // The audio goes first: packing may plan the title set again, and WriteAtsIfo must write the
    // tables that result.
    if (WriteAudioObjects(d, g, &replanned) != 0) return 1;
    if (WriteAtsIfo(d, g) != 0) return 1;
  }
  // Done once after the last group, when the final placement of every title set is known, and
  // before the manager files are written.
  if (replanned && !plan_.PlanManagerFiles()) return Fail(AuthoringFailure::kInternal);
  if (WriteAmgIfo(d) != 0) return 1;
  if (WriteSappFile(d) != 0) return 1;

  // The full paths go into a copy; the plan's own entries stay without them.
  FileSet files = plan_.files;
  for (FileSetFile& file : files) file.path = AudioTsPath(d, file.name.c_str());
  writtenFiles_ = std::move(files);
  return 0;
}

int AuthoringJob::WriteAudioObjects(const std::string& d, uint32_t g, bool* replanned) {
  if (g < 1 || g > kMaxGroups || trackCount[g - 1] < 1 || trackCount[g - 1] > kMaxTracksPerGroup)
    return Fail(AuthoringFailure::kInternal);
  // With `unchanged` false, a file that delivers less or more than when it was added does not fail
  // the packing for that; the comparison of placements at the end catches the shift.
  std::unique_ptr<AobPacker> packer = NewPacker(g, false);
  // Made when the first group is written: a job that only plans (a burn's) never touches it.
  if (!packBuffer) packBuffer = std::make_unique_for_overwrite<uint8_t[]>(pack::kPackBuffer_bytes);
  uint32_t k = 0;
  uint32_t packFill = 0;
  bool needFile = true;
  File aob;
  std::string aobPath;
  // Leaves no file open behind a failed group (the packer closes the tracks' files).
  auto fail = [&](AuthoringFailure failure, int error = 0) {
    // Callers pass errno as an argument, so it is read before this Close can change it.
    aob.Close();
    return Fail(failure, aobPath, error);
  };

  for (;;) {
    if (needFile) {
      // A full file is closed only when another pack is due, so a group that ends exactly at the
      // limit gets no empty file after it. aobPath still names the old file here, which is the
      // right one to blame if closing fails.
      if (aob.IsOpen() && !aob.Close()) return fail(AuthoringFailure::kWriteFile, errno);
      ++k;
      aobPath = AudioTsPath(d, AobFileName(g, k).c_str());
      aob = File::CreateForWriting(aobPath);
      if (!aob.IsOpen()) return fail(AuthoringFailure::kCreateFile, errno);
      if (abortRequested.load()) return fail(AuthoringFailure::kAborted);
      needFile = false;
    }

    // NextPack also returns false after the last pack, but the loop returns at the end of the
    // group without asking again, so false means a failure here.
    if (!packer->NextPack(packBuffer.get() + packFill)) {
      aob.Close();
      return Fail(AuthoringFailure::kTrackAudio, packer->Failure());
    }
    if (abortRequested.load()) return fail(AuthoringFailure::kAborted);
    const bool endOfGroup = packer->Finished();

    packFill += pack::kPack_bytes;
    // PacksBuilt counts through the whole group, so each multiple of the limit ends a file. The
    // flush below then empties the buffer before the next file is opened, and no pack lands in the
    // wrong one.
    if (packer->PacksBuilt() % pack::kPacksPerAobFile == 0) needFile = true;

    // The equality needs kPackBuffer_bytes to be a whole multiple of kPack_bytes; otherwise the
    // fill would step past it and the next pack would be built beyond the buffer.
    if (endOfGroup || needFile || packFill == pack::kPackBuffer_bytes) {
      // Cleared so that a short write that sets no errno can be told apart and reported as a full
      // disk.
      errno = 0;
      const size_t written = aob.Write(packBuffer.get(), packFill);
      if (written < packFill)
        return fail(AuthoringFailure::kWriteFile, errno != 0 ? errno : ENOSPC);
      if (abortRequested.load()) return fail(AuthoringFailure::kAborted);
      packFill = 0;
      if (endOfGroup) {
        if (!aob.Close()) return fail(AuthoringFailure::kWriteFile, errno);
        TitleSetPlan& set = plan_.titleSets[g - 1];
        // The plan worked the placements out from byte counts; the packer found them from the
        // audio it read. Where they differ, Place rebuilds the title set from the real ones and
        // the caller learns that the manager files need planning again.
        if (packer->Placements() != set.tracks) {
          if (!set.Place(set.format, packer->Placements()))
            return Fail(AuthoringFailure::kInternal);
          *replanned = true;
        }
        return 0;
      }
    }
  }
}

std::vector<FormatCodes> AuthoringJob::TitleSetCodes() const {
  std::vector<FormatCodes> codes;
  // The entry for group g sits at index g - 1.
  for (uint32_t g = 1; g <= groupCount; ++g) codes.push_back(GroupFormat(g).codes);
  return codes;
}

// Writes `copies` times the same bytes into a new file; a short write fails the step, so that a
// full disk never leaves a truncated information file behind a reported success.
int AuthoringJob::WriteInfoFile(const std::string& path, const uint8_t* bytes, size_t size,
                                int copies) {
  File file = File::CreateForWriting(path);
  if (!file.IsOpen()) return Fail(AuthoringFailure::kCreateFile, path, errno);
  for (int i = 0; i < copies; ++i) {
    errno = 0;
    if (file.Write(bytes, size) < size)
      return Fail(AuthoringFailure::kWriteFile, path, errno != 0 ? errno : ENOSPC);
  }
  // A failed close counts as a failed write, since data may reach the disk only then.
  if (!file.Close()) return Fail(AuthoringFailure::kWriteFile, path, errno);
  return 0;
}

// Must follow WriteAudioObjects for the same group. The backup is a second file with the same
// bytes.
int AuthoringJob::WriteAtsIfo(const std::string& d, uint32_t g) {
  const std::vector<uint8_t>& bytes = plan_.titleSets[g - 1].ifo;
  if (WriteInfoFile(AudioTsPath(d, TitleSetIfoName(g).c_str()), bytes.data(), bytes.size(), 1) != 0)
    return 1;
  return WriteInfoFile(AudioTsPath(d, TitleSetBupName(g).c_str()), bytes.data(), bytes.size(), 1);
}

int AuthoringJob::WriteAmgIfo(const std::string& d) {
  const std::vector<uint8_t>& bytes = plan_.managerIfo;
  if (WriteInfoFile(AudioTsPath(d, kManagerFileName), bytes.data(), bytes.size(), 1) != 0) return 1;
  return WriteInfoFile(AudioTsPath(d, kManagerBackupFileName), bytes.data(), bytes.size(), 1);
}

int AuthoringJob::WriteSappFile(const std::string& d) {
  const std::vector<uint8_t>& bytes = plan_.playPointerFile;
  return WriteInfoFile(AudioTsPath(d, kPlayPointerFileName), bytes.data(), bytes.size(), 1);
}

}  // namespace dvda
