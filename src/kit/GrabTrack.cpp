// SPDX-License-Identifier: GPL-3.0-or-later
// Audio-track extraction into a WAV file.

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/OutputFile.h"
#include "base/WavHeader.h"
#include "kit/Device.h"
#include "kit/Kit.h"
#include "kit/StarBurn.h"
#include "kit/Status.h"

namespace kit {
namespace {

// Sectors read between two looks at the cancel mark: one second of audio.
constexpr std::uint32_t kChunkSectors = 75;

bool WriteAll(int fd, const void* bytes, std::size_t size) {
  const auto* at = static_cast<const std::uint8_t*>(bytes);
  while (size > 0) {
    const ssize_t n = ::write(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;  // nothing written and no error told: never "Success"
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

Status FileError(const std::string& what, const char* path) {
  const int err = errno;
  return Status::Fail(kErrorFile, what + " " + path + ": " + std::strerror(err),
                      static_cast<std::uint32_t>(err));
}

Status Grab(Device& device, std::uint8_t trackNumber, const char* fileName,
            const AudioReadOptions& options, std::uint32_t reportIntervalSeconds) {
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

  const std::uint32_t dataBytes = sectors * track.blockSize;
  const auto header = base::MakeWavHeader(dataBytes);
  if (!WriteAll(output->Descriptor(), header.data(), header.size()))
    return FileError("cannot write", fileName);

  std::unique_ptr<AudioReader> reader;
  s = device.backend().OpenAudioReader(track.startSector, track.endSector, options, &reader);
  if (!s) return s;

  using Clock = std::chrono::steady_clock;
  const auto interval = std::chrono::seconds(reportIntervalSeconds);
  auto lastReport = Clock::now();
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kChunkSectors) * kCdSectorBytes);
  std::int64_t total = sectors;
  std::int64_t done = 0;
  while (done < total) {
    const auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(kChunkSectors, total - done));
    s = reader->Read(buffer.data(), n);
    if (!s) return s;
    const std::size_t bytes = static_cast<std::size_t>(n) * kCdSectorBytes;
    if (!WriteAll(output->Descriptor(), buffer.data(), bytes))
      return FileError("cannot write", fileName);
    done += n;
    if (device.CancelRequested()) return Status::Fail(kErrorCancelled, "cancelled");
    const auto now = Clock::now();
    if (now - lastReport >= interval) {
      lastReport = now;
      std::int64_t reportedTotal = total;
      std::int64_t reportedDone = done;
      device.Report(kReasonGrabProgress, &reportedTotal, &reportedDone);
    }
  }
  reader.reset();
  if (!output->Commit(&error))
    return Status::Fail(kErrorFile, error, static_cast<std::uint32_t>(errno));
  return Status::Ok();
}

}  // namespace
}  // namespace kit

std::uint32_t StarBurn_CdvdBurnerGrabber_GrabTrack(
    kit::Device* device, char* exceptionText, std::uint32_t exceptionTextLength,
    std::uint32_t* systemError, kit::CdbFailure* cdbFailure, std::uint8_t trackNumber,
    const char* fileName, std::uint32_t readRetries, bool replaceUnreadableWithSilence,
    bool singleSectorReads, std::uint32_t reportIntervalSeconds) {
  kit::Status s;
  if (!device || !fileName || !*fileName) {
    s = kit::Status::Fail(kit::kErrorInvalidArgument, "missing argument");
  } else {
    device->ClearCancel();
    kit::AudioReadOptions options;
    options.retries = readRetries;
    options.silenceUnreadable = replaceUnreadableWithSilence;
    options.singleSectorReads = singleSectorReads;
    s = kit::Grab(*device, trackNumber, fileName, options, reportIntervalSeconds);
  }
  return kit::FillOutputs(s, exceptionText, exceptionTextLength, systemError, cdbFailure);
}
