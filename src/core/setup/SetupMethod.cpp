// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/setup/SetupMethod.h"

#include <QList>
#include <algorithm>
#include <QRegularExpression>

namespace quorvel {

namespace {

// Works out from an image's own files how its system can be set up at first start, or why it
// can't. setupMethodOf is the full path: osReleaseValue gives the system's identity,
// installedVersion tells whether cloud-init is there, and noCloudLabels then decides about the
// seed. setupMethodOfInitFormat answers from a catalogue's word alone and uses none of these.
// Nothing is kept between calls but two compiled patterns.
QString unquoted(QString value) {
  value = value.trimmed();
  // The length test leaves a lone quote as it is, and quotes that don't pair stay too. One pair is
  // taken off, with no unescaping inside.
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
    value = value.mid(1, value.size() - 2);
  return value;
}

// The NoCloud file-system labels the image's cloud-init configuration names
// ("fs_label: system-boot" under NoCloud), where its datasources include
// NoCloud at all. A reading of the few keys that decide it, not of YAML.
// Absent where its datasources leave NoCloud out: no seed of any kind is read.
std::optional<QStringList> noCloudLabels(const QMap<QString, QByteArray>& configs) {
  bool noCloudListed = false;
  QStringList labels;
  static const QRegularExpression listed(QStringLiteral("^\\s*datasource_list\\s*:(.*)$"), QRegularExpression::MultilineOption);
  // The lazy capture stops before trailing blanks and a comment: "fs_label: system-boot  # x"
  // gives "system-boot". A line with '#' before the key doesn't match.
  static const QRegularExpression label(QStringLiteral("^\\s*fs_label\\s*:\\s*(\\S.*?)\\s*(#.*)?$"), QRegularExpression::MultilineOption);
  bool anyList = false;
  for (auto it = configs.cbegin(); it != configs.cend(); ++it) {
    const QString text = QString::fromUtf8(it.value());
    for (auto match = listed.globalMatch(text); match.hasNext();) {
      anyList = true;
      if (match.next().captured(1).contains(QLatin1String("NoCloud"))) noCloudListed = true;
    }
    for (auto match = label.globalMatch(text); match.hasNext();) labels << unquoted(match.next().captured(1));
  }
  // No list anywhere: cloud-init's own default, which has NoCloud.
  if (!anyList) noCloudListed = true;
  if (!noCloudListed) return std::nullopt;
  // An empty list still means that NoCloud is read, just with no label named; setupMethodOf treats
  // it differently from the absent result.
  return labels;
}

}  // namespace

QString osReleaseValue(const QByteArray& osRelease, const QString& key) {
  for (const QByteArray& line : osRelease.split('\n')) {
    const QString text = QString::fromUtf8(line).trimmed();
    // With '=' in the test, ID doesn't take the ID_LIKE line; matching at the line's start keeps
    // VERSION_ID out. The first match wins.
    if (text.startsWith(key + u'=')) return unquoted(text.mid(key.size() + 1));
  }
  return {};
}

QString installedVersion(const QByteArray& dpkgStatus, const QString& package) {
  QString name;
  QString version;
  bool installed = false;
  // Stanzas apart by blank lines; one more blank line ends the last.
  for (const QByteArray& line : (dpkgStatus + "\n\n").split('\n')) {
    if (line.trimmed().isEmpty()) {
      // Judged only at the stanza's end, when all its fields are in. A stanza of the right name
      // that isn't installed is dropped and the search goes on.
      if (name == package && installed) {
        // "22.4.2-1+deb12u1", "1:24.1.3-0ubuntu3": the upstream version.
        if (const qsizetype colon = version.indexOf(u':'); colon >= 0) version = version.mid(colon + 1);
        return version.section(u'-', 0, 0);
      }
      name.clear();
      version.clear();
      installed = false;
    } else if (line.startsWith("Package: ")) {
      name = QString::fromUtf8(line.mid(9)).trimmed();
    } else if (line.startsWith("Version: ")) {
      version = QString::fromUtf8(line.mid(9)).trimmed();
    } else if (line.startsWith("Status: ")) {
      // The leading blank matters: "install ok installed" passes, "purge ok not-installed"
      // doesn't.
      installed = line.trimmed().endsWith(" installed");
    }
  }
  return {};
}

// No image is read here, so the target and the system's name keep their defaults; the first two
// words also leave the seed at onCidata.
std::optional<SetupMethod> setupMethodOfInitFormat(const QString& initFormat) {
  SetupMethod method;
  if (initFormat == QLatin1String("systemd")) method.kind = SetupMethod::Kind::firstRunScript;
  else if (initFormat == QLatin1String("cloudinit")) method.kind = SetupMethod::Kind::cloudInit;
  else if (initFormat == QLatin1String("cloudinit-rpi")) {
    method.kind = SetupMethod::Kind::cloudInit;
    method.seed = SetupMethod::Seed::onBootVolume;
  } else {
    return std::nullopt;
  }
  return method;
}

SetupMethod setupMethodOf(const SystemFacts& facts) {
  SetupMethod method;
  if (!facts.osRelease) {
    method.unknown = SetupMethod::Unknown::noRoot;
    return method;
  }
  method.system = osReleaseValue(*facts.osRelease, QStringLiteral("PRETTY_NAME"));
  const QString id = osReleaseValue(*facts.osRelease, QStringLiteral("ID"));
  const QString like = osReleaseValue(*facts.osRelease, QStringLiteral("ID_LIKE"));
  // A missing dpkg status gives an empty version, and so counts as cloud-init not being installed.
  const QString cloudInit = facts.dpkgStatus ? installedVersion(*facts.dpkgStatus, QStringLiteral("cloud-init")) : QString();
  if (!cloudInit.isEmpty()) {
    method.kind = SetupMethod::Kind::cloudInit;
    method.target = {.version = cloudInit,
                     .debianLocales = id == QLatin1String("debian") || id == QLatin1String("raspbian") || like.contains(QLatin1String("debian"))};
    // Ubuntu builds every locale it is asked for; Debian only those listed.
    if (id == QLatin1String("ubuntu")) method.target.debianLocales = false;
    const std::optional<QStringList> read = noCloudLabels(facts.cloudConfigs);
    if (!read) {
      // Takes back the kind set above: cloud-init is installed but would read no seed.
      method.kind = SetupMethod::Kind::none;
      method.unknown = SetupMethod::Unknown::noNoCloud;
      return method;
    }
    const QStringList& labels = *read;
    // Without the empty test, a volume with no label would match an fs_label of "". Case is
    // ignored, so "SYSTEM-BOOT" on the volume matches "system-boot" in the configuration.
    const bool namesBoot = !facts.bootLabel.isEmpty() &&
                           std::any_of(labels.cbegin(), labels.cend(),
                                       [&](const QString& label) { return label.compare(facts.bootLabel, Qt::CaseInsensitive) == 0; });
    method.seed = namesBoot ? SetupMethod::Seed::onBootVolume : SetupMethod::Seed::onCidata;
    return method;
  }
  // Reached only without cloud-init, which wins where an image has both. The script needs both
  // halves: cmdline.txt to start it from and the root's firstboot.
  if (facts.bootHasCmdline && facts.hasFirstBootScript) {
    method.kind = SetupMethod::Kind::firstRunScript;
    return method;
  }
  method.unknown = SetupMethod::Unknown::noCloudInit;
  return method;
}

}  // namespace quorvel
