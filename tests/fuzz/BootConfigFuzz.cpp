// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target over what a live image's boot configurations and the
// user's Windows answers steer: GRUB's and isolinux's lines (continued with
// backslashes or not) told to keep files, and the answer file made of a
// name, a password and a locale. Beyond not crashing: patching twice changes
// nothing, an accepted account name holds no refused character, and the
// answer file is always well-formed XML.
#include "core/images/LiveSystem.h"
#include "core/jobs/AnswerFile.h"
#include "core/jobs/LivePersistence.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel;
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  (void)liveFamilyOf(bytes);
  for (const auto family : {LiveSystem::Family::casper, LiveSystem::Family::liveBoot}) {
    const QByteArray once = withPersistence(bytes, family);
    if (withPersistence(once, family) != once) std::abort();
    (void)patchedConfig(bytes, family, fatVolumeName(QString::fromUtf8(bytes.first(std::min<qsizetype>(bytes.size(), 32)))));
  }

  // The answers: three texts split at NULs.
  const QList<QByteArray> parts = QByteArray(bytes.data(), bytes.size()).split('\0');
  WindowsAnswers answers;
  answers.noRequirements = true;
  answers.noPrivacyQuestions = true;
  answers.localAccount = QString::fromUtf8(parts.value(0));
  answers.password = QString::fromUtf8(parts.value(1));
  if (parts.size() > 2) answers.locale = QString::fromUtf8(parts.value(2));
  // A name the rules accept holds none of the characters Windows refuses.
  const QString name = *answers.localAccount;
  if (!accountNameProblem(name) &&
      std::any_of(name.begin(), name.end(),
                  [](QChar c) { return QStringLiteral("/\\[]:;|=,+*?<>\"").contains(c); }))
    std::abort();
  const WindowsSetup setup{2, WindowsSetup::Arch::amd64, 22631};
  QXmlStreamReader reader(answerFile(answers, setup));
  while (!reader.atEnd()) reader.readNext();
  if (reader.hasError()) std::abort();
  return 0;
}
