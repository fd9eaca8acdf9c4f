// SPDX-License-Identifier: GPL-3.0-or-later
// An image picked by its web address (pasted, or dropped from a browser):
// its publisher's list found beside it, then its first megabytes looked at
// as they download, while the rest keeps coming for the write.
#include "app/MainWindow.h"

#include "app/ElidedLabel.h"
#include "app/SourceCheck.h"
#include "app/Style.h"
#include "core/downloads/CacheSettings.h"
#include "core/system/Log.h"
#include "core/words/CatalogueWords.h"
#include "core/words/DownloadWords.h"
#include "core/words/JobWords.h"
#include "core/words/Localization.h"
#include "network/WebImage.h"
#include "platform/Locations.h"
#include "platform/Queues.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

namespace quorvel::app {

void MainWindow::trustForDownloads(const QStringList& certificates) { downloadTrust_ = certificates; }

void MainWindow::pickWebImage(const QUrl& url, std::optional<ResolvedEntry> resolved, const QString& title) {
  // A catalogue entry's list is already found and judged: only the image is still to come.
  const quint64 pick = beginPick(title.isEmpty() ? fileNameOf(url) : title,
                                 resolved ? L("Starting the download…") : L("Looking for its publisher's checksum list…"));
  releaseLine_.clear();
  const WebImageRequest request{.url = url,
                                .resolved = std::move(resolved),
                                .cacheFolder = platform::locations().cacheFolder,
                                .policy = savedCachePolicy(),
                                .extraCertificates = downloadTrust_};
  webRequest_ = std::make_shared<WebImageRequest>(request);
  // A later pick, or the window's end, stops what this one started.
  auto abandoned = std::make_shared<std::atomic<bool>>(false);
  webAbandoned_ = abandoned;
  platform::runInBackground(platform::Priority::userInitiated, [window = QPointer<MainWindow>(this), request, pick, abandoned] {
    auto opened = openWebImage(request, [abandoned] { return abandoned->load(); });
    if (const auto* failure = std::get_if<DownloadFailure>(&opened)) {
      platform::runOnMain([window, pick, text = describe(*failure)] {
        if (window && pick == window->pickCount && !window->isBusy()) window->ui.imageDetail->setFullText(text);
      });
      return;
    }
    auto web = std::make_shared<WebImage>(std::get<WebImage>(std::move(opened)));
    platform::runOnMain([window, pick, web] {
      if (!window || pick != window->pickCount) return;
      window->web_ = web;
      window->downloadTimer_->start(250);
    });
    if (abandoned->load()) return;
    auto wholeFirst = [window, pick] {
      platform::runOnMain([window, pick] {
        if (window && pick == window->pickCount) window->wholeFirst_ = true;
      });
    };
    const std::optional<ImageInfo> result = ImageInfo::inspect(QUrl::fromLocalFile(web->path), {}, wholeFirst);
    platform::runOnMain([window, result, pick, web] {
      if (!window || pick != window->pickCount) return;
      window->showInspection(result, pick);
      if (window->chosen) window->sourceCheck->beginWeb(*window->chosen, web->list, web->download && !web->download->outcome(), web->imageSignature);
      log(QStringLiteral("image from ") + web->url.toString(QUrl::RemoveUserInfo) +
          (web->download ? QStringLiteral(" downloading") : QStringLiteral(" kept")));
    });
  });
}

void MainWindow::pickRelease(const CatalogueEntry& entry, const ResolvedEntry& release) {
  if (isBusy()) return;
  const QString title = release.version.isEmpty() ? entry.name : entry.name + u' ' + release.version;
  pickWebImage(release.image, release, title);
  releaseLine_ = releaseText(entry, title);
}

void MainWindow::showDownload() {
  if (!web_ || !web_->download) return downloadTimer_->stop();
  const Arrival::State state = web_->download->arrival()->state();
  const double seconds = downloadClock_.isValid() ? downloadClock_.restart() / 1000.0 : 0;
  if (seconds > 0) downloadSpeed_ = 0.7 * downloadSpeed_ + 0.3 * (state.have - downloadBytes_) / seconds;
  downloadBytes_ = state.have;
  if (!downloadClock_.isValid()) downloadClock_.start();
  // Under the image's name: the name isn't said again.
  QString text = downloadText(QString(), state, downloadSpeed_);
  if (web_->noRoomToKeep) text += u' ' + L("There isn't room to keep this download for the next stick: it is deleted once written.");
  if (wholeFirst_ && !state.whole)
    text += u' ' + L("This ISO is downloaded whole before it is written: only the whole file tells whether it is a Windows installer.");
  // Until the look at it ends, the download is the image's line; then the line under it.
  if (!chosen) ui.imageDetail->setFullText(text);
  else ui.downloadLine->setFullText(state.whole ? QString() : text);
  ui.downloadLine->setVisible(chosen && !state.whole && !state.failure);
  if (state.whole || state.failure) downloadTimer_->stop();
}

void MainWindow::stopDownload() {
  if (web_ && web_->download) web_->download->stop();
}

void MainWindow::settleWeb() {
  if (webAbandoned_) webAbandoned_->store(true);
  downloadTimer_->stop();
  ui.downloadLine->hide();
  wholeFirst_ = false;
  downloadSpeed_ = 0;
  downloadBytes_ = 0;
  downloadClock_.invalidate();
  if (!web_) return;
  // Waiting for the download's thread takes a moment: not on the main thread.
  platform::runInBackground(platform::Priority::utility, [web = std::move(web_), request = webRequest_] {
    if (request) settleWebImage(*web, *request);
  });
}

}  // namespace quorvel::app
