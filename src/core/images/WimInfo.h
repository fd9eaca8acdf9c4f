// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvel {

// What a Windows installer's boot.wim says of the Windows it installs: the
// Setup image (its boot index) and that image's processor and build.
struct WindowsSetup {
  enum class Arch { x86, amd64, arm64, other };
  int setupImage = 0;  // the boot image's index: where Setup runs from
  Arch arch = Arch::other;
  int build = 0;  // 22000 and above: Windows 11

  bool isWindows11() const { return build >= 22000; }

  friend bool operator==(const WindowsSetup&, const WindowsSetup&) = default;
};

// "amd64", "arm64", "x86" as the answer file names them; empty for others.
QString toText(WindowsSetup::Arch arch);

// The WIM's XML data as the splitter's `info --xml` prints it (UTF-16 with a
// byte order mark), and its boot index: absent where no image has that index.
std::optional<WindowsSetup> parseWimXml(const QByteArray& xml, int bootIndex);

// The splitter's `info` text's "Boot Index:" line; absent without one.
std::optional<int> parseBootIndex(const QString& info);

// Asks the splitter about the WIM at `path`. Blocks (two short runs).
std::optional<WindowsSetup> readWindowsSetup(const QString& wimlib, const QString& path);

}  // namespace quorvel
