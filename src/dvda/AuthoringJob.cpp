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

uint32_t SupportedRate(uint32_t rate) {
  switch (rate) {
    case 44100: case 48000: case 88200: case 96000: case 176400: case 192000: return rate;
    default: return 44100;
  }
}

// Frame multiplier: 10 at 44.1/48 kHz, 20 at 88.2/96 kHz, 40 at 176.4/192 kHz.
uint32_t FrameMultiplier(uint32_t rate) {
  if (rate >= 176400) return 40;
  if (rate >= 88200) return 20;
  return 10;
}

// Creates a directory, reusing one that exists; errno on failure, 0 on success.
int MakeDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) == 0) return 0;
  const int error = errno;
  struct stat st{};
  if (error == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  return error == EEXIST ? ENOTDIR : error;
}

std::string AudioTsPath(const std::string& d, const char* name) { return d + "/AUDIO_TS/" + name; }

}  // namespace

std::string DescribeRefusal(TrackRefusal refusal, uint32_t jobSampleRate, uint32_t jobBits) {
  char text[64];
  switch (refusal) {
    case TrackRefusal::kNone: return "accepted";
    case TrackRefusal::kBadGroup: return "no such group (groups are 1 to 9)";
    case TrackRefusal::kGroupNotNext: return "groups must be filled in order";
    case TrackRefusal::kGroupFull: return "group full (99 tracks)";
    case TrackRefusal::kCannotOpen: return "cannot be opened";
    case TrackRefusal::kNotWav: return "not a WAV file";
    case TrackRefusal::kBadFormat: return "not a usable WAV format";
    case TrackRefusal::kWrongSampleRate:
      if (jobSampleRate % 1000 == 0)
        std::snprintf(text, sizeof text, "not %u kHz", jobSampleRate / 1000);
      else
        std::snprintf(text, sizeof text, "not %.1f kHz", jobSampleRate / 1000.0);
      return text;
    case TrackRefusal::kWrongBitsPerSample:
      std::snprintf(text, sizeof text, "not %u-bit", jobBits);
      return text;
    case TrackRefusal::kNotStereo: return "not stereo";
  }
  return "refused";
}

AuthoringJob::AuthoringJob(uint32_t rate, uint32_t bits)
    : sampleRate(SupportedRate(rate)),
      bitsPerSample(bits == 20 || bits == 24 ? bits : 16),
      frameBytes(bitsPerSample * FrameMultiplier(sampleRate)),
      bytesPerSecond(sampleRate * bitsPerSample * 2 / 8),
      readBuffer(new uint8_t[pack::kReadBufferBytes]()),
      packBuffer(new uint8_t[pack::kPackBufferBytes]()) {}

AuthoringJob::~AuthoringJob() = default;

void AuthoringJob::SetNotify(NotifyFunction function, void* context) {
  notify = function;
  notifyContext = context;
}

int AuthoringJob::AddTrack(uint32_t g, const std::string& path) {
  auto refuse = [this](TrackRefusal why) {
    lastRefusal_ = why;
    return 1;
  };
  if (g < 1 || g > kMaxGroups) return refuse(TrackRefusal::kBadGroup);
  if (g != groupCount && g != groupCount + 1) return refuse(TrackRefusal::kGroupNotNext);
  if (trackCount[g - 1] >= kMaxTracksPerGroup) return refuse(TrackRefusal::kGroupFull);

  auto source = std::make_unique<WavSource>();
  if (source->Open(path.c_str()) != 0) {
    switch (source->openError) {
      case WavOpenError::kCannotOpen: return refuse(TrackRefusal::kCannotOpen);
      case WavOpenError::kBadFormat: return refuse(TrackRefusal::kBadFormat);
      default: return refuse(TrackRefusal::kNotWav);
    }
  }
  if (source->sampleRate != sampleRate) return refuse(TrackRefusal::kWrongSampleRate);
  if (source->bitsPerSample != bitsPerSample) return refuse(TrackRefusal::kWrongBitsPerSample);
  if (source->channels != 2) return refuse(TrackRefusal::kNotStereo);

  if (g == groupCount + 1) {
    sources[g - 1].reserve(kMaxTracksPerGroup);
    groupCount = g;
  }
  sources[g - 1].push_back(std::move(source));
  ++trackCount[g - 1];
  lastRefusal_ = TrackRefusal::kNone;
  return 0;
}

