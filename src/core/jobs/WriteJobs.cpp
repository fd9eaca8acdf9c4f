// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/WriteJobs.h"

#include "core/jobs/LiveWriter.h"
#include "core/jobs/RawWriter.h"
#include "core/jobs/WindowsWriter.h"

namespace quorvel {

// Turns a finished plan into jobs that haven't started, choosing the job class by `plan.writer`.
// File-copying writes get one independent job per stick and leave `shared` null. Raw writes take
// one common description, and from two sticks on they also draw on one opened image, the only step
// here that can return a failure.
std::variant<WriteJobs, ImageFailure> jobsFor(const WritePlan& plan) {
  const QString path = plan.image.url.toLocalFile();
  WriteJobs made;
  const int sticks = static_cast<int>(plan.disks.size());
  switch (plan.writer) {
    case JobKind::writeWindows:
      for (int index = 0; index < sticks; ++index)
        made.jobs.push_back(std::make_shared<WindowsWriter>(WindowsWrite{path, plan.choices.answers, plan.expected}));
      return made;
    case JobKind::writeLive:
      // `kept` is dereferenced unchecked: `planWrite` picks writeLive only when it is set, so a
      // plan built elsewhere must keep that rule.
      for (int index = 0; index < sticks; ++index)
        made.jobs.push_back(std::make_shared<LiveWriter>(LiveWrite{path, *plan.choices.kept, plan.expected}));
      return made;
    default: break;
  }
  // Built once and handed to each raw job, so the jobs hold the same `sparseOnce` object rather
  // than one each.
  const RawWrite write{.image = path,
                       .diskImage = plan.image.kind == ImageKind::disk,
                       .sparse = plan.choices.sparse,
                       .judgeBoot = plan.image.bootJudgedByWrite,
                       .expected = plan.expected,
                       .signature = plan.imageSignature,
                       .sparseOnce = std::make_shared<SparseOnce>()};
  if (sticks < 2) {
    made.jobs.push_back(std::make_shared<RawWriter>(write));
    return made;
  }
  // Read and decompressed once, every stick fed from the same stretches.
  auto opened = SharedImage::open(path, sticks);
  if (const auto* failure = std::get_if<ImageFailure>(&opened)) return *failure;
  made.shared = std::get<std::shared_ptr<SharedImage>>(opened);
  // A seat is the stick's index, used both for its reader and for its release. The callback holds
  // the image weakly, so a job's callback doesn't keep it alive, and a release after it is gone
  // does nothing.
  for (int seat = 0; seat < sticks; ++seat)
    made.jobs.push_back(std::make_shared<RawWriter>(
        write, SharedSource{made.shared->reader(seat), sticks, [read = std::weak_ptr<SharedImage>(made.shared), seat] {
                              if (const auto held = read.lock()) held->release(seat);
                            }}));
  return made;
}

}  // namespace quorvel
