// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/images/PeFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

// How Secure Boot firmware with Microsoft's UEFI certificates, and a shim
// after it, take a UEFI boot chain: by who signed each stage. Signatures'
// mathematics and the images' digests are not checked.
enum class ChainVerdict {
  signedChain,         // a Microsoft UEFI CA signed the first stage, and a shim's next stage is signed for it
  firstStageUnsigned,  // no Microsoft UEFI CA signed the first stage (no one did, or someone else)
  nextStageUnsigned,   // a shim whose next stage neither its vendor certificate nor Microsoft signed
  nextStageMissing,    // a shim whose next stage isn't beside it: it stops there too
  notLoader,           // the first stage is no PE image at all
};

struct BootChain {
  ChainVerdict verdict = ChainVerdict::notLoader;
  // The file the shim loads next, as it names it ("grubx64.efi"); empty when
  // the first stage is no shim.
  QString nextStage;

  friend bool operator==(const BootChain&, const BootChain&) = default;
};

// A file's bytes by its name in the first stage's folder (looked up without
// regard to case, as on FAT), or absent.
using FolderFile = std::function<std::optional<QByteArray>(const QString& name)>;

// Judges the chain that starts at `firstStage`, a loader at efi/boot/boot*.efi
// (where a shim prefers its fallback), reading the next stage through
// `beside` when the first is a shim. At most two files are asked for.
BootChain readBootChain(QByteArrayView firstStage, const FolderFile& beside);

// Whether `image` (read from `file`) is a shim: it has the section of the
// certificates it trusts, or names itself in its SBAT metadata.
bool isShim(QByteArrayView file, const PeFile& image);

// Whether `name` (DER) is one of the Microsoft certificate authorities that
// firmware trusts for boot loaders.
bool isMicrosoftUefiCa(QByteArrayView name);

// The subjects (DER names) of the certificates a shim trusts its next stages
// by, read from its .vendor_cert section: one DER certificate, or an EFI
// signature list of them.
std::vector<QByteArray> shimVendorSubjects(QByteArrayView vendorCertSection);

// What a shim loads next from its own folder, as it names the files in its
// strings (UTF-16), or by its architecture where it doesn't.
struct ShimStages {
  QString loader;    // "grubx64.efi": its default second stage
  QString fallback;  // "fbx64.efi": loaded instead when present beside a shim at efi/boot/boot*.efi

  friend bool operator==(const ShimStages&, const ShimStages&) = default;
};
ShimStages shimStages(QByteArrayView shim, const PeFile& image);

}  // namespace quorvel
