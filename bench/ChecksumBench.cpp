// SPDX-License-Identifier: GPL-3.0-or-later
// The publisher's checksum, measured. Needs root (a loop device as the stick).
//   checksum_bench [GIBIBYTES] [ROUNDS]   (default 4 and 3)
// 1. Hashing speed: Quorvel's file digest against sha256sum on the same
//    file (in the page cache), rounds alternating; goal: at least 0.95×.
// 2. One reading: a 256 MiB image with a SHA256SUMS beside it, written
//    through the real window while its background hash runs; the bytes the
//    process read (rchar), as a multiple of the image (goal: 1 read, plus
//    the check pass's read of the stick).
#include "app/ElidedLabel.h"
#include "app/MainWindow.h"
#include "core/checksums/FileDigest.h"
#include "core/system/ToolRunner.h"

#include "LoopStick.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quorvel;

namespace {

double seconds(const QElapsedTimer& clock) { return static_cast<double>(clock.nsecsElapsed()) / 1e9; }

qint64 bytesRead() {
  QFile io(QStringLiteral("/proc/self/io"));
  if (!io.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : io.readAll().split('\n')) {
    if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const qint64 gibibytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  QTemporaryDir directory;

  // 1. Speed.
  const QString big = directory.filePath(QStringLiteral("big.iso"));
  runTool(QStringLiteral("/bin/sh"),
          {QStringLiteral("-c"), QStringLiteral("head -c %1G /dev/urandom > '%2' && cat '%2' > /dev/null").arg(gibibytes).arg(big)});
  std::vector<double> ours, theirs;
  for (int round = 0; round < rounds; ++round) {
    QElapsedTimer clock;
    clock.start();
    runTool(QStringLiteral("/usr/bin/sha256sum"), {big});
    theirs.push_back(seconds(clock));
    clock.restart();
    fileDigest(big, DigestAlgorithm::sha256, [](qint64, qint64) { return true; });
    ours.push_back(seconds(clock));
    std::printf("round %d: sha256sum %.2f s, Quorvel %.2f s\n", round + 1, theirs.back(), ours.back());
  }
  const double size = static_cast<double>(gibibytes) * 1024 * 1024 * 1024 / 1e9;
  const double best = *std::min_element(ours.begin(), ours.end());
  const double reference = *std::min_element(theirs.begin(), theirs.end());
  std::printf("hash of %lld GiB (page cache): Quorvel %.2f GB/s, sha256sum %.2f GB/s: %.2f×\n", gibibytes, size / best,
              size / reference, reference / best);
  QFile::remove(big);

  // 2. One reading.
  const qint64 imageSize = 256 * 1024 * 1024;
  const QString image = directory.filePath(QStringLiteral("debian.iso"));
  runTool(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("head -c %1 /dev/urandom > '%2'").arg(imageSize).arg(image)});
  {
    QFile file(image);
    file.open(QIODevice::ReadOnly);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    QFile sums(directory.filePath(QStringLiteral("SHA256SUMS")));
    sums.open(QIODevice::WriteOnly);
    sums.write(hash.result().toHex() + "  debian.iso\n");
  }
  fakes::LoopStick stick(imageSize + 64 * 1024 * 1024);
  if (!stick.isValid()) {
    std::fprintf(stderr, "no loop device (run as root)\n");
    return 1;
  }
  app::MainWindow window;
  window.show();
  // Drops the image from the page cache and throttles nothing: the hash
  // reads at the disk's speed, so the write begins while it runs.
  runTool(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("dd if='%1' iflag=nocache count=0 status=none; "
                                                                           "echo 1 > /proc/sys/vm/drop_caches").arg(image)});
  const qint64 before = bytesRead();
  QString hashLine;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    const QString line = window.views().imageChecksum->fullText();
    if (!window.isBusy() && line.startsWith(QStringLiteral("Checking against")) && hashLine.isEmpty()) hashLine = line;
    if (auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      for (QAbstractButton* button : alert->buttons()) {
        if (alert->buttonRole(button) == QMessageBox::DestructiveRole) button->click();
      }
    } else if (!hashLine.isEmpty() && !window.isBusy() && window.views().writeButton->isEnabled() &&
               !window.views().status->text().startsWith(QString::fromUtf8("✓"))) {
      window.views().writeButton->click();
    }
    if (window.views().status->text().startsWith(QString::fromUtf8("✓")) && !window.isBusy()) application.quit();
  });
  driver.start(20);
  window.pickImage(QUrl::fromLocalFile(image));
  application.exec();
  const qint64 read = bytesRead() - before;
  std::printf("write while hashing (%s): read %.2f× the image (image + stick read back: 2.00×; a second hashing pass: 3.00×)\n",
              qPrintable(hashLine), static_cast<double>(read) / static_cast<double>(imageSize));
  std::printf("checksum line: %s\noutcome: %s\n", qPrintable(window.views().imageChecksum->fullText()),
              qPrintable(window.views().status->text()));
  return 0;
}
