// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/ImageInfo.h"
#include "core/system/ToolRunner.h"

#include "FakeImageTool.h"
#include "HandMadeIso.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace quorvel;
using quorvel::fakes::FakeImageTool;

namespace {

// Built by tests/images/make-images.sh before the tests run.
QString testImage(const QString& name) { return QStringLiteral(QUORVEL_TEST_IMAGES "/") + name; }

// The full argument list an attach is compared with, order included. The mount point sits at index
// 6, right after "-mountpoint" at index 5, and three tests fetch it with value(6); an argument
// added before it shifts that index in all of them.
QStringList attachArguments(const QString& mountPoint, const QString& image) {
  return {"attach", "-readonly", "-nobrowse", "-noverify", "-noautoopen", "-mountpoint", mountPoint, image};
}

// One row of the table: an image's file name and what inspecting it must report.
struct Verdict {
  const char* image;
  ImageKind kind;
  SecureBoot secureBoot;
  // Absent is not the same as empty: nullopt expects no statement on what the image starts on, as
  // for windows.iso, while Starts{} expects a judgement that found nothing, as for no-loaders.iso.
  // The two compare unequal.
  std::optional<Starts> starts;
};

// Members that aren't named keep their defaults, so a row spells out just the firmware the image
// starts on.
constexpr Starts bios{.bios = true};
constexpr Starts uefi64{.uefi64 = true};

// Three tests walk this table, so a new row is inspected directly, packed with xz (unless its kind
// is windows) and alongside all the others in threads. Its image must lie in the folder of test
// images, and inspecting it must attach exactly once.
const Verdict realImages[] = {
    {"hybrid-shim.iso", ImageKind::hybrid, SecureBoot::signed_, Starts{.bios = true, .uefi64 = true}},
    {"plain-grub.iso", ImageKind::plain, SecureBoot::unsigned_, uefi64},
    {"lowercase-grub.iso", ImageKind::plain, SecureBoot::unsigned_, uefi64},
    {"both-loaders.iso", ImageKind::plain, SecureBoot::unsigned_, Starts{.uefi64 = true, .arm64 = true}},
    {"arm-only.iso", ImageKind::plain, SecureBoot::armOnly, Starts{.arm64 = true}},
    {"isolinux-only.iso", ImageKind::plain, SecureBoot::noUEFI, bios},
    {"syslinux-only.iso", ImageKind::plain, SecureBoot::noUEFI, bios},
    // Whatever the BIOS loader: GRUB's El Torito image alone starts no UEFI PC.
    {"bios-grub.iso", ImageKind::plain, SecureBoot::noUEFI, bios},
    {"ia32-only.iso", ImageKind::plain, SecureBoot::uefi32Only, Starts{.uefi32 = true}},
    {"utf16-names.iso", ImageKind::plain, SecureBoot::unsigned_, uefi64},
    {"ca2023.iso", ImageKind::plain, SecureBoot::unsigned_, uefi64},
    // A signed shim is as good as the next stage it loads.
    {"shim-unsigned-grub.iso", ImageKind::plain, SecureBoot::nextStageUnsigned, uefi64},
    {"shim-alone.iso", ImageKind::plain, SecureBoot::nextStageUnsigned, uefi64},
    {"no-loaders.iso", ImageKind::plain, SecureBoot::unknown, Starts{}},
    {"eltorito-grub.iso", ImageKind::plain, SecureBoot::unsigned_, uefi64},
    {"eltorito-shim.iso", ImageKind::plain, SecureBoot::signed_, uefi64},
    // Its loader is the Debian-signed GRUB: a Windows installer is signed unread.
    {"windows.iso", ImageKind::windows, SecureBoot::signed_, std::nullopt},
    {"windows-no-udf.iso", ImageKind::windows, SecureBoot::signed_, std::nullopt},
};

// The verdict without the partition layout, which DiskLayout's tests judge.
std::optional<ImageInfo> verdictOf(const QUrl& url) {
  // An absent result passes through untouched, so a failed inspection still shows as a mismatch in
  // the caller's comparison.
  std::optional<ImageInfo> info = ImageInfo::inspect(url);
  // Reset to its default because the callers compare whole ImageInfo values and their expected
  // ones never set a layout.
  if (info) info->layout = {};
  return info;
}

}  // namespace

