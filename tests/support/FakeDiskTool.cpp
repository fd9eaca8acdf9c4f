// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeDiskTool.h"


#include "platform/Locations.h"

#include <QDir>
#include <QFile>
#include <QVariantList>
#include <QVariantMap>

namespace quorvel::fakes {

namespace {

// Same file naming in C++ and in the script: blanks → "_", slashes → "%".
QString answerKey(const QStringList& arguments) {
  // The script's "$*" joins its arguments by blanks too, so both sides arrive at one name:
  // {"info", "-plist", "/dev/disk7"} becomes info_-plist_%dev%disk7. A slash left in would be
  // taken for a folder. Arguments that differ only in how blanks split them, or by a blank for an
  // underscore, share a key.
  QString key = arguments.join(u' ');
  key.replace(u' ', u'_');
  key.replace(u'/', u'%');
  return key;
}

QString escaped(const QString& text) { return text.toHtmlEscaped(); }

// Writes one value and calls itself for what a dict or array holds. `depth` sets nothing but the
// tabs: a key gets one more by hand, its value gets depth + 1, so the two line up. A QVariantMap
// walks its keys in sorted order, so equal maps give equal bytes.
void appendXml(QByteArray& out, const QVariant& value, int depth) {
  const QByteArray indent(depth, '\t');
  switch (value.typeId()) {
    case QMetaType::QVariantMap: {
      out += indent + "<dict>\n";
      const QVariantMap map = value.toMap();
      for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        out += indent + "\t<key>" + escaped(it.key()).toUtf8() + "</key>\n";
        appendXml(out, it.value(), depth + 1);
      }
      out += indent + "</dict>\n";
      break;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
      out += indent + "<array>\n";
      for (const QVariant& item : value.toList()) appendXml(out, item, depth + 1);
      out += indent + "</array>\n";
      break;
    }
    case QMetaType::Bool:
      out += indent + (value.toBool() ? "<true/>\n" : "<false/>\n");
      break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      // The integer's own text keeps 64-bit sizes exact; going through a double could round those
      // above 2^53.
      out += indent + "<integer>" + value.toString().toUtf8() + "</integer>\n";
      break;
    case QMetaType::Double:
      // Seventeen significant digits bring any finite double back unchanged: 0.1 is written as
      // 0.10000000000000001.
      out += indent + "<real>" + QByteArray::number(value.toDouble(), 'g', 17) + "</real>\n";
      break;
    case QMetaType::QByteArray:
      out += indent + "<data>" + value.toByteArray().toBase64() + "</data>\n";
      break;
    default:
      out += indent + "<string>" + escaped(value.toString()).toUtf8() + "</string>\n";
      break;
  }
}

}  // namespace

FakeDiskTool::FakeDiskTool()
    : RecordingScript(QStringLiteral("diskutil"), R"SCRIPT(key="$*"; key="${key// /_}"; key="${key//\//%}"
if [[ -f "$dir/answers/$key.out" ]]; then
  cat "$dir/answers/$key.out"
  exit "$(< "$dir/answers/$key.code")"
fi
echo "Could not find disk: ${@: -1}" >&2
exit 1
)SCRIPT") {
  QDir().mkpath(directory() + QStringLiteral("/answers"));
  QDir().mkpath(directory() + QStringLiteral("/claims"));
  if (platform::locations().authopen == platform::productionLocations().authopen)
    claims_ = std::make_unique<FakeAuthopen>();
  installed_ = std::make_unique<ScopedLocations>([this](platform::Locations& locations) {
    locations.diskTool = path();
    locations.logFile = directory() + QStringLiteral("/Quorvel.log");
    // Its disks are its own: their claims too, apart from other tests' disk7.
    locations.claimRoot = directory() + QStringLiteral("/claims");
    // It answers as macOS's disk tool does, for macOS's system volumes.
    locations.systemMountPoints = {QStringLiteral("/"), QStringLiteral("/System/Volumes/Data")};
    // Its answers change while this machine's disks stay as they are.
    locations.diskStateSources.clear();
    locations.mountTable.clear();  // every system path is asked
  });
}

FakeDiskTool::~FakeDiskTool() = default;

void FakeDiskTool::answer(const QStringList& arguments, const QByteArray& output, int code) {
  const QString base = directory() + QStringLiteral("/answers/") + answerKey(arguments);
  // The script looks for the output: the status is there before it.
  writeFile(base + QStringLiteral(".code"), QByteArray::number(code));
  writeFile(base + QStringLiteral(".out"), output);
}

void FakeDiskTool::answerWithFixture(const QStringList& arguments, const QString& fixtureName) {
  answer(arguments, fixture(QStringLiteral("diskutil/") + fixtureName));
}

QVariantMap externalDiskInfo(qint64 size, const QString& media) {
  // The size is a qint64 and so comes out of xmlPlist as an integer element, the flags as true or
  // false.
  QVariantMap info{{QStringLiteral("Internal"), false},
                   {QStringLiteral("WholeDisk"), true},
                   {QStringLiteral("VirtualOrPhysical"), QStringLiteral("Physical")},
                   {QStringLiteral("TotalSize"), size},
                   {QStringLiteral("BusProtocol"), QStringLiteral("USB")}};
  // Without a name the key is left out, rather than present and empty.
  if (!media.isEmpty()) info.insert(QStringLiteral("MediaName"), media);
  return info;
}

QByteArray fixture(const QString& relativePath) {
  QFile file(QStringLiteral(QUORVEL_FIXTURES_DIR "/") + relativePath);
  // qFatal ends the test program, so a missing file can't pass for an empty answer.
  if (!file.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", qPrintable(relativePath));
  return file.readAll();
}

QByteArray xmlPlist(const QVariant& value) {
  QByteArray out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n";
  appendXml(out, value, 0);
  out += "</plist>\n";
  return out;
}

}  // namespace quorvel::fakes
