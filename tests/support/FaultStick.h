// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace quorvel::platform {
class ChildProcess;
}

namespace quorvel::fakes {

// A stick with faults to order, served through FUSE (tests/helpers/FaultStick.cpp).
class FaultStick {
public:
  // `options` are the helper's own, such as {"--fail-write-at", "8388608"}.
  FaultStick(qint64 size, const QStringList& options = {});
  ~FaultStick();
  bool isValid() const { return mounted_; }
  QString path() const { return directory_.path() + QStringLiteral("/mount/stick"); }
  QByteArray contents(qint64 offset, qint64 length) const;

private:
  QTemporaryDir directory_;
  std::shared_ptr<platform::ChildProcess> server_;
  bool mounted_ = false;
};

}  // namespace quorvel::fakes
