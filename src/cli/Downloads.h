// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/Arguments.h"
#include "cli/Output.h"
#include "network/WebImage.h"

#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <functional>
#include <optional>

namespace quorvel::cli {

// What a web address is fetched with: this user's cache and its settings,
// and the command line's own trust for a loopback server's CA.
WebImageRequest webRequestFor(const Arguments& arguments);

// The download's progress said as it goes: a row above the sticks' on a
// terminal, a line every few seconds into a file, `download` events in JSON.
// Before the sticks' rows (`asRow` false) it is one line redrawn in place,
// ended when this goes.
class DownloadShown {
public:
  DownloadShown(const WebImage& image, Output& output, bool asRow);
  ~DownloadShown();
  // Says how far it is now (also called by the timer).
  void show();

private:
  const WebImage& image;
  Output& output;
  const bool asRow;
  QString lastText;
  QTimer timer;
  QElapsedTimer clock;
  qint64 lastBytes = 0;
  double lastSeconds = 0;
  double speed = 0;
  double lastLine = -10;
};

// Runs `work` on a thread of its own while the event loop turns and the
// download is shown: for what waits on the download's bytes (the look at
// the image's first megabytes, or a whole ISO).
void besideDownload(const WebImage& image, Output& output, const std::function<void()>& work);

// The image at a web address, its list found; absent (said, before a
// write's erase as such) where that fails.
std::optional<WebImage> openWebSource(const WebImageRequest& request, Output& output, const std::atomic<bool>& interrupted,
                                      bool forAWrite);

// quorvel-cli download URL [FILE]
int downloadImage(const Arguments& arguments, Output& output, const std::atomic<bool>& interrupted);
// quorvel-cli cache [list|clear|remove NAME]
int cacheCommand(const Arguments& arguments, Output& output);

}  // namespace quorvel::cli