const WavSource* AuthoringJob::Source(uint32_t g, uint32_t index) const {
  if (g < 1 || g > kMaxGroups || index >= trackCount[g - 1]) return nullptr;
  return sources[g - 1][index].get();
}

uint64_t AuthoringJob::TotalDataBytes() const {
  uint64_t total = 0;
  for (uint32_t g = 0; g < groupCount; ++g)
    for (const auto& source : sources[g]) total += source->dataSize;
  return total;
}

int AuthoringJob::Fail(AuthoringFailure failure, const std::string& path, int error) {
  failure_ = failure;
  failurePath_ = path;
  failureErrno_ = error;
  return 1;
}

std::string AuthoringJob::FailureText() const {
  auto withCause = [this](const char* what) {
    std::string text = std::string(what) + " " + failurePath_;
    if (failureErrno_ != 0) text += std::string(": ") + std::strerror(failureErrno_);
    return text;
  };
  switch (failure_) {
    case AuthoringFailure::kNone: return {};
    case AuthoringFailure::kNoTracks: return "there are no tracks to author";
    case AuthoringFailure::kBadOutputDirectory:
      return "the output directory must be named without a trailing '/'";
    case AuthoringFailure::kTooManyTracks: {
      uint32_t total = 0;
      for (uint32_t count : trackCount) total += count;
      return std::to_string(total) + " tracks in all, but a disc can list at most " +
             std::to_string(sapp::kMaxTracks) + " tracks";
    }
    case AuthoringFailure::kCreateDirectory: return withCause("cannot create the directory");
    case AuthoringFailure::kCreateFile: return withCause("cannot create");
    case AuthoringFailure::kWriteFile: return withCause("cannot write");
    case AuthoringFailure::kAborted: return "authoring was stopped";
    case AuthoringFailure::kInternal: return "the job's groups are inconsistent";
  }
  return "authoring failed";
}

void AuthoringJob::Notify(int32_t code, const void* data) {
  if (notify != nullptr && !abortRequested.load()) notify(code, notifyContext, data);
}

int AuthoringJob::CreateDVDAudio(const std::string& d) {
  failure_ = AuthoringFailure::kNone;
  if (groupCount == 0 || trackCount[0] == 0) return Fail(AuthoringFailure::kNoTracks);
  if (d.empty() || d.back() == '/') return Fail(AuthoringFailure::kBadOutputDirectory);
  // The play pointer file lists every track of the job in one fixed-size block; a job that
  // does not fit would be written to the end and then fail, so it is refused before anything
  // is written.
  uint32_t totalTracks = 0;
  for (uint32_t count : trackCount) totalTracks += count;
  if (totalTracks > sapp::kMaxTracks) return Fail(AuthoringFailure::kTooManyTracks);

  for (const char* sub : {"/AUDIO_TS", "/VIDEO_TS"}) {
    if (int error = MakeDirectory(d + sub); error != 0)
      return Fail(AuthoringFailure::kCreateDirectory, d + sub, error);
  }

  for (uint32_t g = 1; g <= groupCount; ++g) {
    if (trackCount[g - 1] == 0) continue;
    readAvail = 0;
    readPos = 0;
    packFill = 0;
    currentGroup = g;
    currentTrack = 0;
    packSCR = 0;
    continuityCounter = 0;
    trackBytesDone = 0;
    firstTrackStarted_ = false;
    Notify(GroupStarted, &currentGroup);
    if (WriteAudioObjects(d) != 0) return 1;
    if (WriteAtsIfo(d) != 0) return 1;
  }
  if (WriteAmgIfo(d) != 0) return 1;
  if (WriteSappFile(d) != 0) return 1;
  return 0;
}

