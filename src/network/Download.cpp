// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/Download.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>

#include <algorithm>
#include <mutex>

namespace quorvel {

namespace {

// What the server calls this version of the file: a strong ETag, else its date.
QByteArray validatorOf(const QNetworkReply& reply) {
  const QByteArray tag = reply.rawHeader("ETag");
  if (!tag.isEmpty() && !tag.startsWith("W/")) return tag;
  return reply.rawHeader("Last-Modified");
}

// The version a .part file was begun from, kept beside it.
QString versionPath(const QString& part) { return part + QStringLiteral(".version"); }

std::optional<QByteArray> readVersion(const QString& part) {
  QFile file(versionPath(part));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray version = file.readAll().trimmed();
  return version.isEmpty() ? std::nullopt : std::optional(version);
}

bool writeVersion(const QString& part, const QByteArray& version) {
  QFile file(versionPath(part));
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(version) == version.size();
}

// "bytes 1000-1999/5000": where the body begins.
std::optional<qint64> rangeStart(const QByteArray& contentRange) {
  if (!contentRange.startsWith("bytes ")) return std::nullopt;
  bool ok = false;
  const qint64 start = contentRange.mid(6, contentRange.indexOf('-') - 6).toLongLong(&ok);
  return ok ? std::optional(start) : std::nullopt;
}

// The system's proxy settings (on Linux the environment's https_proxy and
// no_proxy), as every other program here follows them.
void useSystemProxies() {
  static std::once_flag once;
  std::call_once(once, [] { QNetworkProxyFactory::setUseSystemConfiguration(true); });
}

// How one request ended.
struct Attempt {
  enum class End { whole, dropped, failed };
  End end = End::dropped;
  std::optional<DownloadFailure> failure;
};

class Fetch {
public:
  Fetch(const DownloadRequest& request, const std::function<void(const DownloadProgress&)>& progress,
        const std::function<bool()>& stop)
      : request(request), progress(progress), stop(stop), part(request.destination + QStringLiteral(".part")) {
    useSystemProxies();
    for (const QString& path : request.extraCertificates) extra += QSslCertificate::fromPath(path);
  }

  DownloadOutcome run() {
    const DownloadOutcome outcome = fetch();
    // Its readers learn how it ended, whatever way it ends.
    if (request.arrival) {
      if (const auto* failure = std::get_if<DownloadFailure>(&outcome)) request.arrival->failed(*failure);
      else request.arrival->ended(request.destination);
    }
    return outcome;
  }

private:
  DownloadOutcome fetch() {
    // A .part without the version it was begun from can't be resumed safely.
    version = readVersion(part);
    if (!version) QFile::remove(part);
    resumedAt = QFileInfo(part).size();
    // What an earlier run left is read (and hashed) again from its start, as the rest.
    if (request.arrival && resumedAt > 0) request.arrival->grew(resumedAt);
    const QList<QUrl> addresses = QList<QUrl>{request.url} + request.mirrors;
    DownloadOutcome outcome = DownloadFailure{.kind = DownloadFailure::Kind::notHttps, .detail = request.url.scheme()};
    for (qsizetype index = 0; index < addresses.size(); ++index) {
      current = addresses[index];
      const bool last = index + 1 == addresses.size();
      // Plain http only for bytes a signed digest holds.
      if (current.scheme() != QStringLiteral("https") && !(request.digestPinned && current.scheme() == QStringLiteral("http"))) {
        outcome = DownloadFailure{.kind = DownloadFailure::Kind::notHttps, .detail = current.scheme()};
        if (index == 0 && last) return outcome;
        continue;
      }
      outcome = attempts();
      const auto* failure = std::get_if<DownloadFailure>(&outcome);
      if (!failure || failure->kind == DownloadFailure::Kind::stopped || failure->kind == DownloadFailure::Kind::cantWrite) break;
      const qint64 have = QFileInfo(part).size();
      // Another server's bytes after these only where the digest will tell.
      if (last || (have > 0 && !request.digestPinned)) break;
      crossing = have > 0;
      version.reset();
    }
    // What can't be resumed is forgotten, so that the next run starts afresh
    // (emptied now unless readers still hold it).
    if (const auto* failure = std::get_if<DownloadFailure>(&outcome);
        failure && (failure->kind == DownloadFailure::Kind::rangeIgnored || failure->kind == DownloadFailure::Kind::changed)) {
      QFile::remove(versionPath(part));
      if (!request.arrival) QFile::resize(part, 0);
    }
    return outcome;
  }

