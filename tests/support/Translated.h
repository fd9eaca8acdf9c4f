// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/words/Localization.h"
#include "platform/Locations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace quorvel::fakes {

// The shipped tables of `language` in force while it lives, as the window has them.
class Translated {
public:
  explicit Translated(QLocale::Language language) {
    auto locations = platform::productionLocations();
    locations.translations = QUORVEL_STAGE_SHARE;
    platform::installLocations(locations);
    installTranslation(QLocale(language));
  }
  ~Translated() {
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(translator);
      delete translator;
    }
    platform::installLocations(platform::productionLocations());
  }
  Translated(const Translated&) = delete;
  Translated& operator=(const Translated&) = delete;
};

}  // namespace quorvel::fakes
