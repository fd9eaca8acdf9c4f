// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/images/WimInfo.h"
#include "core/jobs/AnswerFile.h"
#include "core/jobs/FileCopyJob.h"

#include <QString>

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QTemporaryDir;

namespace quorvel {

namespace platform {
class ChildProcess;
}

// What a Windows installer stick is to be made from, decided before it starts.
struct WindowsWrite {
  QString image;
  WindowsAnswers answers;  // what Setup is to answer by itself: the answer file added
  std::optional<ExpectedDigest> expected;  // the publisher's digest of the image file

  friend bool operator==(const WindowsWrite&, const WindowsWrite&) = default;
};

// Builds a Windows installer stick: erases it to one FAT32 partition on an
// MBR, copies the attached image's files onto it (an oversized install.wim
// split into .swm parts), checks the sizes and reads every file back,
// ejects the stick.
class WindowsWriter : public FileCopyJob {
public:
  explicit WindowsWriter(WindowsWrite write)
      : FileCopyJob(write.image, write.expected), answers_(std::move(write.answers)) {}

  JobKind kind() const override { return JobKind::writeWindows; }


  // Room beyond the files' sizes that the stick must have.
  static constexpr qint64 sizeMargin = 64'000'000;

  // Also ends a running splitter.
  void cancel() override;

  // The splitter inside the installed application, when it is an executable.
  static std::optional<QString> wimlib();

  // When sources/install.wim is split, and into parts of how many MiB: over
  // FAT32's limit, into parts of 3800 MiB (under 4 GB, as Setup expects).
  struct Splitting {
    qint64 over = fat32Limit;
    int partMiB = 3800;
    friend bool operator==(const Splitting&, const Splitting&) = default;
  };

protected:
  JobEvent run(const UsbDisk& disk, const Send& send) override;

private:
  friend struct WindowsWriterSteps;  // the tests' way to single steps

  // As the copy's steps: absent on success, else why it failed.
  std::optional<JobFailure> split(const QString& source, const QString& destination, qint64 size, const Tick& tick);
  // Copies the image's `bootWim` into `folder` as `copy`, with the answer
  // file `file` in its Setup image, and checks it whole and holding `file`.
  std::optional<JobFailure> answeredCopy(const QString& bootWim, const WindowsSetup& setup, const QByteArray& file,
                                         const QTemporaryDir& folder, QString& copy);
  // Has the splitter verify the parts that start with `firstPart`.
  std::optional<JobFailure> checkParts(const QString& firstPart, const QString& rel, qint64 size, const Tick& tick);

  // Runs the splitter with `arguments` until it ends, ticking `size` × the
  // last percentage of each chunk it prints; its exit status (absent when it
  // didn't start). `output` keeps the end of what it printed.
  std::optional<int> runWimlib(const QString& tool, const QStringList& arguments, qint64 size, const Tick& tick,
                               QString& output);

  // Whether `file` is the install.wim that is split.
  bool splits(const ImageFile& file) const;

  std::shared_ptr<platform::ChildProcess> running;  // guarded by `lock`
  const WindowsAnswers answers_;
  Splitting splitting_;                             // smaller only in tests, set before the start
};

// The last "(NN%)" in one chunk of the splitter's output, as a count of
// percent; absent when the chunk holds none. Digits too long to read count as 0.
std::optional<qint64> lastSplitPercentage(const QString& chunk);

// `size` × `percent` / 100 in whole numbers, multiplication first, never overflowing.
qint64 shareOf(qint64 size, qint64 percent);

}  // namespace quorvel
