// SPDX-License-Identifier: GPL-3.0-or-later
// A write decided once: what is refused before anything is asked, how the
// publisher's verdict stands toward the write, what the write is held to.
#include "core/jobs/WritePlan.h"
#include "core/words/EraseWords.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Tests planWrite, which turns an image, the chosen sticks, the choices and the publisher's
// evidence into either a WritePlan or a WriteRefusal. The first test passes no evidence, so its
// refusals come from sizes and choices alone. The second keeps the sizes ample and varies the
// evidence, running each case through three kinds of write, both with someone to ask and
// unattended. Both walk a table of cases, and the fixtures here are constants shared between them.
constexpr qint64 GB = 1'000'000'000;

const UsbDisk small{.id = "disk4", .name = "Small", .size = 2 * GB, .bus = "USB"};
const UsbDisk big{.id = "disk5", .name = "Big", .size = 32 * GB, .bus = "USB"};

// The entry names debian.iso whatever image is planned. The Windows and live cases use it too, so
// their verdicts rest on the digests and signature given, not on a matching file name.
PublishedChecksum listing(const QByteArray& digest, SignatureVerdict signature = {}) {
  return {.path = "/isos/SHA256SUMS", .entry = {DigestAlgorithm::sha256, digest, "debian.iso"}, .signature = signature};
}

}  // namespace