// Each row is checked twice over: for the verdict, and for the trace the inspection leaves in the
// fake tool's call log and temporary folder.
TEST(ImageInfo, JudgesRealImages) {
  FakeImageTool tool;
  for (const Verdict& verdict : realImages) {
    // One fake serves the whole table. Without this the second image would find four calls in the
    // log, and the count of two below would fail.
    tool.clearCalls();
    const QString path = testImage(verdict.image);
    const QUrl url = QUrl::fromLocalFile(path);
    // The whole struct is compared, so members not named here, such as the compression and the
    // problem, must have kept their defaults too.
    EXPECT_EQ(verdictOf(url), (ImageInfo{.url = url, .size = QFileInfo(path).size(), .kind = verdict.kind,
                                         .secureBoot = verdict.secureBoot, .starts = verdict.starts}))
        << verdict.image;

    // One attach at a fresh quorvel-iso-UUID folder, one detach, nothing left.
    const QList<QStringList> calls = tool.calls();
    // Asserted, not just expected, because calls[0] and calls[1] are indexed below.
    ASSERT_EQ(calls.size(), 2) << verdict.image;
    // The folder's name differs on each run, so it is taken from the call itself and then checked
    // for its form and place. On a shorter call value(6) gives an empty string, and the next
    // comparison fails without reading past the end.
    const QString mountPoint = calls[0].value(6);
    EXPECT_EQ(calls[0], attachArguments(mountPoint, path));
    // The detach has to name the very folder of the attach.
    EXPECT_EQ(calls[1], (QStringList{"detach", "-force", mountPoint}));
    EXPECT_EQ(QFileInfo(mountPoint).path(), tool.temporaryDirectory());
    // The anchors stretch the match over the whole name: the prefix, then upper-case hex digits in
    // groups of 8, 4, 4, 4 and 12, with no braces around them.
    EXPECT_TRUE(QFileInfo(mountPoint).fileName().contains(
        QRegularExpression("^quorvel-iso-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")));
    // The folder made for the mount must be gone as well, not only detached.
    EXPECT_TRUE(tool.temporaryEntries().isEmpty()) << verdict.image;
  }
}

// Compressed, an ISO keeps its verdict: its loaders are read from its first
// megabytes decompressed.
TEST(ImageInfo, ACompressedIsoKeepsItsVerdict) {
  QTemporaryDir directory;
  for (const Verdict& verdict : realImages) {
    // The windows verdict hangs on a successful attach, as the test with the refused attach shows,
    // and no fake tool is set up here.
    if (verdict.kind == ImageKind::windows) continue;
    const QString packed = directory.filePath(QString(verdict.image) + ".xz");
    // With -c the packed bytes go to standard output, so the shared test image stays as it is.
    // Level 0 keeps the packing quick, and the single quotes hold paths with spaces together.
    ASSERT_EQ(runTool("/bin/sh", {"-c", "xz -0 -c '" + testImage(verdict.image) + "' > '" + packed + "'"}).code, 0);
    const auto info = ImageInfo::inspect(QUrl::fromLocalFile(packed));
    ASSERT_TRUE(info) << verdict.image;
    // Shows that the verdicts below were reached through the xz layer. Members are compared one by
    // one here because the URL, the size and the compression differ from those of the unpacked
    // image.
    EXPECT_EQ(info->compression, Compression::xz);
    EXPECT_EQ(info->kind, verdict.kind) << verdict.image;
    EXPECT_EQ(info->secureBoot, verdict.secureBoot) << verdict.image;
    EXPECT_EQ(info->starts, verdict.starts) << verdict.image;
  }
}

// The table expects windows and signed_ for this same file. With the attach refused it must come
// out as hybrid and unsigned_, so the outcome of the attach alone decides between the two answers.
TEST(ImageInfo, AnImageTheToolCannotAttachIsNeverWindows) {
  FakeImageTool tool;
  tool.refuseAttach();
  const QString path = testImage("windows.iso");  // install.wim lies in its ISO 9660 tree too
  const auto info = ImageInfo::inspect(QUrl::fromLocalFile(path));
  // A refused attach is no failed inspection: there is still a result.
  ASSERT_TRUE(info);
  EXPECT_EQ(info->kind, ImageKind::hybrid);  // its first sector ends in 0x55 0xAA
  EXPECT_EQ(info->secureBoot, SecureBoot::unsigned_);
  const QList<QStringList> calls = tool.calls();
  ASSERT_EQ(calls.size(), 1);  // no detach after a failed attach
  EXPECT_EQ(calls[0], attachArguments(calls[0].value(6), path));
  // Cleaning up may not depend on the detach, which doesn't run here.
  EXPECT_TRUE(tool.temporaryEntries().isEmpty());
}

