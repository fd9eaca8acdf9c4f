// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QStringList>

namespace quorvel {

// The files an HTML directory index (as Apache, nginx and lighttpd make
// them) links to in its own folder, in page order, each once: the targets
// of relative links with no folder, query, fragment or scheme, as plain
// (percent-decoded) names. Links to folders, to the parent, to sort orders
// and to other sites are left out, and so is anything inside scripts,
// styles and comments.
QStringList filesListed(QByteArrayView html);

// The subfolders it links to the same way ("24.04/" as "24.04"): where a
// publisher keeps one folder a release.
QStringList foldersListed(QByteArrayView html);

}  // namespace quorvel
