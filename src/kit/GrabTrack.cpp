// SPDX-License-Identifier: GPL-3.0-or-later
// Audio-track extraction into a WAV file.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/FileIo.h"
#include "base/OutputFile.h"
#include "base/WavHeader.h"
#include "kit/Device.h"
#include "kit/Kit.h"
#include "kit/StarBurn.h"
#include "kit/Status.h"
#include "kit/TrackChecksums.h"

namespace kit {
namespace {

// Sectors read between two looks at the cancel mark and two progress reports: one second of
// audio.
constexpr std::uint32_t kChunk_sectors = 75;
constexpr std::int64_t kSector_frames = 588;
constexpr std::size_t kFrame_bytes = 4;

// Must be called right after the failing call: errno is copied first, before the string building
// below can change it.
Status FileError(const std::string& what, const char* path) {
  const int err = errno;
  return Status::Fail(kErrorFile, what + " " + path + ": " + std::strerror(err),
                      static_cast<std::uint32_t>(err));
}

// The track's checksums, computed on a thread of their own while the reading goes on: the
// reader hands over each chunk it has written and takes back a spent buffer to fill next, so
// the figures cost the rip next to no time on a machine with a second core.
class ChecksumThread {
 public:
  ChecksumThread(std::uint64_t frames, bool first, bool last, std::size_t buffer_bytes)
      : sums_(frames, first, last) {
    for (int i = 0; i < kSpareBuffers; ++i) spare_.emplace_back(buffer_bytes);
    thread_ = std::thread([this] { Work(); });
  }
  ~ChecksumThread() { Stop(); }
  ChecksumThread(const ChecksumThread&) = delete;
  ChecksumThread& operator=(const ChecksumThread&) = delete;

  // Queues the first `bytes` of `filled` and returns a buffer of the same size to fill next.
  std::vector<std::uint8_t> Swap(std::vector<std::uint8_t> filled, std::size_t bytes) {
    std::unique_lock lock(mutex_);
    queued_.push_back({std::move(filled), bytes});
    changed_.notify_all();
    changed_.wait(lock, [this] { return !spare_.empty(); });
    std::vector<std::uint8_t> next = std::move(spare_.back());
    spare_.pop_back();
    return next;
  }

  // Waits until every chunk is counted; the figures.
  const TrackChecksums& Finish() {
    Stop();
    return sums_;
  }

 private:
  static constexpr int kSpareBuffers = 3;
  struct Chunk {
    std::vector<std::uint8_t> bytes;
    std::size_t size;
  };

  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stop_ || !queued_.empty(); });
      if (queued_.empty()) return;  // stopped, and everything counted
      Chunk chunk = std::move(queued_.front());
      queued_.pop_front();
      lock.unlock();
      sums_.Add(chunk.bytes.data(), chunk.size);
      lock.lock();
      spare_.push_back(std::move(chunk.bytes));
      changed_.notify_all();
    }
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
  }

  TrackChecksums sums_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Chunk> queued_;
  std::vector<std::vector<std::uint8_t>> spare_;
  bool stop_ = false;
  std::thread thread_;  // last: it starts once the rest is there
};

// The audio sectors the drive can deliver: from the first audio track's start to the last
// audio track's end.
struct AudioExtent {
  std::uint32_t first = 0, last = 0;
  std::uint32_t firstTrack = 0, lastTrack = 0;  // positions in the table
};

AudioExtent AudioExtentOf(const TocInformation& toc) {
  AudioExtent e;
  bool any = false;
  for (std::uint32_t i = 0; i < toc.trackCount; ++i) {
    if (!toc.tracks[i].audio) continue;
    if (!any) {
      e.first = toc.tracks[i].startSector;
      e.firstTrack = i;
    }
    e.last = toc.tracks[i].endSector;
    e.lastTrack = i;
    any = true;
  }
  return e;
}

