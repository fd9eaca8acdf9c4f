// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the writers' tests share: consent as the user gives it, and a disk
// tool that answers for one external stick.
#include "FakeDiskTool.h"

#include "core/disks/UsbDisk.h"
#include "platform/Authorization.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace quorvel::fakes {

inline QStringList info(const QString& identifier) { return {"info", "-plist", identifier}; }

// Consent as the user gives it, counted.
struct Consent {
  std::atomic<int> asked = 0;
  QStringList lastRights;  // asked at once
  QString lastPrompt;
  // `formByte` fills the external form (Linux's own form is all zeros).
  explicit Consent(platform::AuthorizationResult::Kind answer, const QString& message = {}, unsigned char formByte = 0xA5) {
    platform::installConsentProvider([this, answer, message, formByte](const QStringList& rights,
                                                                       const QString& prompt) {
      ++asked;
      lastRights = rights;
      lastPrompt = prompt;
      if (answer == platform::AuthorizationResult::Kind::cancelled) return platform::AuthorizationResult::cancelled();
      if (answer == platform::AuthorizationResult::Kind::failed) return platform::AuthorizationResult::failed(message);
      platform::Authorization::ExternalForm form;
      form.fill(formByte);
      return platform::AuthorizationResult::authorized(std::make_shared<platform::Authorization>(nullptr, form));
    });
  }
  ~Consent() { platform::installConsentProvider({}); }
};

// A writer test: the disk tool answers for one external stick `diskN`.
class WriterFixture : public ::testing::Test {
protected:
  UsbDisk stick(const QString& identifier, qint64 size) {
    tool.answer(info(identifier), xmlPlist(externalDiskInfo(size)));
    tool.answer({"unmountDisk", identifier}, "Unmount of all volumes on " + identifier.toUtf8() + " was successful\n");
    tool.answer({"eject", identifier}, "Disk " + identifier.toUtf8() + " ejected\n");
    tool.answer({"mountDisk", identifier}, "Volume(s) mounted successfully\n");
    return UsbDisk{.id = identifier, .name = "Stick", .size = size, .bus = "USB"};
  }

  bool ran(const QStringList& arguments) const { return tool.calls().contains(arguments); }

  FakeDiskTool tool;
  QTemporaryDir directory;
};


}  // namespace quorvel::fakes
