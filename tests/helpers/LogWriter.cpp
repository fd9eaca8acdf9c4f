// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/system/Log.h"
#include "platform/Locations.h"

#include <cstdlib>

// log_writer FILE TAG COUNT: appends COUNT numbered lines tagged TAG to FILE.
int main(int argc, char* argv[]) {
  if (argc != 4) return 2;
  auto locations = quorvel::platform::productionLocations();
  locations.logFile = QString::fromLocal8Bit(argv[1]);
  quorvel::platform::installLocations(locations);
  const QString tag = QString::fromLocal8Bit(argv[2]);
  const int count = std::atoi(argv[3]);
  const QString padding(200, u'x');
  for (int index = 0; index < count; ++index)
    quorvel::log(tag + u' ' + QString::number(index) + u' ' + padding);
  return 0;
}
