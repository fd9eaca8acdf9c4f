// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

namespace quorvel {

// `text` as a YAML double-quoted scalar: whatever it holds (quotes, ':',
// '#', leading blanks, line breaks, any Unicode) reads back as typed, and
// nothing in it is taken for YAML's own syntax.
QString yamlQuoted(QStringView text);

}  // namespace quorvel
