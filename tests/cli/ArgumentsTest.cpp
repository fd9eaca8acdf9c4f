// SPDX-License-Identifier: GPL-3.0-or-later
// The command line read, the disks it names found, its progress line drawn.
#include "cli/Arguments.h"
#include "core/words/AccountWords.h"
#include "cli/Output.h"
#include "cli/Targets.h"
#include "core/words/JobWords.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "JobEndings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace quorvel;
using namespace quorvel::cli;

TEST(CommandLineArguments, ReadsWhatAUserTypesAndSaysWhatIsWrong) {
  const auto read = [](const QStringList& words) { return parseArguments(words); };
  Arguments write;
  write.command = Subcommand::write;
  write.image = "debian.iso";
  write.disks = QStringList{"/dev/sdb", "disk4"};
  write.yes = true;
  write.json = true;
  EXPECT_EQ(read({"write", "--yes", "debian.iso", "/dev/sdb", "--json", "disk4"}), (std::variant<Arguments, UsageError>(write)));
  Arguments check;
  check.command = Subcommand::check;
  check.image = "-odd.iso";
  check.sha256 = "abc";
  EXPECT_EQ(read({"check", "--sha256=abc", "--", "-odd.iso"}), (std::variant<Arguments, UsageError>(check)));
  EXPECT_EQ(std::get<Arguments>(read({})).command, Subcommand::help);
  EXPECT_EQ(std::get<Arguments>(read({"write", "--help"})).command, Subcommand::help);
  // Every option it reads is named in its help, the test-only ones as such.
  for (const char* option : {"--yes", "--big", "--no-sparse", "--json", "--quiet", "--full", "--sha256", "--sums", "--persistence",
                             "--disk-tool", "--authopen"})
    EXPECT_TRUE(helpText().contains(QLatin1String(option))) << option;
  EXPECT_FALSE(std::get<Arguments>(read({"write", "--no-sparse", "a.img", "disk3"})).sparse);
  EXPECT_EQ(std::get<Arguments>(read({"write", "--persistence", "4G", "a.iso", "disk3"})).persistence,
            PersistenceSize(qint64(4) << 30));
  EXPECT_EQ(std::get<Arguments>(read({"write", "--persistence=rest", "a.iso", "disk3"})).persistence,
            PersistenceSize(PersistenceRest{}));

  const QByteArray slashRefused = accountNameText(AccountNameProblem::character, "Ad/min").toUtf8();
  const struct {
    QStringList words;
    const char* error;
  } wrong[] = {
      {{"wirte", "a.iso", "disk3"}, "Unknown command wirte. See “quorvel-cli --help”."},
      {{"write", "--force", "a.iso", "disk3"}, "Unknown option --force. See “quorvel-cli --help”."},
      {{"write", "a.iso"}, "Name an image and at least one disk. See “quorvel-cli --help”."},
      {{"write", "a.iso", "disk3", "disk3"}, "A disk is named twice."},
      {{"check", "a.iso", "--sha256"}, "--sha256 needs a value."},
      {{"check", "a.iso", "--sha256", "x", "--sums", "y"}, "Give --sha256 or --sums, not both."},
      {{"write", "--sums", "y", "a.iso", "disk3"}, "--sha256 and --sums go with “check”."},
      {{"restore", "disk3", "disk4"}, "Name one disk. See “quorvel-cli --help”."},
      {{"list", "disk3"}, "Unexpected disk3. See “quorvel-cli --help”."},
      {{"write", "--persistence", "lots", "a.iso", "disk3"}, "lots isn't a size. Give one such as 4G or 512M, or “rest”."},
      {{"write", "a.iso", "disk3", "--persistence"}, "--persistence needs a value."},
      {{"test", "--persistence", "4G", "disk3"}, "--persistence goes with “write”."},
      {{"check", "--windows-no-requirements", "a.iso"}, "The --windows- options go with “write” and “answers”."},
      {{"answers", "--windows-local-account", "Ad/min", "a.iso"},
       slashRefused.constData()},
      {{"answers", "a.iso", "b.iso"}, "Name one image. See “quorvel-cli --help”."},
  };
  // The four Windows options give the answers the window's step gives for the same choices.
  const struct {
    QStringList words;
    WindowsAnswers answers;
  } windows[] = {
      {{"--windows-no-requirements"}, {.noRequirements = true}},
      {{"--windows-local-account", "Setup"}, {.localAccount = "Setup"}},
      {{"--windows-local-account=Ana María"}, {.localAccount = QString::fromUtf8("Ana María")}},
      {{"--windows-no-privacy-questions"}, {.noPrivacyQuestions = true}},
      {{"--windows-this-region"}, {.locale = answerLocaleOf(QLocale::system())}},
      {{"--windows-no-requirements", "--windows-local-account", "Setup", "--windows-no-privacy-questions", "--windows-this-region"},
       {.noRequirements = true, .localAccount = "Setup", .noPrivacyQuestions = true, .locale = answerLocaleOf(QLocale::system())}},
  };
  for (const auto& testCase : windows) {
    SCOPED_TRACE(testCase.words.join(' ').toStdString());
    for (const QStringList& command : {QStringList{"answers", "win.iso"}, QStringList{"write", "win.iso", "disk3"}}) {
      const auto result = read(command + testCase.words);
      ASSERT_TRUE(std::holds_alternative<Arguments>(result));
      EXPECT_EQ(std::get<Arguments>(result).windows, testCase.answers);
    }
  }
  for (const char* option : {"--windows-no-requirements", "--windows-local-account", "--windows-no-privacy-questions",
                             "--windows-this-region", "answers IMAGE"})
    EXPECT_TRUE(helpText().contains(QLatin1String(option))) << option;

  for (const auto& testCase : wrong) {
    const auto result = read(testCase.words);
    ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << testCase.words.join(' ').toStdString();
    EXPECT_EQ(std::get<UsageError>(result).text, QString::fromUtf8(testCase.error));
  }
}

