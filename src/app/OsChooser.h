// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/catalogue/Resolution.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimer;

namespace quorvel::app {

// One catalogue the chooser shows, and whose list it is.
struct ShownCatalogue {
  QString whose;       // "Quorvel" for the bundled one; named only where several are shown
  QString keysFolder;  // the keys its entries' signatures are judged by
  std::optional<Catalogue> catalogue;
  QString problem;     // where it can't be read: why, in the user's words
  QStringList notes;   // the lists it names that can't be read now, and why

  friend bool operator==(const ShownCatalogue&, const ShownCatalogue&) = default;
};

// The catalogues to choose from. The bundled one is always there (a local
// file), or the words that say why it can't be read.
QList<ShownCatalogue> loadCatalogues();

// "Choose an OS…": the catalogues' entries under their groups, a search
// that filters them as typed, and for the selected entry its current
// release, looked up in the background as it is selected. Choosing an
// entry hands over its release once found; a failure to find it is said on
// the entry, and nothing is chosen.
class OsChooser : public QDialog {
public:
  using Chosen = std::function<void(const CatalogueEntry& entry, const ResolvedEntry& release)>;
  OsChooser(QList<ShownCatalogue> catalogues, QStringList extraCertificates, Chosen chosen, QWidget* parent = nullptr);
  ~OsChooser() override;

  struct Views {
    QLabel* dated = nullptr;  // "Catalogue of …", or why it can't be read
    QLineEdit* search = nullptr;
    QListWidget* list = nullptr;  // group headings (not selectable), then their entries
    QLabel* name = nullptr;       // the selected entry's
    QLabel* details = nullptr;    // its description, release (or why it can't be found), and who vouches for it
    QPushButton* choose = nullptr;
    QPushButton* cancel = nullptr;
  };
  const Views& views() const { return ui; }
  // Fetches behind the dialog what needs the network: the lists the first
  // catalogue names (Raspberry Pi's) and the catalogue at `address` (the
  // user's; none where empty). Shown as they come, the selection kept.
  void fetchOthers(const QUrl& address);
  // How many such fetches have ended, for whoever waits on them.
  int othersAnswered() const { return othersAnswered_; }
  // The entry selected now.
  const CatalogueEntry* selectedEntry() const;
  // How many look-ups have ended, for whoever waits on them.
  int lookupsAnswered() const { return lookupsAnswered_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct Looking {
    friend bool operator==(const Looking&, const Looking&) = default;
  };
  using Lookup = std::variant<Looking, ResolvedEntry, ResolveFailure>;
  // An entry by its catalogue's position and its own id.
  using Key = std::pair<int, QString>;

  void fill();
  void showCatalogues(QList<ShownCatalogue> catalogues);
  void filter(const QString& text);
  void lookUp(const Key& key);
  void answered(const Key& key, const std::variant<ResolvedEntry, ResolveFailure>& result);
  void choosePressed();
  void showSelected();
  std::optional<Key> selectedKey() const;
  const CatalogueEntry* entryFor(const Key& key) const;

  QList<ShownCatalogue> catalogues_;
  QStringList certificates_;
  Chosen chosen_;
  Views ui;
  std::map<Key, Lookup> lookups_;
  std::optional<Key> wanted_;  // chosen while it was being looked up
  QTimer* lookupDelay_ = nullptr;  // a selection looked up once it rests, not each one the arrows pass
  int lookupsAnswered_ = 0;
  int othersAnswered_ = 0;
  // The look-ups still running stop when the dialog goes.
  std::shared_ptr<std::atomic<bool>> closed_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace quorvel::app