TEST(WritePlan, RefusesBeforeAnythingIsAsked) {
  const ImageInfo iso{.url = QUrl::fromLocalFile("/isos/debian.iso"), .size = 3 * GB, .kind = ImageKind::hybrid};
  // A copy of the same 3 GB image, so the live system is the only difference between the two when
  // files are to be kept.
  ImageInfo live = iso;
  live.live = LiveSystem{.family = LiveSystem::Family::liveBoot};
  ImageInfo windows10{.url = QUrl::fromLocalFile("/isos/win10.iso"), .size = 5 * GB, .kind = ImageKind::windows};
  // Build 19045 is Windows 10, so noRequirements is refused below while noPrivacyQuestions passes.
  windows10.windows = WindowsSetup{.setupImage = 2, .arch = WindowsSetup::Arch::amd64, .build = 19045};
  using Kind = WriteRefusal::Kind;
  const struct {
    const char* what;
    ImageInfo image;
    QList<UsbDisk> disks;
    WriteChoices choices;
    // Empty means a plan is expected. Otherwise the refusal also carries the disk at fault: with
    // big (32 GB) listed before small (2 GB), a 3 GB image must name small. The 3.5 GB disk6 would
    // hold the image itself, but the 500 MB left over is too little for kept files.
    std::optional<WriteRefusal> refusal;
  } cases[] = {
      {"fits", iso, {big}, {}, std::nullopt},
      {"the second of two sticks is too small", iso, {big, small}, {}, WriteRefusal{.kind = Kind::tooSmall, .disk = small}},
      {"files kept of an image that starts no live system", iso, {big}, {.kept = PersistenceRest{}}, WriteRefusal{.kind = Kind::notLive}},
      {"no room beside a live system's files", live, {UsbDisk{.id = "disk6", .size = 3'500'000'000}}, {.kept = PersistenceRest{}},
       WriteRefusal{.kind = Kind::noRoomToKeep, .disk = UsbDisk{.id = "disk6", .size = 3'500'000'000}}},
      {"a live stick that keeps files", live, {big}, {.kept = PersistenceRest{}}, std::nullopt},
      {"a Windows 11 option for Windows 10", windows10, {big}, {.answers = {.noRequirements = true}},
       WriteRefusal{.kind = Kind::answersNeedWindows11}},
      {"an option Windows 10 knows", windows10, {big}, {.answers = {.noPrivacyQuestions = true}}, std::nullopt},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.what);
    const auto planned = planWrite(testCase.image, testCase.disks, testCase.choices, {});
    if (testCase.refusal) {
      // The type is asserted first because std::get throws on the wrong alternative.
      ASSERT_TRUE(std::holds_alternative<WriteRefusal>(planned));
      EXPECT_EQ(std::get<WriteRefusal>(planned), *testCase.refusal);
    } else {
      // The streamed text is evaluated only when the assertion fails, and then the variant holds a
      // refusal, so std::get can't throw on a plan.
      ASSERT_TRUE(std::holds_alternative<WritePlan>(planned)) << refusalText(std::get<WriteRefusal>(planned), testCase.image).toStdString();
    }
  }
  // The writer follows the image and the choices.
  EXPECT_EQ(std::get<WritePlan>(planWrite(live, {big}, {.kept = PersistenceRest{}}, {})).writer, JobKind::writeLive);
  // The same live image without kept files goes to the plain image writer: the choice selects
  // writeLive, not the image alone.
  EXPECT_EQ(std::get<WritePlan>(planWrite(live, {big}, {}, {})).writer, JobKind::writeImage);
  EXPECT_EQ(std::get<WritePlan>(planWrite(windows10, {big}, {}, {})).writer, JobKind::writeWindows);
  EXPECT_EQ(refusalText(WriteRefusal{.kind = Kind::tooSmall, .disk = small}, iso), "The ISO needs 3 GB, but the USB stick has 2 GB.");
}

// The same policy for every kind of write: held to a digest that matches,
// warned of a disowned one where someone is asked, refused where nobody is.
TEST(WritePlan, ThePublishersVerdictStandsTheSameForEveryWrite) {
  // A SHA-256 digest in hex is 64 characters long, and both letters are valid hex digits.
  const QByteArray good(64, 'a');
  const QByteArray other(64, 'b');
  ImageInfo windows{.url = QUrl::fromLocalFile("/isos/win.iso"), .size = GB, .kind = ImageKind::windows};
  ImageInfo live{.url = QUrl::fromLocalFile("/isos/live.iso"), .size = GB, .kind = ImageKind::hybrid};
  live.live = LiveSystem{.family = LiveSystem::Family::casper};
  const ImageInfo raw{.url = QUrl::fromLocalFile("/isos/debian.iso"), .size = GB, .kind = ImageKind::hybrid};
  const SignatureVerdict signedBy{SignatureVerdict::Kind::good, "Debian CD signing key"};
  const SignatureVerdict bad{SignatureVerdict::Kind::bad, "Debian CD signing key"};
  const struct {
    const char* what;
    PublisherEvidence evidence;
    PublisherStance asked;
    PublisherStance unattended;
    // Compared with the attended plan only. The last field of ExpectedDigest is true once the
    // file's digest was seen to match, and false while it is still to be compared. A digest
    // already known to differ leaves this empty, since a write held to it could not end well.
    std::optional<ExpectedDigest> expected;
  } cases[] = {
      {"no list", {}, PublisherStance::none, PublisherStance::none, std::nullopt},
      {"a list not yet compared", {.published = listing(good)}, PublisherStance::none, PublisherStance::none,
       ExpectedDigest{DigestAlgorithm::sha256, good, ExpectedDigest::Of::file, false}},
      {"a match", {.published = listing(good, signedBy), .fileDigests = {{DigestAlgorithm::sha256, good}}}, PublisherStance::holds,
       PublisherStance::holds, ExpectedDigest{DigestAlgorithm::sha256, good, ExpectedDigest::Of::file, true}},
      {"a difference", {.published = listing(good), .fileDigests = {{DigestAlgorithm::sha256, other}}}, PublisherStance::warns,
       PublisherStance::refuses, std::nullopt},
      {"a bad signature over a match", {.published = listing(good, bad), .fileDigests = {{DigestAlgorithm::sha256, good}}},
       PublisherStance::warns, PublisherStance::refuses, ExpectedDigest{DigestAlgorithm::sha256, good, ExpectedDigest::Of::file, true}},
      // A download not yet read: the signature alone disowns the list.
      {"a bad signature, the file not yet read", {.published = listing(good, bad)}, PublisherStance::warns, PublisherStance::refuses,
       ExpectedDigest{DigestAlgorithm::sha256, good, ExpectedDigest::Of::file, false}},
  };
  for (const auto& testCase : cases) {
    // Kept files are what send the live image to its own writer; without them it would take the
    // same path as the raw one. The three tuples must have one common type to form this list.
    for (const auto& [name, image, choices] :
         {std::tuple{"raw", raw, WriteChoices{}}, std::tuple{"Windows", windows, WriteChoices{}},
          std::tuple{"live", live, WriteChoices{.kept = PersistenceRest{}}}}) {
      SCOPED_TRACE(std::string(testCase.what) + ", " + name);
      const auto asked = planWrite(image, {big}, choices, testCase.evidence);
      ASSERT_TRUE(std::holds_alternative<WritePlan>(asked));
      EXPECT_EQ(std::get<WritePlan>(asked).stance, testCase.asked);
      EXPECT_EQ(std::get<WritePlan>(asked).expected, testCase.expected);
      // Only this flag differs from the attended plan, so any change in outcome comes from it.
      WriteChoices unattended = choices;
      unattended.unattended = true;
      const auto alone = planWrite(image, {big}, unattended, testCase.evidence);
      // In the table, refuses stands for getting no plan at all: the result is a disowned refusal,
      // not a plan with that stance.
      if (testCase.unattended == PublisherStance::refuses) {
        ASSERT_TRUE(std::holds_alternative<WriteRefusal>(alone));
        EXPECT_EQ(std::get<WriteRefusal>(alone).kind, WriteRefusal::Kind::disowned);
      } else {
        ASSERT_TRUE(std::holds_alternative<WritePlan>(alone));
        EXPECT_EQ(std::get<WritePlan>(alone).stance, testCase.unattended);
      }
    }
  }
  // A write held to a list it hasn't yet been compared with names the list once it finishes.
  const auto pending = std::get<WritePlan>(planWrite(raw, {big}, {}, {.published = listing(good, signedBy)}));
  // Must stop the test here when empty, because the next lines dereference it.
  ASSERT_TRUE(pending.publisherIfWritten);
  EXPECT_EQ(pending.publisherIfWritten->match, PublisherVerdict::Match::matches);
  EXPECT_EQ(pending.publisherIfWritten->signature, signedBy);
  EXPECT_EQ(refusalText({.kind = WriteRefusal::Kind::disowned,
                         .publisher = PublisherVerdict{"SHA256SUMS", PublisherVerdict::Match::differs, {}}},
                        raw)
                .toStdString(),
            "⚠️ This ISO doesn't match its publisher's checksum: the download is damaged or was changed. Download it "
            "again. Nothing was erased.");
}