  DownloadOutcome attempts() {
    for (int attempt = 0;; ++attempt) {
      const Attempt ended = once(attempt);
      if (ended.end == Attempt::End::whole) {
        QFile::remove(request.destination);
        if (!QFile::rename(part, request.destination))
          return DownloadFailure{.kind = DownloadFailure::Kind::cantWrite, .detail = request.destination};
        QFile::remove(versionPath(part));
        return DownloadDone{QFileInfo(request.destination).size(), resumedAt, current};
      }
      if (ended.failure) return *ended.failure;
      // Never a byte, only refusals: the server is out of reach, not breaking off.
      if (attempt >= request.retries)
        return !anyBytes && !networkWords.isEmpty() ? DownloadFailure{.kind = DownloadFailure::Kind::unreachable, .detail = networkWords}
                                                    : DownloadFailure{.kind = DownloadFailure::Kind::stalled};
      if (request.arrival) request.arrival->waiting(attempt + 1, request.retries);
      progress({QFileInfo(part).size(), std::nullopt, attempt + 1});
      // A moment before the next try, longer each time, never long.
      QEventLoop pause;
      QTimer::singleShot(std::min(200 << attempt, 2000), &pause, &QEventLoop::quit);
      pause.exec();
      if (stop()) return DownloadFailure{.kind = DownloadFailure::Kind::stopped};
    }
  }

  QNetworkRequest requestFor(qint64 have) const {
    QNetworkRequest asked(current);
    // The file's own bytes: a body Qt decoded would break Range offsets and the digest.
    asked.setRawHeader("Accept-Encoding", "identity");
    asked.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    asked.setMaximumRedirectsAllowed(10);
    asked.setAttribute(QNetworkRequest::Http2AllowedAttribute, true);
    if (!extra.isEmpty()) {
      QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
      tls.addCaCertificates(extra);
      asked.setSslConfiguration(tls);
    }
    if (have > 0 && version) {
      asked.setRawHeader("Range", "bytes=" + QByteArray::number(have) + '-');
      asked.setRawHeader("If-Range", *version);
    } else if (have > 0 && crossing) {
      // Another server's version tag means nothing here: the digest decides.
      asked.setRawHeader("Range", "bytes=" + QByteArray::number(have) + '-');
    }
    return asked;
  }