TEST(CommandLineTargets, OnlyListedDisksByNameDeviceOrLink) {
  QTemporaryDir directory;
  // Devices and a by-id link to one, as files: found through the link.
  for (const char* device : {"sdb", "sdc"}) {
    QFile file(directory.filePath(device));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QFile::link(directory.filePath("sdb"), directory.filePath("usb-Cruzer-0:0")));
  // One size on each side of the 300 GB limit for a big disk: disk4 is an ordinary stick, disk5 is
  // refused unless big disks are allowed.
  const QList<UsbDisk> listed{{.id = "disk4", .name = "Cruzer", .size = 16'000'000'000},
                              {.id = "disk5", .name = "Backup", .size = 2'000'000'000'000}};
  // Stands in for the system's lookup from a disk's id to its device path, so that a typed path
  // can be matched to a listed disk.
  const auto deviceOf = [&](const QString& id) { return directory.filePath(id == "disk4" ? "sdb" : "sdc"); };
  const auto found = [&](const QStringList& names, bool big = false) { return resolveTargets(names, listed, deviceOf, big); };
  using Refusal = TargetRefusal;
  EXPECT_EQ(std::get<std::vector<UsbDisk>>(found({"disk4"})), std::vector<UsbDisk>{listed[0]});
  EXPECT_EQ(std::get<std::vector<UsbDisk>>(found({directory.filePath("usb-Cruzer-0:0")})), std::vector<UsbDisk>{listed[0]});
  // A refusal carries the name as it was typed, so the message can repeat the user's own word.
  EXPECT_EQ(std::get<Refusal>(found({"/dev/sda"})), (Refusal{Refusal::Kind::notListed, "/dev/sda"}));
  EXPECT_EQ(std::get<Refusal>(found({"sdb"})), (Refusal{Refusal::Kind::notListed, "sdb"}));  // a bare name is no device
  // The path is matched to disk5 first and only then refused for its size, so the answer is “big”,
  // not “notListed”.
  EXPECT_EQ(std::get<Refusal>(found({directory.filePath("sdc")})), (Refusal{Refusal::Kind::big, directory.filePath("sdc")}));
  EXPECT_EQ(std::get<std::vector<UsbDisk>>(found({"disk5"}, true)).size(), 1u);
  // One disk by two names is named twice.
  EXPECT_EQ(std::get<Refusal>(found({"disk4", directory.filePath("sdb")})).kind, Refusal::Kind::twice);
  EXPECT_EQ(refusalText({Refusal::Kind::big, "/dev/sdc"}),
            "/dev/sdc is a big drive, not a normal USB stick. Add --big if it is the right one.");
}

namespace {

// What `speak` made an output of `mode` write, both streams in one.
QByteArray spoken(Output::Mode mode, const std::function<void(Output&)>& speak) {
  std::FILE* file = std::tmpfile();
  if (!file) return {};
  {
    Output output(mode, file, file);
    speak(output);
  }
  std::rewind(file);
  QByteArray written(4096, '\0');
  written.truncate(static_cast<qsizetype>(std::fread(written.data(), 1, static_cast<size_t>(written.size()), file)));
  std::fclose(file);
  return written;
}

}  // namespace

// Several sticks' rows stand in the command's order, whichever job speaks first.
TEST(CommandLineOutput, RowsInTheCommandsOrder) {
  const QByteArray written = spoken(Output::Mode::terminal, [](Output& output) {
    output.holdRows({"disk5", "disk4"});
    output.jobEvent("disk4", JobKind::writeImage, JobEvent::progress(JobPhase::write, 0, 100), {});
  });
  EXPECT_TRUE(written.startsWith("disk5\ndisk4\n\x1b[1A\r\x1b[Kdisk4  [")) << written.toStdString();
}

// A script reads how each job ended from the JSON, not from its words.
TEST(CommandLineOutput, JsonEndsSayTheOutcome) {
  const QByteArray written = spoken(Output::Mode::json, [](Output& output) {
    output.jobEvent("disk4", JobKind::writeImage, JobEvent::finished(), JobWatch::Seen{.status = "Done!"});
    output.jobEvent("disk5", JobKind::test, JobEvent::finished(StickVerdict{}), JobWatch::Seen{.status = "Sound."});
    output.jobEvent("disk6", JobKind::test,
                    JobEvent::failed(JobFailure::of(JobFailure::Kind::stickTest), StickVerdict{.kind = StickVerdict::Kind::fake}),
                    JobWatch::Seen{.status = "Fake."});
  });
  EXPECT_TRUE(written.contains("\"disk\":\"disk4\",\"event\":\"finished\",\"message\":\"Done!\",\"outcome\":\"done\"")) << written.toStdString();
  EXPECT_TRUE(written.contains("\"outcome\":\"passed\"")) << written.toStdString();
  EXPECT_TRUE(written.contains("\"kind\":\"stickTest\",\"message\":\"Fake.\",\"verdict\":\"fake\"")) << written.toStdString();
}

TEST(CommandLineOutput, OneLineOfProgressCutToTheTerminal) {
  const JobEvent writing = JobEvent::progress(JobPhase::write, 420'000'000, 1'000'000'000);
  const QString line = progressLine("disk4", JobKind::writeImage, writing, 10, 125.0, 200);
  EXPECT_TRUE(line.startsWith("disk4  [####")) << line.toStdString();
  EXPECT_TRUE(line.contains("42%")) << line.toStdString();
  EXPECT_TRUE(line.endsWith(", " + timeLeftText(125.0))) << line.toStdString();
  // Narrower: the progress text is cut, the time left kept, the line one short of the width.
  for (const int columns : {80, 60}) {
    const QString narrow = progressLine("disk4", JobKind::writeImage, writing, 10, 125.0, columns);
    EXPECT_LE(narrow.size(), columns - 1) << narrow.toStdString();
    EXPECT_TRUE(narrow.endsWith(QChar(0x2026) + (", " + timeLeftText(125.0)))) << narrow.toStdString();
    EXPECT_TRUE(narrow.startsWith("disk4  [####")) << narrow.toStdString();
  }
  // With no room for both, the line is cut as it comes.
  const QString tiny = progressLine("disk4", JobKind::writeImage, writing, 10, 125.0, 30);
  EXPECT_EQ(tiny.size(), 29);
  EXPECT_TRUE(tiny.endsWith(QChar(0x2026)));
}

// Each way a job ends, in the words the window says it in: the command fed
// by the same watch.
TEST(CommandLineOutput, EachEndInTheWordsOfEveryFrontEnd) {
  for (const fakes::JobEnding& ending : fakes::jobEndings()) {
    SCOPED_TRACE(ending.what);
    JobWatch watch(ending.kind, ending.publisher);
    const QByteArray written = spoken(Output::Mode::lines, [&](Output& output) {
      output.jobEvent("disk4", ending.kind, ending.end, watch.see(ending.end));
    });
    EXPECT_EQ(QString::fromUtf8(written).toStdString(), ("disk4: " + ending.words + "\n").toStdString());
  }
}
