// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/setup/CloudInitSeed.h"

#include "core/setup/Yaml.h"

#include <QVersionNumber>

namespace quorvel {

namespace {

// cloud-init's keyboard module came with 23.1; before it, the file it writes.
bool hasKeyboardModule(const CloudInitTarget& target) {
  return QVersionNumber::fromString(target.version) >= QVersionNumber(23, 1);
}

}  // namespace

CloudInitSeed cloudInitSeed(const SystemSetup& setup, const CloudInitTarget& target, const QString& instanceId) {
  QString user = QStringLiteral("#cloud-config\n");
  if (!setup.hostName.isEmpty()) {
    user += QStringLiteral("preserve_hostname: false\nhostname: ") + yamlQuoted(setup.hostName) + u'\n';
  }
  if (!setup.locale.isEmpty()) {
    if (target.debianLocales) {
      // Debian's update-locale refuses a locale locale-gen didn't build, and
      // cloud-init then reports an error: it is listed first, its argument
      // given apart from the script so it is never read as shell.
      const QString line = setup.locale + (setup.locale.endsWith(QLatin1String(".UTF-8")) ? QStringLiteral(" UTF-8") : QString());
      user += QStringLiteral("bootcmd:\n  - [\"sh\", \"-c\", \"grep -qxF \\\"$1\\\" /etc/locale.gen || printf '%s\\\\n' \\\"$1\\\" >> "
                             "/etc/locale.gen\", \"sh\", ") +
              yamlQuoted(line) + QStringLiteral("]\n");
    }
    user += QStringLiteral("locale: ") + yamlQuoted(setup.locale) + u'\n';
  }
  if (!setup.timeZone.isEmpty()) user += QStringLiteral("timezone: ") + yamlQuoted(setup.timeZone) + u'\n';
  if (!setup.keyboard.isEmpty()) {
    if (hasKeyboardModule(target)) {
      user += QStringLiteral("keyboard:\n  layout: ") + yamlQuoted(setup.keyboard) + u'\n';
    } else {
      user += QStringLiteral("write_files:\n  - path: /etc/default/keyboard\n    permissions: \"0644\"\n    content: ") +
              yamlQuoted(QStringLiteral("XKBMODEL=\"pc105\"\nXKBLAYOUT=\"%1\"\nXKBVARIANT=\"\"\nXKBOPTIONS=\"\"\nBACKSPACE=\"guess\"\n")
                             .arg(setup.keyboard)) +
              u'\n';
    }
  }
  bool anyKeys = false;
  if (!setup.users.isEmpty()) {
    user += QStringLiteral("users:\n");
    for (const SetupUser& each : setup.users) {
      user += QStringLiteral("  - name: ") + yamlQuoted(each.name) + u'\n';
      user += QStringLiteral("    shell: /bin/bash\n");
      if (each.administrator) user += QStringLiteral("    groups: [\"sudo\"]\n    sudo: \"ALL=(ALL) ALL\"\n");
      // Locked unless said otherwise; hashed_passwd also reaches a user the image has already.
      if (!each.passwordHash.isEmpty())
        user += QStringLiteral("    lock_passwd: false\n    hashed_passwd: ") + yamlQuoted(each.passwordHash) + u'\n';
      if (!each.sshKeys.isEmpty()) {
        anyKeys = true;
        user += QStringLiteral("    ssh_authorized_keys:\n");
        for (const QString& key : each.sshKeys) user += QStringLiteral("      - ") + yamlQuoted(key.trimmed()) + u'\n';
      }
    }
  }
  // Keys given: nobody logs in over SSH by password.
  if (anyKeys) user += QStringLiteral("ssh_pwauth: false\n");

  QString meta = QStringLiteral("instance-id: ") + yamlQuoted(instanceId) + u'\n';
  if (!setup.hostName.isEmpty()) meta += QStringLiteral("local-hostname: ") + yamlQuoted(setup.hostName) + u'\n';

  CloudInitSeed seed{user.toUtf8(), meta.toUtf8(), std::nullopt};
  if (setup.wifi) {
    // Any wireless interface, whatever the machine names it; optional, so a
    // machine without one doesn't wait for it.
    QString network = QStringLiteral("network:\n  version: 2\n  wifis:\n    wireless:\n      match:\n        name: \"wl*\"\n"
                                     "      dhcp4: true\n      optional: true\n");
    if (!setup.wifi->country.isEmpty()) network += QStringLiteral("      regulatory-domain: ") + yamlQuoted(setup.wifi->country) + u'\n';
    network += QStringLiteral("      access-points:\n        ") + yamlQuoted(setup.wifi->ssid) + QStringLiteral(":\n          password: ") +
               yamlQuoted(setup.wifi->psk) + u'\n';
    seed.networkConfig = network.toUtf8();
  }
  return seed;
}

}  // namespace quorvel
