// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/words/SetupWords.h"

#include "core/words/Localization.h"

namespace quorvel {

// Gives the words for how an image's system takes its settings, and fixed names for the same
// enums. methodText tries the kind first: cloud-init and the first-start script return their
// sentence, while none falls through to a second switch that explains why from the unknown field.
// The toText pair gives untranslated names, so what it returns doesn't change with the language.
QString methodText(const SetupMethod& method) {
  switch (method.kind) {
    case SetupMethod::Kind::cloudInit:
      return method.seed == SetupMethod::Seed::onBootVolume
                 ? fill(L("Its system takes settings through cloud-init %@, from its boot volume."), {method.target.version})
                 : fill(L("Its system takes settings through cloud-init %@, from a small volume of their own after it."),
                        {method.target.version});
    case SetupMethod::Kind::firstRunScript:
      return L("Its system takes settings through Raspberry Pi OS's first-start script.");
    case SetupMethod::Kind::none: break;
  }
  // Reached only without a usable method. A kind of none with no reason set reads as noRoot, so
  // the user still gets a sentence.
  switch (method.unknown.value_or(SetupMethod::Unknown::noRoot)) {
    case SetupMethod::Unknown::noRoot: return L("Quorvel can't set up this system: its own files weren't found in the image.");
    case SetupMethod::Unknown::noCloudInit:
      return L("Quorvel can't set up this system: it has no cloud-init, and no other way Quorvel knows.");
    case SetupMethod::Unknown::noNoCloud:
      return L("Quorvel can't set up this system: its cloud-init takes settings only from a cloud.");
  }
  // Only a value outside the enumerators gets here, and gives an empty text.
  return {};
}

QString toText(SetupMethod::Kind kind) {
  switch (kind) {
    case SetupMethod::Kind::cloudInit: return QStringLiteral("cloudInit");
    case SetupMethod::Kind::firstRunScript: return QStringLiteral("firstRunScript");
    case SetupMethod::Kind::none: return QStringLiteral("none");
  }
  return {};
}

QString toText(SetupMethod::Unknown unknown) {
  switch (unknown) {
    case SetupMethod::Unknown::noRoot: return QStringLiteral("noRoot");
    case SetupMethod::Unknown::noCloudInit: return QStringLiteral("noCloudInit");
    case SetupMethod::Unknown::noNoCloud: return QStringLiteral("noNoCloud");
  }
  return {};
}

}  // namespace quorvel
