// Filling closed standard descriptors with /dev/null.
#include "StandardDescriptors.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace cp {

void OpenMissingStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open takes the lowest free number: fd itself, as the lower ones are open.
    const int fdNew = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (fdNew >= 0 && fdNew != fd) {
      dup2(fdNew, fd);
      close(fdNew);
    }
  }
}

}  // namespace cp
