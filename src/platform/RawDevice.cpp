#include "platform/RawDevice.h"

#include <fcntl.h>

namespace quorvel::platform {

bool bypassCache(int descriptor) {
#if defined(__APPLE__)
  return fcntl(descriptor, F_NOCACHE, 1) != -1;
#else
  const int flags = fcntl(descriptor, F_GETFL);
  return flags != -1 && fcntl(descriptor, F_SETFL, flags | O_DIRECT) != -1;
#endif
}

}  // namespace quorvel::platform
