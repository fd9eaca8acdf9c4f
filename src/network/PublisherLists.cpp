// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/PublisherLists.h"

#include "core/checksums/ChecksumList.h"
#include "core/downloads/IndexPage.h"
#include "network/Download.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <initializer_list>

namespace quorvel {

namespace {

// As the local search reads them: a bigger file is no list, or no signature.
constexpr qint64 maximumListSize = 4 * 1024 * 1024;
constexpr qint64 maximumSignatureSize = 1024 * 1024;
constexpr qint64 maximumIndexSize = 4 * 1024 * 1024;
// No list or signature is called so (nor does the search try hidden names
// it wasn't shown), so the page is never taken for one.
constexpr char indexName[] = ".index-page.html";

enum class Fetched { present, absent, tooBig };
using FetchOutcome = std::variant<Fetched, DownloadFailure>;

QUrl beside(const QUrl& directory, const QString& name) {
  return directory.resolved(QUrl(QString::fromLatin1(QUrl::toPercentEncoding(name))));
}

class Search {
public:
  Search(const OnlineListSearch& search, const std::function<bool()>& stop)
      : search(search), stop(stop), folder(search.folder), imageName(search.image.fileName()),
        directory(search.image.adjusted(QUrl::RemoveFilename | QUrl::RemoveQuery | QUrl::RemoveFragment)) {}

  std::variant<FoundOnline, DownloadFailure> run() {
    FoundOnline found;
    if (imageName.isEmpty()) return found;
    // A folder's listing: the names to ask for, those of the patterns too.
    // A page that doesn't list the image is some other page (a landing
    // page the server shows for every folder), no listing of the image's.
    // Servers that list no folder answer 403, or 404.
    std::optional<QStringList> listed;
    const QString pagePath = folder.filePath(QLatin1String(indexName));
    const FetchOutcome page = fetch(directory, pagePath, maximumIndexSize, {403, 404, 410});
    if (const auto* failure = std::get_if<DownloadFailure>(&page)) return *failure;
    if (std::get<Fetched>(page) == Fetched::present) {
      const std::optional<QByteArray> html = readSmallFile(pagePath, maximumIndexSize);
      const QStringList files = html ? filesListed(*html) : QStringList();
      if (files.contains(imageName)) listed = files;
    }
    QFile::remove(pagePath);
    found.indexRead = listed.has_value();

    for (const QString& name : checksumListNames(imageName, listed.value_or(QStringList()))) {
      if (name == imageName || name == QLatin1String(indexName) || (listed && !listed->contains(name))) continue;
      const QString path = folder.filePath(name);
      const FetchOutcome list = fetch(beside(directory, name), path, maximumListSize, {404, 410});
      if (const auto* failure = std::get_if<DownloadFailure>(&list)) return *failure;
      if (std::get<Fetched>(list) != Fetched::present) continue;
      if (const auto failure = fetchSignature(name, listed)) return *failure;
      if (auto published = readPublishedChecksum(path, folder.filePath(imageName))) {
        found.list = std::move(published);
        found.listUrl = beside(directory, name);
        return found;
      }
      // Gone before the next name is tried, so that no signature of this
      // one is ever taken for the next's (on a file system that ignores
      // case, SHA256SUMS.gpg is sha256sums.gpg).
      QFile::remove(path);
      for (const char* suffix : {".gpg", ".sign", ".asc", ".sig"}) QFile::remove(path + QLatin1String(suffix));
    }
    return found;
  }

private:
  // The first of the list's detached signatures the server has, beside the
  // list's copy, as the local search would find it there. None for a
  // clearsigned list, which carries its own.
  std::optional<DownloadFailure> fetchSignature(const QString& name, const std::optional<QStringList>& listed) {
    const std::optional<QByteArray> text = readSmallFile(folder.filePath(name), maximumListSize);
    if (!text || ChecksumList::parse(*text).clearsigned) return std::nullopt;
    for (const char* suffix : {".gpg", ".sign", ".asc", ".sig"}) {
      const QString signature = name + QLatin1String(suffix);
      if (listed && !listed->contains(signature)) continue;
      const QString path = folder.filePath(signature);
      const FetchOutcome got = fetch(beside(directory, signature), path, maximumSignatureSize, {404, 410});
      if (const auto* failure = std::get_if<DownloadFailure>(&got)) return *failure;
      if (std::get<Fetched>(got) == Fetched::absent) continue;
      if (std::get<Fetched>(got) == Fetched::tooBig) {
        // Kept as a file too big to be a signature, so the list is judged
        // as the local search judges one beside such a file: not signed.
        QFile standIn(path);
        if (standIn.open(QIODevice::WriteOnly | QIODevice::Truncate)) standIn.resize(maximumSignatureSize + 1);
      }
      return std::nullopt;
    }
    return std::nullopt;
  }

  // One small file to `destination`; `absentStatuses` are the answers that
  // mean the server hasn't it.
  FetchOutcome fetch(const QUrl& url, const QString& destination, qint64 limit, std::initializer_list<int> absentStatuses) {
    if (stop()) return DownloadFailure{.kind = DownloadFailure::Kind::stopped};
    bool tooBig = false;
    const DownloadRequest request{.url = url, .destination = destination, .extraCertificates = search.extraCertificates};
    const DownloadOutcome outcome = download(
        request,
        [&](const DownloadProgress& progress) {
          if (progress.done > limit || (progress.total && *progress.total > limit)) tooBig = true;
        },
        [&] { return tooBig || stop(); });
    // What a failed or stopped fetch left: the folder holds only what came whole.
    QFile::remove(destination + QStringLiteral(".part"));
    QFile::remove(destination + QStringLiteral(".part.version"));
    if (tooBig) {
      QFile::remove(destination);
      return Fetched::tooBig;
    }
    if (const auto* failure = std::get_if<DownloadFailure>(&outcome)) {
      if (failure->kind == DownloadFailure::Kind::httpStatus && std::count(absentStatuses.begin(), absentStatuses.end(), failure->status))
        return Fetched::absent;
      return *failure;
    }
    return Fetched::present;
  }

  const OnlineListSearch& search;
  const std::function<bool()>& stop;
  const QDir folder;
  const QString imageName;
  const QUrl directory;
};

}  // namespace

std::variant<FoundOnline, DownloadFailure> findPublishedChecksumOnline(const OnlineListSearch& search,
                                                                       const std::function<bool()>& stop) {
  return Search(search, stop).run();
}

}  // namespace quorvel
