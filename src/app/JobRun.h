// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/jobs/StickJob.h"
#include "core/checksums/PublisherCheck.h"
#include "core/words/JobWatch.h"

#include <QString>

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

// The window's running job, whichever it is, and what the last one left: its
// session, the digest a write takes over from the source check, the stick a
// failed write blamed (and where on it), what each stick was seen writing a
// second. Each event of the job comes out as what the window shows, in the
// words of its watch.
class JobRun {
public:
  using Show = std::function<void(const JobShown& shown)>;

  JobRun(SourceCheck& source, Show show);
  ~JobRun();
  JobRun(const JobRun&) = delete;
  JobRun& operator=(const JobRun&) = delete;

  // Starts `job` on `disk` and shows its opening. `publisherIfWritten`: what
  // its good end names; `holdsDigest`: it checks the image against the
  // publisher's digest, and the source check's own reading stops meanwhile.
  void start(std::shared_ptr<StickJob> job, const UsbDisk& disk,
             const std::optional<PublisherVerdict>& publisherIfWritten = std::nullopt, bool holdsDigest = false);
  // Asks the running job to stop and says so at once; its final event says
  // how far it got, and until then its progress shows as stopping.
  void stop();
  bool isRunning() const { return running_; }
  const JobTraits& traits() const { return traitsOf(kind_); }

  // How `event` of the running job shows. A final event ends the run.
  JobShown see(const JobEvent& event);
  // As though its phase had run `phaseSeconds`: for pictures of a pretended job.
  JobShown see(const JobEvent& event, double phaseSeconds);

  // The stick a failed write blamed, offered a test, and where on it the
  // write failed (where it could tell); forgotten when the test is asked
  // for from the menus instead.
  const std::optional<UsbDisk>& blamed() const { return blamed_; }
  std::optional<StickRegion> blamedRegion() const { return blamedRegion_; }
  void forgetBlamed();
  // Bytes a second a job saw `disk` write, where one did.
  std::optional<qint64> speedOf(const QString& disk) const;

private:
  JobShown shown(const JobEvent& event, const JobWatch::Seen& seen);

  SourceCheck& source_;
  Show show_;
  std::unique_ptr<JobSession> session_;
  bool running_ = false;
  JobKind kind_ = JobKind::writeImage;
  UsbDisk disk_;
  JobWatch watch_{JobKind::writeImage};
  bool tookDigest_ = false;       // the running write checks the expected digest
  std::optional<UsbDisk> blamed_;
  std::optional<StickRegion> blamedRegion_;
  std::map<QString, qint64> speeds_;
};

}  // namespace quorvel::app
