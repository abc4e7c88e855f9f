// Audio-track extraction into a WAV file.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/WavHeader.h"
#include "kit/Device.h"
#include "kit/Kit.h"
#include "kit/StarBurn.h"
#include "kit/Status.h"

namespace kit {
namespace {

// Sectors read between two looks at the cancel mark: one second of audio.
constexpr std::uint32_t kChunkSectors = 75;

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

  std::FILE* file = std::fopen(fileName, "wb");
  if (!file) return FileError("cannot create", fileName);
  auto failed = [&](Status why) {
    std::fclose(file);
    std::remove(fileName);
    return why;
  };

  const std::uint32_t dataBytes = sectors * track.blockSize;
  const auto header = base::MakeWavHeader(dataBytes);
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size())
    return failed(FileError("cannot write", fileName));

  std::unique_ptr<AudioReader> reader;
  s = device.backend().OpenAudioReader(track.startSector, track.endSector, options, &reader);
  if (!s) return failed(s);

  using Clock = std::chrono::steady_clock;
  const auto interval = std::chrono::seconds(reportIntervalSeconds);
  auto lastReport = Clock::now();
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kChunkSectors) * kCdSectorBytes);
  std::int64_t total = sectors;
  std::int64_t done = 0;
  while (done < total) {
    const auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(kChunkSectors, total - done));
    s = reader->Read(buffer.data(), n);
    if (!s) return failed(s);
    const std::size_t bytes = static_cast<std::size_t>(n) * kCdSectorBytes;
    if (std::fwrite(buffer.data(), 1, bytes, file) != bytes)
      return failed(FileError("cannot write", fileName));
    done += n;
    if (device.CancelRequested()) return failed(Status::Fail(kErrorCancelled, "cancelled"));
    const auto now = Clock::now();
    if (now - lastReport >= interval) {
      lastReport = now;
      std::int64_t reportedTotal = total;
      std::int64_t reportedDone = done;
      device.Report(kReasonGrabProgress, &reportedTotal, &reportedDone);
    }
  }
  reader.reset();
  if (std::fclose(file) != 0) {
    Status why = FileError("cannot write", fileName);
    std::remove(fileName);
    return why;
  }
  return Status::Ok();
}

}  // namespace
}  // namespace kit

std::uint32_t StarBurn_CdvdBurnerGrabber_GrabTrack(kit::Device* device, char* exceptionText,
                                                   std::uint32_t exceptionTextLength,
                                                   std::uint32_t* systemError,
                                                   kit::CdbFailure* cdbFailure,
                                                   std::uint8_t trackNumber,
                                                   const char* fileName,
                                                   std::uint32_t readRetries,
                                                   bool replaceUnreadableWithSilence,
                                                   bool singleSectorReads,
                                                   std::uint32_t reportIntervalSeconds) {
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