// One read of the track: the samples of sectors [start, end] shifted by the read offset, into
// `fd` after the header when it is given, and into the report.
class TrackRead {
 public:
  TrackRead(Device& device, const TocTrack& track, const AudioExtent& extent,
            const GrabOptions& options, bool first, bool last)
      : device_(device),
        track_(track),
        extent_(extent),
        options_(options),
        first_(first),
        last_(last) {}

  // `pass`/`passes` place this read's progress within the grab's.
  Status Run(int fd, const char* fileName, int pass, int passes, GrabReport* report) {
    const std::int64_t frames = std::int64_t{track_.SectorCount()} * kSector_frames;
    // The drive's frame that holds the track's first frame, and the frames it can deliver.
    const std::int64_t from =
        std::int64_t{track_.startSector} * kSector_frames + options_.readOffset_samples;
    const std::int64_t deliverFrom = std::int64_t{extent_.first} * kSector_frames;
    const std::int64_t deliverTo = (std::int64_t{extent_.last} + 1) * kSector_frames;
    const std::int64_t before = std::clamp<std::int64_t>(deliverFrom - from, 0, frames);
    const std::int64_t after =
        std::clamp<std::int64_t>(from + frames - deliverTo, 0, frames - before);
    std::int64_t middle = frames - before - after;
    report->missingSamplesBefore = static_cast<std::uint32_t>(before);
    report->missingSamplesAfter = static_cast<std::uint32_t>(after);

    const std::size_t chunk_bytes =
        static_cast<std::size_t>(kChunk_sectors) * base::kCdSector_bytes;
    std::optional<ChecksumThread> sums;
    if (options_.checksums)
      sums.emplace(static_cast<std::uint64_t>(frames), first_, last_, chunk_bytes);
    ReadDamage damage;
    std::unique_ptr<AudioReader> reader;
    std::int64_t skip = 0;  // frames of the reader's first sector before the track's
    if (middle > 0) {
      const std::int64_t at = from + before;
      const auto sector = static_cast<std::uint32_t>(at / kSector_frames);
      skip = at % kSector_frames;
      const auto lastSector = static_cast<std::uint32_t>((at + middle - 1) / kSector_frames);
      AudioReadOptions read;
      read.sectorReads = options_.sectorReads;
      read.retry_ms = options_.trackRetry_seconds * 1000;
      read.silenceUnreadable = options_.replaceUnreadableWithSilence;
      read.singleSectorReads = options_.singleSectorReads;
      read.cancel = device_.CancelMark();
      read.damage = &damage;
      read.retrying = [this, pass, passes](std::uint32_t lba) {
        std::int64_t at64 = lba;
        device_.Report(kReasonGrabRetrying, &at64, nullptr);
        const std::int64_t within = std::clamp<std::int64_t>(std::int64_t{lba} - track_.startSector,
                                                             0, track_.SectorCount());
        ReportProgress(pass, passes, within);
      };
      Status s = device_.backend().OpenAudioReader(sector, lastSector, read, &reader);
      if (!s) return s;
    }

    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::seconds(options_.reportInterval_seconds);
    auto lastReport = Clock::now();
    std::vector<std::uint8_t> in(static_cast<std::size_t>(kChunk_sectors) * base::kCdSector_bytes);
    std::vector<std::uint8_t> out(chunk_bytes);
    std::int64_t zerosBefore = before, zerosAfter = after;
    std::int64_t pending = 0, pendingAt = 0;  // frames read ahead in `in`, and where they start
    std::int64_t done = 0;
    while (done < frames) {
      const std::int64_t want =
          std::min<std::int64_t>(kChunk_sectors * kSector_frames, frames - done);
      std::int64_t filled = 0;
      const std::int64_t zeros = std::min(want, zerosBefore);
      std::memset(out.data(), 0, static_cast<std::size_t>(zeros) * kFrame_bytes);
      zerosBefore -= zeros;
      filled += zeros;
      while (filled < want && middle > 0) {
        if (pending == 0) {
          const std::int64_t need =
              skip + std::min<std::int64_t>(middle, kChunk_sectors * kSector_frames - skip);
          const auto sectors =
              static_cast<std::uint32_t>((need + kSector_frames - 1) / kSector_frames);
          Status s = reader->Read(in.data(), sectors);
          if (!s) return s;
          pendingAt = skip;
          pending = std::min<std::int64_t>(std::int64_t{sectors} * kSector_frames - skip, middle);
          skip = 0;
        }
        const std::int64_t n = std::min(pending, want - filled);
        std::memcpy(out.data() + filled * kFrame_bytes, in.data() + pendingAt * kFrame_bytes,
                    static_cast<std::size_t>(n) * kFrame_bytes);
        pending -= n;
        pendingAt += n;
        middle -= n;
        filled += n;
      }
      const std::int64_t tail = want - filled;
      if (tail > 0) {
        std::memset(out.data() + filled * kFrame_bytes, 0,
                    static_cast<std::size_t>(tail) * kFrame_bytes);
        zerosAfter -= tail;
      }
      const std::size_t bytes = static_cast<std::size_t>(want) * kFrame_bytes;
      if (fd >= 0 && !base::WriteAll(fd, out.data(), bytes))
        return FileError("cannot write", fileName);
      if (sums) out = sums->Swap(std::move(out), bytes);
      done += want;
      if (device_.CancelRequested()) return Status::Fail(kErrorCancelled, "cancelled");
      const auto now = Clock::now();
      if (now - lastReport >= interval) {
        lastReport = now;
        ReportProgress(pass, passes, done / kSector_frames);
      }
    }
    if (sums) {
      const TrackChecksums& figures = sums->Finish();
      report->crc32 = figures.Crc32();
      report->accurateRipV1 = figures.AccurateRipV1();
      report->accurateRipV2 = figures.AccurateRipV2();
      report->peak = figures.Peak();
    }
    report->silenced_sectors = std::move(damage.silenced);
    report->reread_sectors = std::move(damage.reread);
    std::sort(report->reread_sectors.begin(), report->reread_sectors.end());
    report->reread_sectors.erase(
        std::unique(report->reread_sectors.begin(), report->reread_sectors.end()),
        report->reread_sectors.end());
    return Status::Ok();
  }

