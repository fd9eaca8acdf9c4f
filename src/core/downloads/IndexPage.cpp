// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/downloads/IndexPage.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

namespace quorvel {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Whether `text` at `at` begins with `word`, ignoring ASCII case.
bool startsWithAt(QByteArrayView text, qsizetype at, QByteArrayView word) {
  if (at + word.size() > text.size()) return false;
  for (qsizetype index = 0; index < word.size(); ++index)
    if (lower(text[at + index]) != word[index]) return false;
  return true;
}

// Where `word` (lower case) next begins in `text` from `at`, ignoring case; -1 if nowhere.
qsizetype findFrom(QByteArrayView text, qsizetype at, QByteArrayView word) {
  for (; at + word.size() <= text.size(); ++at)
    if (startsWithAt(text, at, word)) return at;
  return -1;
}

// An attribute value as the page wrote it, its character references replaced
// (the servers write & as &amp; inside href).
QByteArray unescaped(QByteArrayView value) {
  QByteArray out;
  for (qsizetype at = 0; at < value.size(); ++at) {
    if (value[at] != '&') {
      out += value[at];
      continue;
    }
    const qsizetype end = value.indexOf(';', at);
    if (end < 0 || end - at > 10) {
      out += '&';
      continue;
    }
    const QByteArray name = value.sliced(at + 1, end - at - 1).toByteArray();
    std::optional<char32_t> code;
    if (name == "amp") code = U'&';
    else if (name == "lt") code = U'<';
    else if (name == "gt") code = U'>';
    else if (name == "quot") code = U'"';
    else if (name == "apos") code = U'\'';
    else if (name.startsWith('#')) {
      bool ok = false;
      const uint number = name.startsWith("#x") || name.startsWith("#X") ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok);
      if (ok && number > 0 && number <= 0x10FFFF) code = char32_t(number);
    }
    if (!code) {
      out += '&';
      continue;
    }
    out += QString::fromUcs4(&*code, 1).toUtf8();
    at = end;
  }
  return out;
}

// The href of the <a …> tag whose attributes run from `at` to the tag's end;
// `at` is left after the tag.
std::optional<QByteArray> hrefOf(QByteArrayView page, qsizetype& at) {
  std::optional<QByteArray> href;
  while (at < page.size()) {
    while (at < page.size() && (isSpace(page[at]) || page[at] == '/')) ++at;
    if (at >= page.size()) break;
    if (page[at] == '>') {
      ++at;
      break;
    }
    const qsizetype nameStart = at;
    while (at < page.size() && !isSpace(page[at]) && page[at] != '=' && page[at] != '>' && page[at] != '/') ++at;
    const QByteArray name = page.sliced(nameStart, at - nameStart).toByteArray().toLower();
    while (at < page.size() && isSpace(page[at])) ++at;
    QByteArrayView value;
    if (at < page.size() && page[at] == '=') {
      ++at;
      while (at < page.size() && isSpace(page[at])) ++at;
      if (at < page.size() && (page[at] == '"' || page[at] == '\'')) {
        const char quote = page[at];
        const qsizetype end = page.indexOf(quote, at + 1);
        if (end < 0) return std::nullopt;  // the page ends inside the value
        value = page.sliced(at + 1, end - at - 1);
        at = end + 1;
      } else {
        const qsizetype valueStart = at;
        while (at < page.size() && !isSpace(page[at]) && page[at] != '>') ++at;
        value = page.sliced(valueStart, at - valueStart);
      }
    }
    if (name == "href" && !href) href = unescaped(value);
  }
  return href;
}

// The file a link's target names in the page's own folder, or absent.
std::optional<QString> fileNamed(QByteArray href) {
  href = href.trimmed();
  // A name with a colon is written "./name" so it isn't read as a scheme.
  if (href.startsWith("./")) href = href.mid(2);
  else if (href.contains(':')) return std::nullopt;
  if (href.isEmpty() || href.contains('/') || href.contains('?') || href.contains('#') || href.contains('\\'))
    return std::nullopt;
  const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(href));
  if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/')) return std::nullopt;
  for (const QChar c : name)
    if (c.category() == QChar::Other_Control) return std::nullopt;
  return name;
}

// The names of the page's own folder's files, or (`folders`) of its subfolders.
QStringList listed(QByteArrayView html, bool folders) {
  QStringList names;
  QSet<QString> seen;
  qsizetype at = 0;
  while ((at = html.indexOf('<', at)) >= 0) {
    if (startsWithAt(html, at, "<!--")) {
      const qsizetype end = html.indexOf(QByteArrayView("-->"), at + 4);
      if (end < 0) break;
      at = end + 3;
      continue;
    }
    // Text in a script or a style is no link, whatever it looks like.
    bool skipped = false;
    for (const QByteArrayView element : {QByteArrayView("script"), QByteArrayView("style")}) {
      if (startsWithAt(html, at + 1, element) && at + 1 + element.size() < html.size() &&
          (isSpace(html[at + 1 + element.size()]) || html[at + 1 + element.size()] == '>')) {
        const qsizetype end = findFrom(html, at + 1, QByteArray("</") + element.toByteArray());
        at = end < 0 ? html.size() : end + 1;
        skipped = true;
        break;
      }
    }
    if (skipped) continue;
    if (!startsWithAt(html, at + 1, "a") || at + 2 >= html.size() || !isSpace(html[at + 2])) {
      ++at;
      continue;
    }
    at += 2;
    const std::optional<QByteArray> href = hrefOf(html, at);
    if (!href) continue;
    // A subfolder's link ends in its one slash ("24.04/").
    QByteArray target = href->trimmed();
    if (target.endsWith('/') != folders) continue;
    if (folders) target.chop(1);
    const std::optional<QString> name = fileNamed(target);
    if (!name || seen.contains(*name)) continue;
    seen.insert(*name);
    names << *name;
  }
  return names;
}

}  // namespace

QStringList filesListed(QByteArrayView html) { return listed(html, false); }

QStringList foldersListed(QByteArrayView html) { return listed(html, true); }

}  // namespace quorvel