// Separates inputs that give no result at all (an empty file, a missing one, a folder, a URL that
// isn't local) from files with content, which do get a verdict, even if it is just plain and
// unknown.
TEST(ImageInfo, FilesThatAreNotImages) {
  FakeImageTool tool;
  QTemporaryDir directory;
  // Writes the file at once and returns its URL, so the table of cases further down has its files
  // on disk as soon as it is initialised.
  const auto file = [&](const QString& name, const QByteArray& bytes) {
    const QString path = directory.filePath(name);
    fakes::HandMadeIso::writeImage(path, bytes);
    return QUrl::fromLocalFile(path);
  };
  // A boot record's signature is the last two bytes of the first 512-byte sector, at offsets 510
  // and 511. The 600 bytes reach past that sector, and the filler means nothing else.
  QByteArray bootRecord(600, 'x');
  bootRecord[510] = char(0x55);
  bootRecord[511] = char(0xAA);
  // Keeps the 0x55 at offset 510 but loses the 0xAA at 511, so the signature is incomplete and the
  // verdict falls from hybrid to plain.
  QByteArray shortBootRecord = bootRecord.left(511);

  EXPECT_EQ(ImageInfo::inspect(file("empty.iso", {})), std::nullopt);
  EXPECT_EQ(ImageInfo::inspect(QUrl::fromLocalFile(directory.filePath("missing.iso"))), std::nullopt);
  EXPECT_EQ(ImageInfo::inspect(QUrl::fromLocalFile(directory.path())), std::nullopt);
  EXPECT_EQ(ImageInfo::inspect(QUrl("https://example.invalid/image.iso")), std::nullopt);

  // The expected values are positional: URL, size, kind, Secure Boot. The URL stays empty until
  // the loop fills it in, and the sizes are the bytes written, such as 6 for "hello" and its
  // newline.
  const std::pair<QUrl, ImageInfo> cases[] = {
      {file("boot-record.bin", bootRecord), {{}, 600, ImageKind::hybrid, SecureBoot::unknown}},
      {file("short.bin", shortBootRecord), {{}, 511, ImageKind::plain, SecureBoot::unknown}},
      {file("text.txt", "hello\n"), {{}, 6, ImageKind::plain, SecureBoot::unknown}},
  };
  for (const auto& [url, expected] : cases) {
    // A copy, because the table is const.
    ImageInfo withUrl = expected;
    withUrl.url = url;
    EXPECT_EQ(verdictOf(url), withUrl) << url.toString().toStdString();
  }
  EXPECT_TRUE(tool.temporaryEntries().isEmpty());
}

// One thread for each row, all sharing a single fake tool, so their attaches and detaches may
// interleave. Only the verdicts and the set of mount points are checked, not the order of calls.
TEST(ImageInfo, ConcurrentInspectionsDoNotCollide) {
  FakeImageTool tool;
  // Sized before any thread starts: each thread writes its own element and the vector never
  // reallocates, so no lock is needed.
  std::vector<std::optional<ImageInfo>> results(std::size(realImages));
  std::vector<std::thread> threads;
  for (std::size_t index = 0; index < std::size(realImages); ++index) {
    // The index is captured by value since the loop goes on changing it; the references hold
    // because the threads are joined before anything they use goes away.
    threads.emplace_back([&, index] {
      results[index] = ImageInfo::inspect(QUrl::fromLocalFile(testImage(realImages[index].image)));
    });
  }
  // Results and call log are read only after every thread has ended.
  for (auto& thread : threads) thread.join();
  for (std::size_t index = 0; index < std::size(realImages); ++index) {
    ASSERT_TRUE(results[index]) << realImages[index].image;
    EXPECT_EQ(results[index]->kind, realImages[index].kind) << realImages[index].image;
    EXPECT_EQ(results[index]->secureBoot, realImages[index].secureBoot) << realImages[index].image;
  }
  // A set drops duplicates: if two of the 18 inspections had picked the same folder, it would hold
  // 17 entries and the count below would fail.
  QSet<QString> mountPoints;
  for (const QStringList& call : tool.calls()) {
    if (call.value(0) == "attach") mountPoints.insert(call.value(6));
  }
  EXPECT_EQ(mountPoints.size(), static_cast<qsizetype>(std::size(realImages)));
  EXPECT_TRUE(tool.temporaryEntries().isEmpty());
}

