// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/LivePersistence.h"

#include <QList>
#include <QRegularExpression>

namespace quorvel {

Persistence persistenceFor(LiveSystem::Family family) {
  if (family == LiveSystem::Family::casper) return {"persistent", QStringLiteral("casper-rw"), {}};
  return {"persistence", QStringLiteral("persistence"), "/ union\n"};
}

std::optional<PersistenceOffer> persistenceOffer(qint64 imageFiles, qint64 stickSize) {
  constexpr qint64 mebibyte = 1024 * 1024;
  // The files with a tenth more and 64 MiB for what the patch and the file
  // system take; the table and alignment take the first and last MiB.
  const qint64 fat = (imageFiles + imageFiles / 10 + 64 * mebibyte + mebibyte - 1) / mebibyte * mebibyte;
  const qint64 most = (stickSize - fat - 2 * mebibyte) / mebibyte * mebibyte;
  if (imageFiles < 0 || most < PersistenceOffer::least) return std::nullopt;
  return PersistenceOffer{fat, most};
}

std::optional<PersistenceSize> parsePersistenceSize(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.compare(QStringLiteral("rest"), Qt::CaseInsensitive) == 0) return PersistenceRest{};
  static const QRegularExpression form(QStringLiteral("^(\\d+(?:\\.\\d+)?)\\s*([KMGT])(iB|B)?$"),
                                       QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = form.match(trimmed);
  if (!match.hasMatch()) return std::nullopt;
  const double number = match.captured(1).toDouble();
  const double base = match.captured(3).compare(QStringLiteral("B"), Qt::CaseInsensitive) == 0 ? 1000.0 : 1024.0;
  const int power = QStringLiteral("KMGT").indexOf(match.captured(2).toUpper()) + 1;
  double bytes = number;
  for (int step = 0; step < power; ++step) bytes *= base;
  if (bytes < 1 || bytes > 9.0e18) return std::nullopt;
  return static_cast<qint64>(bytes);
}

namespace {

// Where "---" stands in `line` as a word of its own, or -1.
qsizetype dashesIn(QByteArrayView line) {
  for (qsizetype at = line.indexOf("---"); at >= 0; at = line.indexOf("---", at + 1)) {
    const bool before = at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t';
    const bool after = at + 3 == line.size() || line[at + 3] == ' ' || line[at + 3] == '\t';
    if (before && after) return at;
  }
  return -1;
}

// `line` less its carriage return and, where it goes on in the next, its backslash.
QByteArrayView body(const QByteArray& line, bool continues) {
  QByteArrayView view(line);
  if (view.endsWith('\r')) view.chop(1);
  if (continues && view.endsWith('\\')) view.chop(1);
  return view;
}

}  // namespace

QByteArray withPersistence(QByteArrayView config, LiveSystem::Family family) {
  const QByteArray word = persistenceFor(family).word;
  QList<QByteArray> lines = QByteArray(config.data(), config.size()).split('\n');
  // A kernel line continued with backslashes is one line to GRUB: read and patched whole.
  for (const LogicalLine& logical : logicalLines(lines)) {
    if (kernelLineFamily(logical.text) != family || logical.text.simplified().split(' ').contains(word)) continue;
    // Before "---" where there is one: the words after it are the installed system's.
    bool placed = false;
    for (qsizetype index = logical.first; index <= logical.last && !placed; ++index) {
      QByteArray& line = lines[index];
      const qsizetype dashes = dashesIn(body(line, index < logical.last));
      if (dashes < 0) continue;
      if (dashes == 0) line.insert(0, word + ' ');
      else line.insert(dashes - 1, ' ' + word);
      placed = true;
    }
    if (placed) continue;
    // Else at the end of its last line, which goes on in no other.
    QByteArray& last = lines[logical.last];
    const qsizetype end = body(last, false).size();
    if (logical.first == logical.last && QByteArrayView(last).first(end).trimmed().isEmpty()) continue;
    last.insert(end, ' ' + word);
  }
  return lines.join('\n');
}

QString fatVolumeName(const QString& volumeId) {
  QString name;
  for (const QChar character : volumeId.toUpper()) {
    if (name.size() == 11) break;
    const bool plain = (character >= u'A' && character <= u'Z') || (character >= u'0' && character <= u'9') ||
                       character == u'-';
    name += plain ? character : u'_';
  }
  while (name.endsWith(u'_')) name.chop(1);
  return name.isEmpty() ? QStringLiteral("LIVE") : name;
}

std::variant<QByteArray, ConfigRefusal> patchedConfig(QByteArrayView config, LiveSystem::Family family,
                                                      const QString& fatName) {
  QList<QByteArray> lines = QByteArray(config.data(), config.size()).split('\n');
  static const QRegularExpression byLabel(QStringLiteral("(\\s)(--label|-l)(\\s+)(\"[^\"]*\"|'[^']*'|\\S+)"));
  for (QByteArray& line : lines) {
    const QList<QByteArray> words = line.simplified().split(' ');
    if (words.value(0) != "search") continue;
    if (words.contains("--fs-uuid") || words.contains("-u")) return ConfigRefusal::searchesByUuid;
    QString text = QString::fromUtf8(line);
    text.replace(byLabel, QStringLiteral("\\1\\2\\3\"") + fatName + u'"');
    line = text.toUtf8();
  }
  return withPersistence(lines.join('\n'), family);
}

}  // namespace quorvel
