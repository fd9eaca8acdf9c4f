// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace quorvel::fakes {

// Whether process `pid` has ended: gone, or dead and not yet reaped by
// whoever inherited it.
inline bool processEnded(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray text = stat.readAll();
  const qsizetype name = text.lastIndexOf(')');
  return name >= 0 && text.mid(name + 2, 1) == "Z";
}

}  // namespace quorvel::fakes
