// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/jobs/WindowsWriter.h"
#include "core/words/JobWords.h"

#include <QFileInfo>

namespace quorvel {

// The tests' way to the writer's single steps.
struct WindowsWriterSteps {
  // Turns the optional failure of a step into optional text: no failure stays nullopt, so a test
  // reads an empty result as success and otherwise compares the wording from `failureText`.
  static std::optional<QString> words(const std::optional<JobFailure>& failure) {
    return failure ? std::optional(failureText(*failure)) : std::nullopt;
  }
  // Returns the `JobFailure` itself, so a test can look at its kind instead of its words; progress
  // goes to an empty tick and the digest is dropped on return.
  static std::optional<JobFailure> copyFailure(WindowsWriter& writer, const QString& source, const QString& destination) {
    QByteArray digest;
    return writer.copy(source, destination, [](qint64) {}, digest);
  }
  static std::optional<QString> copy(WindowsWriter& writer, const QString& source, const QString& destination,
                                     const WindowsWriter::Tick& tick) {
    QByteArray digest;
    return words(writer.copy(source, destination, tick, digest));
  }
  // Hands the caller's own `digest` to the writer instead of a local one, so a test can pass it on
  // to `checkFile` afterwards.
  static std::optional<QString> copyKeepingDigest(WindowsWriter& writer, const QString& source,
                                                  const QString& destination, const WindowsWriter::Tick& tick,
                                                  QByteArray& digest) {
    return words(writer.copy(source, destination, tick, digest));
  }
  static std::optional<QString> checkFile(WindowsWriter& writer, const QString& path, qint64 size,
                                          const QByteArray& digest, const WindowsWriter::Tick& tick) {
    // The name is the last component of `path`: "/a/b/c.wim" gives "c.wim".
    return words(writer.checkFile(path, QFileInfo(path).fileName(), size, digest, tick));
  }
  // The unworded counterpart of `split`, with progress ignored; `size` is the caller's figure and
  // isn't read from `source` here.
  static std::optional<JobFailure> splitFailure(WindowsWriter& writer, const QString& source, const QString& destination,
                                                qint64 size) {
    return writer.split(source, destination, size, [](qint64) {});
  }
  static std::optional<QString> split(WindowsWriter& writer, const QString& source, const QString& destination,
                                      qint64 size, const WindowsWriter::Tick& tick) {
    return words(writer.split(source, destination, size, tick));
  }
  // Splits a smaller install.wim into smaller parts than a product does.
  static void splitInto(WindowsWriter& writer, const WindowsWriter::Splitting& splitting) {
    // The setting stays on this writer, so set it before calling `split`.
    writer.splitting_ = splitting;
  }
};

}  // namespace quorvel
