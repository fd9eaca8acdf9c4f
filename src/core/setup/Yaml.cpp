// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/setup/Yaml.h"

namespace quorvel {

QString yamlQuoted(QStringView text) {
  QString quoted;
  quoted.reserve(text.size() + 2);
  quoted += u'"';
  for (const QChar c : text) {
    const char16_t unit = c.unicode();
    switch (unit) {
      case u'"': quoted += QStringLiteral("\\\""); continue;
      case u'\\': quoted += QStringLiteral("\\\\"); continue;
      case u'\n': quoted += QStringLiteral("\\n"); continue;
      case u'\r': quoted += QStringLiteral("\\r"); continue;
      case u'\t': quoted += QStringLiteral("\\t"); continue;
      default: break;
    }
    // Control characters, YAML's own line breaks (NEL, LS, PS) and the byte
    // order mark aren't printable there: escaped. Other Unicode stays as UTF-8.
    if (unit < 0x20 || unit == 0x7f || (unit >= 0x80 && unit < 0xa0) || unit == 0x2028 || unit == 0x2029 || unit == 0xfeff) {
      quoted += QStringLiteral("\\u%1").arg(unit, 4, 16, QChar(u'0'));
      continue;
    }
    quoted += c;
  }
  quoted += u'"';
  return quoted;
}

}  // namespace quorvel
