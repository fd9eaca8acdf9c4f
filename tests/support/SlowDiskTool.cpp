// SPDX-License-Identifier: GPL-3.0-or-later
#include "SlowDiskTool.h"

#include <QFile>

namespace quorvel::fakes {

// Builds a bash script that marks itself as running, notes how many marks there are, sleeps, takes
// its mark away and then answers two plist queries, exiting with 1 on others. The base class
// writes the script before installed_ is made, so path() is ready when the locations are changed
// to point to it. runsAtOnce reads the noted counts back.
SlowDiskTool::SlowDiskTool(double seconds)
    : RecordingScript(QStringLiteral("diskutil"), R"SCRIPT(mkdir -p "$dir/running"
touch "$dir/running/$$"
ls "$dir/running" | wc -l >> "$dir/concurrency"
sleep )SCRIPT" + QByteArray::number(seconds) + R"SCRIPT(
rm -f "$dir/running/$$"
if [[ "$*" == "list -plist external physical" ]]; then
  printf '<plist><dict><key>AllDisksAndPartitions</key><array><dict><key>DeviceIdentifier</key><string>disk4</string></dict></array></dict></plist>'
elif [[ "$*" == "info -plist disk4" ]]; then
  printf '<plist><dict><key>Internal</key><false/><key>WholeDisk</key><true/><key>TotalSize</key><integer>16000000000</integer><key>MediaName</key><string>Stick</string></dict></plist>'
else
  exit 1
fi
)SCRIPT"),
      installed_([this](platform::Locations& locations) {
        locations.diskTool = path();
        locations.systemMountPoints = {QStringLiteral("/")};
        locations.diskStateSources.clear();  // every tick lists
        locations.mountTable.clear();
      }) {}

QList<int> SlowDiskTool::runsAtOnce() const {
  QFile file(directory() + QStringLiteral("/concurrency"));
  QList<int> counts;
  if (!file.open(QIODevice::ReadOnly)) return counts;
  for (const QByteArray& line : file.readAll().split('\n')) {
    // Trimmed because some systems' wc pads its number with spaces.
    if (!line.trimmed().isEmpty()) counts.append(line.trimmed().toInt());
  }
  return counts;
}

}  // namespace quorvel::fakes
