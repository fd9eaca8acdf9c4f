// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeAuthopen.h"

#include <QFile>

namespace quorvel::fakes {

// Stands in for authopen with a Python script that answers from files in its own folder, passing
// an open descriptor back over the socket on its standard output. The setters write those files
// before the tool runs: mode sets the ordinary answer, while claim makes the seven-argument -m
// call fail. Python reads its program from standard input, so the caller's input is first moved to
// descriptor 3, then saved for receivedInput().
FakeAuthopen::FakeAuthopen()
    : RecordingScript(QStringLiteral("authopen"), R"SCRIPT(exec python3 - "$dir" "$@" 3<&0 <<'PYTHON'
import array, os, socket, sys
folder = sys.argv[1]
with os.fdopen(3, 'rb') as standard_input:
    received = standard_input.read()
open(os.path.join(folder, 'input'), 'wb').write(received)
channel = socket.socket(fileno=1)
arguments = sys.argv[2:]
if len(arguments) == 7 and arguments[4] == '-m':
    # A claim file, made where missing, as the real tool makes one.
    claim = os.path.join(folder, 'claim')
    if os.path.exists(claim):
        status, _, text = open(claim).read().partition(':')
        sys.stderr.write(text)
        sys.exit(int(status))
    descriptor = os.open(arguments[6], int(arguments[3]) | os.O_NOFOLLOW, int(arguments[5], 8))
    channel.sendmsg([b'\0'], [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array('i', [descriptor]))])
    sys.exit(0)
mode = open(os.path.join(folder, 'mode')).read()
if mode.startswith('open:'):
    descriptor = os.open(mode[5:], os.O_RDWR)
    channel.sendmsg([b'\0'], [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array('i', [descriptor]))])
    sys.exit(0)
if mode == 'credentials':
    credentials = array.array('i', [os.getpid(), os.getuid(), os.getgid()])
    channel.sendmsg([b'\0'], [(socket.SOL_SOCKET, socket.SCM_CREDENTIALS, credentials)])
    sys.exit(0)
status, _, text = mode.partition(':')
sys.stderr.write(text)
sys.exit(int(status))
PYTHON
)SCRIPT"),
      installed_([this](platform::Locations& locations) { locations.authopen = path(); }) {
  // An ordinary call reads mode, so it must exist from the start; until a test sets another
  // answer, the tool exits with 1 and prints nothing.
  failWith({}, 1);
}

FakeAuthopen::~FakeAuthopen() = default;

void FakeAuthopen::openFile(const QString& file) {
  // The script opens this path read-write without creating it, so the file must already be there.
  writeFile(directory() + QStringLiteral("/mode"), "open:" + file.toUtf8());
}

void FakeAuthopen::failWith(const QByteArray& errorOutput, int status) {
  // The script splits at the first colon only, so "1:a: b" exits with 1 and prints "a: b".
  writeFile(directory() + QStringLiteral("/mode"), QByteArray::number(status) + ':' + errorOutput);
}

void FakeAuthopen::failClaimWith(const QByteArray& errorOutput, int status) {
  // Nothing here removes the file again, so later claims fail as well.
  writeFile(directory() + QStringLiteral("/claim"), QByteArray::number(status) + ':' + errorOutput);
}

// The reply then carries process credentials where a descriptor is expected.
void FakeAuthopen::sendWrongControlMessage() { writeFile(directory() + QStringLiteral("/mode"), "credentials"); }

QByteArray FakeAuthopen::receivedInput() const {
  QFile file(directory() + QStringLiteral("/input"));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace quorvel::fakes