  Attempt once(int attempt) {
    // A manager of its own per request: no connection (and no TLS
    // decision made for it) carries over from one to the next.
    QNetworkAccessManager manager;
    manager.setAutoDeleteReplies(false);
    const qint64 have = QFileInfo(part).size();
    QFile file(part);
    // Unbuffered: what is said to have arrived is in the file for its readers.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
      return {Attempt::End::failed, DownloadFailure{.kind = DownloadFailure::Kind::cantWrite, .detail = part}};
    std::unique_ptr<QNetworkReply> reply(manager.get(requestFor(have)));
    QEventLoop loop;
    QTimer stall;
    stall.setSingleShot(true);
    stall.setInterval(request.stall);
    QTimer stopWatch;
    std::optional<DownloadFailure> failure;
    QString tlsWhy;
    bool headersSeen = false;
    qint64 done = have;
    std::optional<qint64> total;
    // Aborted from the event loop rather than inside the reply's own signal,
    // which Qt would otherwise report as an error twice.
    const auto fail = [&](DownloadFailure why) {
      if (!failure) failure = std::move(why);
      QMetaObject::invokeMethod(reply.get(), &QNetworkReply::abort, Qt::QueuedConnection);
    };
    QObject::connect(reply.get(), &QNetworkReply::sslErrors, [&](const QList<QSslError>& errors) {
      if (!errors.isEmpty()) tlsWhy = errors.first().errorString();
    });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, [&] {
      const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      if (status == 0 || (status >= 300 && status < 400)) return;  // a redirect being followed
      headersSeen = true;
      if (status >= 400) return fail({.kind = DownloadFailure::Kind::httpStatus, .status = status});
      const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
      if (!encoding.isEmpty() && encoding != "identity")
        return fail({.kind = DownloadFailure::Kind::encoded, .detail = QString::fromLatin1(encoding)});
      const QByteArray now = validatorOf(*reply);
      if (done > 0) {
        // If-Range answered with the whole file: it changed, or the server
        // can't resume. Either way the .part can't go on from here.
        if (status != 206)
          return fail({.kind = crossing || now == version ? DownloadFailure::Kind::rangeIgnored : DownloadFailure::Kind::changed});
        if (rangeStart(reply->rawHeader("Content-Range")) != done)
          return fail({.kind = DownloadFailure::Kind::rangeIgnored});
        if (crossing && !now.isEmpty()) {
          // This server's own version, for its next resume.
          version = now;
          crossing = false;
          writeVersion(part, now);
        }
      } else if (!now.isEmpty()) {
        version = now;
        writeVersion(part, now);
      }
      if (request.refusePages &&
          reply->header(QNetworkRequest::ContentTypeHeader).toString().trimmed().toLower().startsWith(QStringLiteral("text/html")))
        return fail({.kind = DownloadFailure::Kind::webPage});
      const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
      if (length.isValid()) total = done + length.toLongLong();
      if (total && request.arrival) request.arrival->announce(*total);
      stall.start();
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, [&] {
      const QByteArray bytes = reply->readAll();
      if (!headersSeen || failure) return;
      if (file.write(bytes) != bytes.size())
        return fail({.kind = DownloadFailure::Kind::cantWrite, .detail = part});
      done += bytes.size();
      anyBytes = true;
      if (total && done > *total) return fail({.kind = DownloadFailure::Kind::longerThanAnnounced});
      if (request.arrival) request.arrival->grew(done);
      stall.start();
      progress({done, total, attempt});
    });
    // No byte for the bound: the connection is given up and tried again.
    QObject::connect(&stall, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
    QObject::connect(&stopWatch, &QTimer::timeout, [&] {
      if (stop()) fail({.kind = DownloadFailure::Kind::stopped});
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    stopWatch.start(100);
    stall.start();
    loop.exec();
    file.close();
    if (failure) return {Attempt::End::failed, failure};
    switch (reply->error()) {
      case QNetworkReply::NoError:
        // A body cut short without an error: dropped, unless all of it came.
        if (!headersSeen || (total && done < *total)) return {Attempt::End::dropped, std::nullopt};
        return {Attempt::End::whole, std::nullopt};
      case QNetworkReply::SslHandshakeFailedError:
        return {Attempt::End::failed, DownloadFailure{.kind = DownloadFailure::Kind::tls, .detail = tlsWhy.isEmpty() ? reply->errorString() : tlsWhy}};
      case QNetworkReply::InsecureRedirectError:
        return {Attempt::End::failed, DownloadFailure{.kind = DownloadFailure::Kind::insecureRedirect}};
      case QNetworkReply::TooManyRedirectsError:
        return {Attempt::End::failed, DownloadFailure{.kind = DownloadFailure::Kind::tooManyRedirects}};
      case QNetworkReply::HostNotFoundError:
        return {Attempt::End::failed, DownloadFailure{.kind = DownloadFailure::Kind::unreachable, .detail = reply->errorString()}};
      default:  // a stall, a dropped connection, a refused one: tried again
        if (!headersSeen) networkWords = reply->errorString();
        return {Attempt::End::dropped, std::nullopt};
    }
  }

  const DownloadRequest& request;
  const std::function<void(const DownloadProgress&)>& progress;
  const std::function<bool()>& stop;
  const QString part;
  QList<QSslCertificate> extra;
  std::optional<QByteArray> version;
  qint64 resumedAt = 0;
  QUrl current;           // the address asked now: the file's, or a mirror's
  bool anyBytes = false;  // this run had some of the file
  QString networkWords;   // why the last connection never answered
  bool crossing = false;  // the .part's bytes came from another mirror
};

}  // namespace

DownloadOutcome download(const DownloadRequest& request, const std::function<void(const DownloadProgress&)>& progress,
                         const std::function<bool()>& stop) {
  return Fetch(request, progress, stop).run();
}

}  // namespace quorvel

namespace quorvel {

namespace {

// A request for a file's own bytes, as every download asks.
QNetworkRequest plainRequest(const QUrl& url, const QStringList& extraCertificates) {
  QNetworkRequest asked(url);
  asked.setRawHeader("Accept-Encoding", "identity");
  asked.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  asked.setMaximumRedirectsAllowed(10);
  asked.setTransferTimeout(30'000);
  if (!extraCertificates.isEmpty()) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    for (const QString& path : extraCertificates) tls.addCaCertificates(QSslCertificate::fromPath(path));
    asked.setSslConfiguration(tls);
  }
  return asked;
}

}  // namespace

std::optional<QByteArray> fetchEnd(const QUrl& url, qint64 offset, const QStringList& extraCertificates) {
  if (url.scheme() != QStringLiteral("https")) return std::nullopt;
  useSystemProxies();
  QNetworkAccessManager manager;
  manager.setAutoDeleteReplies(false);
  QNetworkRequest asked = plainRequest(url, extraCertificates);
  asked.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + '-');
  std::unique_ptr<QNetworkReply> reply(manager.get(asked));
  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // Only a tail is wanted: a server that sends the whole file is cut off.
  QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, [&] {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && (status < 300 || status >= 400) && status != 206)
      QMetaObject::invokeMethod(reply.get(), &QNetworkReply::abort, Qt::QueuedConnection);
  });
  loop.exec();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
  if (reply->error() != QNetworkReply::NoError || status != 206 || rangeStart(reply->rawHeader("Content-Range")) != offset ||
      (!encoding.isEmpty() && encoding != "identity"))
    return std::nullopt;
  const QByteArray bytes = reply->readAll();
  return bytes.size() <= 16 * 1024 * 1024 ? std::optional(bytes) : std::nullopt;
}

std::variant<std::optional<qint64>, DownloadFailure> sizeOf(const QUrl& url, const QStringList& extraCertificates) {
  useSystemProxies();
  QNetworkAccessManager manager;
  manager.setAutoDeleteReplies(false);
  std::unique_ptr<QNetworkReply> reply(manager.head(plainRequest(url, extraCertificates)));
  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  switch (reply->error()) {
    case QNetworkReply::SslHandshakeFailedError: return DownloadFailure{.kind = DownloadFailure::Kind::tls, .detail = reply->errorString()};
    case QNetworkReply::InsecureRedirectError: return DownloadFailure{.kind = DownloadFailure::Kind::insecureRedirect};
    case QNetworkReply::TooManyRedirectsError: return DownloadFailure{.kind = DownloadFailure::Kind::tooManyRedirects};
    default: break;
  }
  if (status == 404 || status == 410) return DownloadFailure{.kind = DownloadFailure::Kind::httpStatus, .status = status};
  // Anything else (a server that won't answer HEAD, a moment's trouble) the download itself will meet.
  const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
  if (reply->error() != QNetworkReply::NoError || status != 200 || !length.isValid()) return std::optional<qint64>();
  return std::optional<qint64>(length.toLongLong());
}

}  // namespace quorvel