// The trailing underscore of signed_ and unsigned_ only keeps clear of C++ keywords and doesn't
// reach the text. Scripts see these words in the command line's JSON.
TEST(ImageInfo, KindsAndVerdictsReadAsTheirCaseNames) {
  EXPECT_EQ(toText(ImageKind::hybrid), "hybrid");
  EXPECT_EQ(toText(ImageKind::windows), "windows");
  EXPECT_EQ(toText(ImageKind::plain), "plain");
  EXPECT_EQ(toText(SecureBoot::signed_), "signed");
  EXPECT_EQ(toText(SecureBoot::unsigned_), "unsigned");
  EXPECT_EQ(toText(SecureBoot::armOnly), "armOnly");
  EXPECT_EQ(toText(SecureBoot::noUEFI), "noUEFI");
  EXPECT_EQ(toText(SecureBoot::uefi32Only), "uefi32Only");
  EXPECT_EQ(toText(SecureBoot::nextStageUnsigned), "nextStageUnsigned");
  EXPECT_EQ(toText(SecureBoot::unknown), "unknown");
  // An info nobody has filled in makes no claim about signing.
  EXPECT_EQ(ImageInfo{}.secureBoot, SecureBoot::unknown);
}

// Runs the staged program as a process of its own, with no fake tool, and compares what it prints.
TEST(CommandLineInspect, PrintsOneJsonLine) {
  const QString tool = QStringLiteral(QUORVEL_STAGE_BIN "/quorvel-cli");
  const QString image = testImage("hybrid-shim.iso");
  const ToolOutput found = runTool(tool, {"inspect", "--json", image});
  EXPECT_EQ(found.code, 0);
  const qint64 size = QFileInfo(image).size();
  // Compared in full, newline included, so the keys must stay in alphabetical order. The one arg()
  // call fills both %1 places: an uncompressed image's content is as large as its file.
  EXPECT_EQ(found.text(), QString(R"({"arm64":false,"bios":true,"compression":"none","contentSize":%1,"efiPartition":false,"kind":"hybrid",)"
                                  R"("legacyBoot":true,"raspberryPi":false,"secureBoot":"signed","size":%1,"table":"mbr",)"
                                  R"("uefi32":false,"uefi64":true})")
                                  .arg(size) + "\n");
  // A compressed disk image: what it holds.
  const ToolOutput packed = runTool(tool, {"inspect", "--json", testImage("disk-gpt.img.xz")});
  // 50331648 is 48 × 1024 × 1024, the size once unpacked. The match needs these four keys side by
  // side, in this order.
  EXPECT_TRUE(packed.text().contains(R"("compression":"xz","contentSize":50331648,"efiPartition":true,"kind":"disk")"))
      << packed.text().toStdString();

  // Staged in bin/, it finds the image tool in libexec/quorvel/ beside it.
  const ToolOutput windows = runTool(tool, {"inspect", "--json", testImage("windows.iso")});
  EXPECT_TRUE(windows.text().contains(R"("kind":"windows")")) << windows.text().toStdString();

  // Without --json: the window's words, never the names the JSON keeps for scripts.
  const struct {
    const char* image;
    // Only the start of the output. The first row gives the full wording, with 50331648 bytes
    // rounded to 50.3 MB in decimal units; the others stop after the file name, and the loop
    // examines what follows.
    const char* line;
  } lines[] = {
      {"disk-gpt.img.xz", "disk-gpt.img.xz: 50.3 MB · Compressed disk image (xz) · Starts on UEFI PCs · Ready to write"},
      {"windows.iso", "windows.iso: "},
      {"hybrid-shim.iso", "hybrid-shim.iso: "},
      {"ia32-only.iso", "ia32-only.iso: "},
  };
  EXPECT_TRUE(runTool(tool, {"inspect", testImage("hybrid-shim.iso")}).text().endsWith(" · Ready to write\nStarts: BIOS, UEFI (64-bit)\n"));
  for (const auto& each : lines) {
    const QString said = runTool(tool, {"inspect", testImage(each.image)}).text();
    EXPECT_TRUE(said.startsWith(QString::fromUtf8(each.line))) << said.toStdString();
    // Skips the file name, colon and space, since names such as windows.iso hold the very words
    // searched for. The search minds case, so "Windows" may appear and "windows" may not; "signed"
    // also catches "unsigned".
    const QString words = said.mid(said.indexOf(": ") + 2);
    for (const char* name : {"hybrid", "plain", "unknown", "signed", "windows", "Secure Boot: "})
      EXPECT_FALSE(words.contains(name)) << said.toStdString();
  }
  // Started as the project starts children (QProcess forks past thread checkers).
  const ToolOutput german = runTool("/usr/bin/env", {"LANGUAGE=de", tool, "inspect", testImage("disk-gpt.img")});
  EXPECT_TRUE(german.text().contains(QString::fromUtf8("Datenträgerabbild"))) << german.text().toStdString();

  // The failure is reported as JSON too, with exit code 1, so a script can parse either outcome.
  const ToolOutput missing = runTool(tool, {"inspect", "--json", "/nonexistent/image.iso"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_TRUE(missing.text().startsWith("{\"error\":\"unreadable\",\"event\":\"error\",\"message\":\"Can't read /nonexistent/image.iso.\"}\n"))
      << missing.text().toStdString();
}

// A disk image is judged by the loader in its EFI partition, as an ISO's is;
// without one, nothing is said on a guess. Compressed, the same.
TEST(ImageInfo, ADiskImageIsJudgedByItsEfiPartitionsLoader) {
  QTemporaryDir directory;
  // Signed loaders as Debian's packages install them; both must be present on the machine that
  // runs the test.
  const QString shim = "/usr/lib/shim/shimx64.efi.signed";
  const QString grub = "/usr/lib/grub/x86_64-efi-signed/grubx64.efi.signed";
  // 32 MiB, GPT, an EFI partition of 16 MiB at 1 MiB holding `files` (name=source).
  const auto disk = [&](const QString& name, const QStringList& files) {
    const QString path = directory.filePath(name);
    // Three tools must agree on one place: sector 2048 × 512 bytes is the 1 MiB that mtools writes
    // as @@1M, and 32768 sectors are the 16384 blocks of 1 KiB given to mkfs.fat. With set -e the
    // first command that fails ends the script.
    QString script = "set -e; truncate -s 32M '" + path + "'; printf 'label: gpt\\nstart=2048, size=32768, type=uefi\\n' | sfdisk -q '" +
                     path + "'; mkfs.fat -F 16 --offset 2048 '" + path + "' 16384 >/dev/null; mmd -i '" + path +
                     "@@1M' ::EFI ::EFI/BOOT;";
    // An entry splits at its first "=": the name in EFI/BOOT before it, the source path after it.
    for (const QString& file : files)
      script += " mcopy -i '" + path + "@@1M' '" + file.section('=', 1) + "' ::EFI/BOOT/" + file.section('=', 0, 0) + ";";
    const ToolOutput made = runTool("/bin/sh", {"-c", script});
    // Expected rather than asserted: ASSERT_EQ returns without a value, which a lambda returning a
    // QString can't do.
    EXPECT_EQ(made.code, 0) << made.text().toStdString();
    return path;
  };
  // Built on the spot, so it carries no signature, unlike the packaged GRUB.
  const QString unsignedGrub = directory.filePath("grubx64.efi");
  ASSERT_EQ(runTool("/usr/bin/grub-mkimage", {"-O", "x86_64-efi", "-p", "/EFI/BOOT", "-o", unsignedGrub, "part_gpt", "fat"}).code, 0);
  // ia32.img holds the 64-bit GRUB under the 32-bit loader's name, so the expected verdict follows
  // the file name. empty.img has the folders but no loader, and so expects no Starts at all.
  const struct {
    const char* name;
    QStringList files;
    SecureBoot verdict;
    std::optional<Starts> starts;
  } cases[] = {
      {"signed.img", {"BOOTX64.EFI=" + shim, "GRUBX64.EFI=" + grub}, SecureBoot::signed_, uefi64},
      {"unsigned-grub.img", {"BOOTX64.EFI=" + shim, "GRUBX64.EFI=" + unsignedGrub}, SecureBoot::nextStageUnsigned, uefi64},
      {"grub-only.img", {"BOOTX64.EFI=" + grub}, SecureBoot::unsigned_, uefi64},
      {"ia32.img", {"BOOTIA32.EFI=" + grub}, SecureBoot::uefi32Only, Starts{.uefi32 = true}},
      {"empty.img", {}, SecureBoot::unknown, std::nullopt},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const QString path = disk(testCase.name, testCase.files);
    // The plain disk goes first, then an xz copy made from it; both must give the same kind,
    // verdict and starts.
    for (const bool packed : {false, true}) {
      QString inspected = path;
      if (packed) {
        inspected = path + ".xz";
        ASSERT_EQ(runTool("/bin/sh", {"-c", "xz -0 -k -c '" + path + "' > '" + inspected + "'"}).code, 0);
      }
      const auto info = ImageInfo::inspect(QUrl::fromLocalFile(inspected));
      ASSERT_TRUE(info);
      EXPECT_EQ(info->kind, ImageKind::disk);
      EXPECT_EQ(info->secureBoot, testCase.verdict) << packed;
      EXPECT_EQ(info->starts, testCase.starts) << packed;
    }
  }
}
