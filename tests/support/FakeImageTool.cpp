// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeImageTool.h"

#include "platform/Locations.h"

#include <QDir>

namespace quorvel::fakes {

// A shell script takes hdiutil's place, and the C++ methods steer it through marker files in its
// folder: serveFolder writes one, refuseAttach another. The script looks for them at every attach,
// so a setting works from the next run on and stays. Attach and detach are matched by exact
// argument count and order; any other command line exits with 1.
FakeImageTool::FakeImageTool()
    : RecordingScript(QStringLiteral("hdiutil"), R"SCRIPT(
if [[ $# == 8 && $1 == attach && $2 == -readonly && $3 == -nobrowse && $4 == -noverify &&
      $5 == -noautoopen && $6 == -mountpoint ]]; then
  if [[ -e "$dir/tree" ]]; then
    extract() { cp -a --sparse=always "$(cat "$dir/tree")/." "$7"; }
  else
    extract() { 7z x -y -o"$7" "$8" >/dev/null 2>&1; }
  fi
  if [[ -e "$dir/refuse" ]] || [[ ! -d $7 ]] || ! extract "$@"; then
    find "$7" -mindepth 1 -delete 2>/dev/null
    echo "hdiutil: attach failed - no mountable file systems" >&2
    exit 1
  fi
  printf '/dev/disk9          \t\t\t%s\n' "$7"
  exit 0
fi
if [[ $# == 3 && $1 == detach && $2 == -force ]]; then
  find "$3" -mindepth 1 -delete && echo '"disk9" ejected.' && exit 0
  exit 1
fi
echo "hdiutil: unknown verb or arguments" >&2
exit 1
)SCRIPT") {
  // Made before it is installed, so code that asks for the temporary directory finds it there.
  QDir().mkpath(temporaryDirectory());
  installed_ = std::make_unique<ScopedLocations>([this](platform::Locations& locations) {
    locations.diskImageTool = path();
    locations.temporaryDirectory = temporaryDirectory();
  });
}

FakeImageTool::~FakeImageTool() = default;

void FakeImageTool::serveFolder(const QString& folder) { writeFile(directory() + QStringLiteral("/tree"), folder.toUtf8()); }

// An empty file is enough, as the script tests only that it exists, and before extracting: refusal
// wins over a served folder.
void FakeImageTool::refuseAttach() { writeFile(directory() + QStringLiteral("/refuse"), {}); }

QString FakeImageTool::temporaryDirectory() const { return directory() + QStringLiteral("/tmp"); }

// Hidden entries count too, so a leftover dot file shows up.
QStringList FakeImageTool::temporaryEntries() const {
  return QDir(temporaryDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

}  // namespace quorvel::fakes