 private:
  void ReportProgress(int pass, int passes, std::int64_t sectorsDone) {
    std::int64_t total = std::int64_t{track_.SectorCount()} * passes;
    std::int64_t done = std::int64_t{track_.SectorCount()} * pass + sectorsDone;
    device_.Report(kReasonGrabProgress, &total, &done);
  }

  Device& device_;
  const TocTrack& track_;
  const AudioExtent& extent_;
  const GrabOptions& options_;
  bool first_, last_;
};

Status Grab(Device& device, std::uint8_t trackNumber, const char* fileName,
            const GrabOptions& options, GrabReport* report) {
  TocInformation toc;
  Status s = device.backend().ReadToc(FastToc(), &toc);
  if (!s) return s;
  if (trackNumber < 1 || trackNumber > toc.trackCount)
    return Status::Fail(kErrorInvalidArgument,
                        "the disc has no track " + std::to_string(trackNumber));
  const TocTrack& track = toc.tracks[trackNumber - 1];
  if (!track.audio)
    return Status::Fail(kErrorNotAudio, "track " + std::to_string(trackNumber) + " is data");

  const std::uint32_t sectors = track.SectorCount();
  if (static_cast<std::uint64_t>(sectors) * track.blockSize > 0xFFFFFFFFull - 36)
    return Status::Fail(kErrorNoToc, "track " + std::to_string(trackNumber) + " is too long");

  // Written under a temporary name and put in place when whole: a failed or cancelled grab
  // leaves whatever fileName was (the caller's reservation), never a partial WAV.
  std::string error;
  auto output = base::OutputFile::Open(fileName, &error);
  if (!output) return Status::Fail(kErrorFile, error, static_cast<std::uint32_t>(errno));

  const std::uint32_t data_bytes = sectors * track.blockSize;
  const auto header = base::MakeWavHeader(data_bytes);
  if (!base::WriteAll(output->Descriptor(), header.data(), header.size()))
    return FileError("cannot write", fileName);

  const AudioExtent extent = AudioExtentOf(toc);
  const std::uint32_t position = static_cast<std::uint32_t>(trackNumber - 1);
  TrackRead read(device, track, extent, options, position == extent.firstTrack,
                 position == extent.lastTrack);
  *report = GrabReport{};
  report->sectors = sectors;
  if (!options.testAndCopy) {
    s = read.Run(output->Descriptor(), fileName, 0, 1, report);
    if (!s) return s;
  } else {
    // The test read only counts; the copy read writes. Copies whose CRCs differ call for a
    // third read, which is kept: it matches one of them, or none (the track is unstable).
    GrabReport test;
    s = read.Run(-1, fileName, 0, 2, &test);
    if (!s) return s;
    s = read.Run(output->Descriptor(), fileName, 1, 2, report);
    if (!s) return s;
    std::vector<std::uint32_t> crcs = {test.crc32, report->crc32};
    if (test.crc32 != report->crc32) {
      const int fd = output->Descriptor();
      if (::lseek(fd, static_cast<off_t>(header.size()), SEEK_SET) < 0)
        return FileError("cannot write", fileName);
      GrabReport third;
      s = read.Run(fd, fileName, 2, 3, &third);
      if (!s) return s;
      third.unstable = third.crc32 != test.crc32 && third.crc32 != report->crc32;
      crcs.push_back(third.crc32);
      *report = std::move(third);
      report->sectors = sectors;
    }
    report->copyCrcs = std::move(crcs);
  }
  if (!output->Commit(&error))
    return Status::Fail(kErrorFile, error, static_cast<std::uint32_t>(errno));
  return Status::Ok();
}

