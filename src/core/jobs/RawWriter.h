// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/system/FileDescriptor.h"
#include "core/images/ImageStream.h"
#include "core/jobs/StickJob.h"
#include "core/disks/UsbDisk.h"
#include "platform/Authorization.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace quorvel {

// Copies an image byte for byte onto a stick's raw device, reads it back and
// compares SHA-256 digests, then ejects the stick.
class RawWriter : public StickJob {
public:
  // `diskImage`: the image is a disk image, not an ISO, and the texts say so.
  explicit RawWriter(bool diskImage = false) : diskImage(diskImage) {}

  using Event = JobEvent;
  using AuthResult = platform::AuthorizationResult;

  // The result of opening a raw device through the privileged-open tool.
  struct OpenResult {
    enum class Kind { opened, failed };
    Kind kind = Kind::failed;
    int descriptor = -1;  // opened: the caller owns and closes it
    QString message;      // failed: the message for the user

    friend bool operator==(const OpenResult&, const OpenResult&) = default;
  };

  // The smallest transfer; a device with bigger logical blocks (4Kn) sets its own.
  static constexpr qint64 sectorSize = 512;
  // Writes of a block each that the write pass keeps in flight.
  static constexpr int writesInFlight = 4;

  // An administrator's consent to open `devicePath` read-write; the system's
  // dialog shows `prompt` where it can. A refusal by the consent tool is
  // logged with what it said, and its message says why where the reason is
  // known. Blocks while the dialog is up.
  static AuthResult authorize(const QString& devicePath, const QString& prompt);

  // Opens `devicePath` read-write through the privileged-open tool, which
  // takes the consent's external form and passes the descriptor back.
  // `meanwhile` runs once the tool has started and before it gets the form:
  // the tool's start then costs no time of its own.
  static OpenResult authOpen(const QString& devicePath, const platform::Authorization::ExternalForm& ext,
                             const std::function<void()>& meanwhile = {});

  // `disk` opened for uncached transfers: the consent (its prompt naming the
  // stick), the unmount, the privileged open. The descriptor, or the event
  // that ends the job (a refusal, a dismissed dialog, a stop meanwhile); a
  // device that won't open is mounted again.
  using OpenedStick = std::variant<std::unique_ptr<FileDescriptor>, JobEvent>;
  static OpenedStick openStick(const UsbDisk& disk, const std::function<bool()>& stopped);

  void expectDigest(const ExpectedDigest& expected) override { expected_ = expected; }
  std::optional<QByteArray> fileSha256() const override { return fileSha256_; }

protected:
  JobEvent run(const QUrl& image, const UsbDisk& disk, const Send& send) override;
  QString logPrefix() const override { return {}; }

private:
  // The text about the image, in an ISO's words or a disk image's.
  QString imageText(const QString& iso, const QString& image) const;
  QString imageFailureText(const ImageFailure& failure) const;
  // The image's bytes differ from the digest expected.
  QString mismatchText() const;

  bool diskImage = false;
  // Set before the job starts, read after its final event.
  std::optional<ExpectedDigest> expected_;
  std::optional<QByteArray> fileSha256_;
};

}  // namespace quorvel
