// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Passing an open descriptor over a local socket as one SCM_RIGHTS message,
// the way authopen hands a raw device back. Header-only and free of Qt, so
// the privileged stand-in tool shares it without linking anything.
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/uio.h>

namespace quorvel::platform {

struct RightsMessage {
  char byte = 0;
  iovec data{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr header{};

  RightsMessage() {
    header.msg_iov = &data;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
  }
  RightsMessage(const RightsMessage&) = delete;
  RightsMessage& operator=(const RightsMessage&) = delete;
};

// Sends `descriptor` with one data byte. True when the message went out.
inline bool sendDescriptor(int socket, int descriptor) {
  RightsMessage message;
  cmsghdr* control = CMSG_FIRSTHDR(&message.header);
  control->cmsg_level = SOL_SOCKET;
  control->cmsg_type = SCM_RIGHTS;
  control->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(control), &descriptor, sizeof descriptor);
#if defined(MSG_NOSIGNAL)
  const int flags = MSG_NOSIGNAL;  // a closed peer is an error here, not a signal
#else
  const int flags = 0;
#endif
  ssize_t sent;
  do {
    sent = ::sendmsg(socket, &message.header, flags);
  } while (sent < 0 && errno == EINTR);
  return sent == 1;
}

// Receives one message; the descriptor of its first rights message, or -1
// when none came (an error, an empty message, or other control data).
inline int receiveDescriptor(int socket) {
  RightsMessage message;
#if defined(MSG_CMSG_CLOEXEC)
  const int flags = MSG_CMSG_CLOEXEC;
#else
  const int flags = 0;
#endif
  ssize_t received;
  do {
    received = ::recvmsg(socket, &message.header, flags);
  } while (received < 0 && errno == EINTR);
  if (received < 0 || message.header.msg_controllen < CMSG_LEN(sizeof(int))) return -1;
  const cmsghdr* control = CMSG_FIRSTHDR(&message.header);
  if (!control || control->cmsg_level != SOL_SOCKET || control->cmsg_type != SCM_RIGHTS ||
      control->cmsg_len < CMSG_LEN(sizeof(int)))
    return -1;
  int descriptor = -1;
  std::memcpy(&descriptor, CMSG_DATA(control), sizeof descriptor);
  return descriptor;
}

}  // namespace quorvel::platform