std::uint32_t GrabCall(kit::Device* device, char* exceptionText, std::uint32_t exceptionTextLength,
                       std::uint32_t* systemError, kit::CdbFailure* cdbFailure,
                       std::uint8_t trackNumber, const char* fileName,
                       const kit::GrabOptions& options, kit::GrabReport* report) {
  kit::Status s;
  if (!device || !fileName || !*fileName) {
    s = kit::Status::Fail(kit::kErrorInvalidArgument, "missing argument");
  } else {
    device->ClearCancel();
    kit::GrabReport ignored;
    s = kit::Grab(*device, trackNumber, fileName, options, report ? report : &ignored);
  }
  return kit::FillOutputs(s, exceptionText, exceptionTextLength, systemError, cdbFailure);
}

}  // namespace
}  // namespace kit

std::uint32_t StarBurn_CdvdBurnerGrabber_GrabTrack(
    kit::Device* device, char* exceptionText, std::uint32_t exceptionTextLength,
    std::uint32_t* systemError, kit::CdbFailure* cdbFailure, std::uint8_t trackNumber,
    const char* fileName, std::uint32_t readRetries, bool replaceUnreadableWithSilence,
    bool singleSectorReads, std::uint32_t reportInterval_seconds) {
  kit::GrabOptions options;
  // Reads are retried in whole rounds of five, as paranoia counts them.
  options.sectorReads = (std::max<std::uint32_t>(1, readRetries) + 4) / 5 * 5;
  options.replaceUnreadableWithSilence = replaceUnreadableWithSilence;
  options.singleSectorReads = singleSectorReads;
  options.reportInterval_seconds = reportInterval_seconds;
  return kit::GrabCall(device, exceptionText, exceptionTextLength, systemError, cdbFailure,
                       trackNumber, fileName, options, nullptr);
}

std::uint32_t StarBurn_CdvdBurnerGrabber_GrabTrackEx(
    kit::Device* device, char* exceptionText, std::uint32_t exceptionTextLength,
    std::uint32_t* systemError, kit::CdbFailure* cdbFailure, std::uint8_t trackNumber,
    const char* fileName, const kit::GrabOptions& options, kit::GrabReport* report) {
  return kit::GrabCall(device, exceptionText, exceptionTextLength, systemError, cdbFailure,
                       trackNumber, fileName, options, report);
}
