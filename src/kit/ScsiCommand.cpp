// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/ScsiCommand.h"

#include <scsi/sg.h>
#include <sys/ioctl.h>

namespace kit {

// Wraps the command bytes in an SG_IO request, waits for it to finish and folds every kind of
// failure into false.
bool SendNoDataCommand(int fd, const std::array<std::uint8_t, 6>& cdb) {
  std::array<std::uint8_t, 6> command = cdb;
  unsigned char sense[32] = {};
  sg_io_hdr_t io{};
  io.interface_id = 'S';
  io.dxfer_direction = SG_DXFER_NONE;
  io.cmd_len = command.size();
  io.cmdp = command.data();
  io.mx_sb_len = sizeof sense;
  io.sbp = sense;
  io.timeout = 30000;  // milliseconds
  // A zero from ioctl only means the request went through; a command the drive rejected shows in
  // the status fields.
  return ::ioctl(fd, SG_IO, &io) == 0 && io.status == 0 && io.host_status == 0 &&
         io.driver_status == 0;
}

}  // namespace kit