int AuthoringJob::WriteAudioObjects(const std::string& d) {
  if (currentGroup < 1 || currentGroup > kMaxGroups || trackCount[currentGroup - 1] < 1 ||
      trackCount[currentGroup - 1] > kMaxTracksPerGroup)
    return Fail(AuthoringFailure::kInternal);
  packCount = 0;
  groupAudioBytes = 0;
  int k = 0;
  bool needFile = true;
  bool isFirstPack = true;
  bool endOfGroup = false;
  File aob;
  std::string aobPath;
  // Leaves no track file open behind a failed group.
  auto fail = [&](AuthoringFailure failure, int error = 0) {
    aob.Close();
    for (auto& source : sources[currentGroup - 1]) source->CloseAudio();
    return Fail(failure, aobPath, error);
  };

  for (;;) {
    if (needFile) {
      if (aob.IsOpen() && !aob.Close()) return fail(AuthoringFailure::kWriteFile, errno);
      ++k;
      char name[32];
      std::snprintf(name, sizeof name, "ATS_%02u_%d.AOB", currentGroup, k);
      aobPath = AudioTsPath(d, name);
      aob = File::CreateForWriting(aobPath);
      if (!aob.IsOpen()) return fail(AuthoringFailure::kCreateFile, errno);
      if (abortRequested.load()) return fail(AuthoringFailure::kAborted);
      needFile = false;
    }

    BuildPack(packBuffer.get() + packFill, isFirstPack, endOfGroup);
    if (abortRequested.load()) return fail(AuthoringFailure::kAborted);

    packFill += pack::kPackBytes;
    ++packCount;
    if (packCount % pack::kPacksPerAobFile == 0) needFile = true;

    if (endOfGroup || needFile || packFill == pack::kPackBufferBytes) {
      errno = 0;
      const size_t written = aob.Write(packBuffer.get(), packFill);
      if (written < packFill) return fail(AuthoringFailure::kWriteFile, errno != 0 ? errno : ENOSPC);
      if (abortRequested.load()) return fail(AuthoringFailure::kAborted);
      packFill = 0;
      if (endOfGroup) {
        if (!aob.Close()) return fail(AuthoringFailure::kWriteFile, errno);
        return 0;
      }
    }
  }
}

TitleSetTracks AuthoringJob::Placements(uint32_t g) const {
  TitleSetTracks tracks;
  for (const auto& source : sources[g - 1])
    tracks.push_back({source->startPTS, source->duration, source->firstPack, source->lastPack});
  return tracks;
}

FormatCodes AuthoringJob::Codes() const {
  return {pack::WordLengthCode(bitsPerSample), pack::SamplingFrequencyCode(sampleRate)};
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
  if (!file.Close()) return Fail(AuthoringFailure::kWriteFile, path, errno);
  return 0;
}

int AuthoringJob::WriteAtsIfo(const std::string& d) {
  const std::vector<uint8_t> bytes = BuildAtsIfo(Placements(currentGroup), Codes());
  if (bytes.empty()) return Fail(AuthoringFailure::kInternal);
  char name[32];
  std::snprintf(name, sizeof name, "ATS_%02u_0.IFO", currentGroup);
  if (WriteInfoFile(AudioTsPath(d, name), bytes.data(), bytes.size(), 1) != 0) return 1;
  std::snprintf(name, sizeof name, "ATS_%02u_0.BUP", currentGroup);
  return WriteInfoFile(AudioTsPath(d, name), bytes.data(), bytes.size(), 1);
}

int AuthoringJob::WriteAmgIfo(const std::string& d) {
  std::vector<TitleSetTracks> titleSets;
  for (uint32_t g = 1; g <= groupCount; ++g) titleSets.push_back(Placements(g));
  const std::vector<uint8_t> bytes = BuildAmgIfo(titleSets);
  if (bytes.empty()) return Fail(AuthoringFailure::kInternal);
  if (WriteInfoFile(AudioTsPath(d, "AUDIO_TS.IFO"), bytes.data(), bytes.size(), 1) != 0) return 1;
  return WriteInfoFile(AudioTsPath(d, "AUDIO_TS.BUP"), bytes.data(), bytes.size(), 1);
}

int AuthoringJob::WriteSappFile(const std::string& d) {
  std::vector<TitleSetTracks> titleSets;
  for (uint32_t g = 1; g <= groupCount; ++g) titleSets.push_back(Placements(g));
  const std::vector<uint8_t> block = BuildSappBlock(titleSets, Codes());
  if (block.empty()) return Fail(AuthoringFailure::kTooManyTracks);
  return WriteInfoFile(AudioTsPath(d, "AUDIO_PP.IFO"), block.data(), block.size(),
                       sapp::kBlockCopies);
}

}  // namespace dvda
