// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace quorvel {

// Whether `text` holds an OpenPGP clearsigned message (its header on a line
// of its own, blanks after it allowed as gpgv allows them).
bool isClearsigned(QByteArrayView text);

// The signed part of a clearsigned message worked out by hand, dash-escaping
// undone; lines after its signature are no one's word. Only for when no
// signature tool can say what it covers.
QByteArray clearsignedBody(QByteArrayView message);

}  // namespace quorvel
