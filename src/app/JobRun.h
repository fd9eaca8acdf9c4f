// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/jobs/StickJob.h"
#include "core/checksums/PublisherCheck.h"
#include "core/jobs/TimeLeft.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quorvel::app {

class JobSession;
class SourceCheck;

// What the window shows of its job after one of its events.
struct JobShown {
  enum class Tone { secondary, failure, success };

  std::optional<double> bar;  // the progress bar's fraction; absent: as it was
  bool hideBar = false;
  QString status;
  Tone tone = Tone::secondary;
  bool ended = false;
  std::optional<QString> announce;  // a notification's title, should the window be behind others
  bool offerTest = false;           // the stick failed: a stick test is offered
  bool opening = false;             // the job's first words, before any event

  friend bool operator==(const JobShown&, const JobShown&) = default;
};

// What the window shows for one progress event of a `kind` job: the bar's
// fraction and the status line. `phaseSeconds` is the time since the
// event's phase began.
struct ProgressView {
  double fraction = 0;
  QString status;

  friend bool operator==(const ProgressView&, const ProgressView&) = default;
};
ProgressView progressView(JobKind kind, const JobEvent& event, double phaseSeconds);

// The outcome of a good write; it names the publisher's list the image matched.
QString writtenText(const std::optional<PublisherVerdict>& publisher);

// The window's running job, whichever it is, and what the last one left: its
// session, the digest a write takes over from the source check, the stick a
// failed write blamed (and where on it), what each stick was seen writing a
// second. Each event of the job comes out as what the window shows: the one
// place a job's outcome becomes words.
class JobRun {
public:
  using Show = std::function<void(const JobShown& shown)>;

  JobRun(SourceCheck& source, Show show);
  ~JobRun();
  JobRun(const JobRun&) = delete;
  JobRun& operator=(const JobRun&) = delete;

  // Starts `job` on `disk` and shows its opening. A job that reads the image
  // checks its bytes against the digest the source check expects.
  void start(std::shared_ptr<StickJob> job, const QUrl& image, const UsbDisk& disk);
  // Asks the running job to stop and says so at once; its final event says
  // how far it got, and until then its progress shows as stopping.
  void stop();
  bool isRunning() const { return running_; }
  const JobTraits& traits() const { return traitsOf(kind_); }

  // How `event` of the running (or, for pictures, a pretended) job shows;
  // `phaseSeconds`, the time its phase has run. A final event ends the run.
  JobShown see(const JobEvent& event, double phaseSeconds);

  // The stick a failed write blamed, offered a test, and where on it the
  // write failed (where it could tell); forgotten when the test is asked
  // for from the menus instead.
  const std::optional<UsbDisk>& suspect() const { return suspect_; }
  std::optional<StickRegion> suspectRegion() const { return suspectRegion_; }
  void forgetSuspect();
  // Bytes a second a job saw `disk` write, where one did.
  std::optional<qint64> speedOf(const QString& disk) const;

private:
  SourceCheck& source_;
  Show show_;
  std::unique_ptr<JobSession> session_;
  bool running_ = false;
  JobKind kind_ = JobKind::writeImage;
  UsbDisk disk_;
  TimeLeft timeLeft_;
  bool stopping_ = false;         // a stop was asked of the running job
  bool tookDigest_ = false;       // the running write checks the expected digest
  bool followsFailedWrite_ = false;  // a test of the stick a write blamed
  std::optional<UsbDisk> suspect_;
  std::optional<StickRegion> suspectRegion_;
  std::map<QString, qint64> speeds_;
};

}  // namespace quorvel::app
