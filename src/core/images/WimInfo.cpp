// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/images/WimInfo.h"

#include "core/system/ToolRunner.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace quorvel {

// Learns from a boot.wim which Windows Setup it starts. `readWindowsSetup` runs the tool twice:
// its plain listing gives the boot index, and its XML then describes each image, of which
// `parseWimXml` keeps only the one with that index. A failed tool run, a missing index or broken
// XML gives no result.
QString toText(WindowsSetup::Arch arch) {
  switch (arch) {
    case WindowsSetup::Arch::x86: return QStringLiteral("x86");
    case WindowsSetup::Arch::amd64: return QStringLiteral("amd64");
    case WindowsSetup::Arch::arm64: return QStringLiteral("arm64");
    case WindowsSetup::Arch::other: break;
  }
  return {};
}

std::optional<WindowsSetup> parseWimXml(const QByteArray& xml, int bootIndex) {
  // The WIM keeps its XML in UTF-16; a byte order mark says which way round.
  QStringDecoder decode = QStringDecoder::decoderForHtml(xml);
  // Used where nothing in the data names an encoding.
  if (!decode.isValid()) decode = QStringDecoder(QStringDecoder::Utf16LE);
  QXmlStreamReader reader(decode(xml));
  std::optional<WindowsSetup> found;
  // 0 stands for "outside any image", which is why a boot index of 0 must not get this far.
  int image = 0;
  QString path;  // the element path within the image: "WINDOWS/VERSION/BUILD"
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement:
        if (reader.name() == QLatin1String("IMAGE")) {
          image = reader.attributes().value(QLatin1String("INDEX")).toInt();
          // Drops the elements around the image, so that paths start inside it.
          path.clear();
          if (image == bootIndex) found = WindowsSetup{.setupImage = bootIndex};
        } else {
          path += (path.isEmpty() ? QString() : QStringLiteral("/")) + reader.name().toString();
        }
        break;
      case QXmlStreamReader::EndElement:
        // Leaving an element cuts the last part off: "WINDOWS/VERSION/BUILD" becomes
        // "WINDOWS/VERSION", and "WINDOWS" becomes empty.
        if (reader.name() == QLatin1String("IMAGE")) image = 0;
        else path = path.section(u'/', 0, -2);
        break;
      case QXmlStreamReader::Characters:
        // Text of the other images is passed over, as they have the same paths.
        if (image != bootIndex || !found) break;
        if (path == QLatin1String("WINDOWS/ARCH")) {
          // PROCESSOR_ARCHITECTURE numbers: 0 x86, 9 x64, 12 ARM64.
          switch (reader.text().toInt()) {
            case 0: found->arch = WindowsSetup::Arch::x86; break;
            case 9: found->arch = WindowsSetup::Arch::amd64; break;
            case 12: found->arch = WindowsSetup::Arch::arm64; break;
            default: found->arch = WindowsSetup::Arch::other;
          }
        } else if (path == QLatin1String("WINDOWS/VERSION/BUILD")) {
          found->build = reader.text().toInt();
        }
        break;
      default: break;
    }
  }
  // An error discards even what was already found, since the text may have stopped before the
  // architecture or build.
  if (reader.hasError()) return std::nullopt;
  return found;
}

std::optional<int> parseBootIndex(const QString& info) {
  // The multiline option lets `^` and `$` match at each line of the listing: a line "Boot Index:
  // 2" gives 2.
  const auto match = QRegularExpression(QStringLiteral(R"(^Boot Index:\s*(\d+)\s*$)"), QRegularExpression::MultilineOption).match(info);
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(1).toInt();
}

std::optional<WindowsSetup> readWindowsSetup(const QString& wimlib, const QString& path) {
  const ToolOutput info = runTool(wimlib, {QStringLiteral("info"), path});
  if (info.code != 0) return std::nullopt;
  const std::optional<int> boot = parseBootIndex(info.text());
  // An index of 0 means that no image is marked bootable.
  if (!boot || *boot == 0) return std::nullopt;
  const ToolOutput xml = runTool(wimlib, {QStringLiteral("info"), path, QStringLiteral("--xml")});
  if (xml.code != 0) return std::nullopt;
  // Passes the raw bytes rather than `text()`, because the parser does its own UTF-16 decoding.
  return parseWimXml(xml.data, *boot);
}

}  // namespace quorvel
