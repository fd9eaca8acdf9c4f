// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OsChooser.h"

#include "app/Style.h"
#include "core/system/Log.h"
#include "core/words/ByteCount.h"
#include "core/words/CatalogueWords.h"
#include "core/words/Localization.h"
#include "network/CatalogueFetch.h"
#include "network/CatalogueResolve.h"
#include "platform/Locations.h"
#include "platform/Queues.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel::app {

namespace {

// An item's entry: its catalogue's position and its id. Headings have none.
constexpr int catalogueRole = Qt::UserRole;
// Whether this role holds a valid value is also how the rest of the code tells an entry's row from
// a heading's.
constexpr int entryRole = Qt::UserRole + 1;

// The locale's long form without the weekday: "January 3, 2027", "3. Januar 2027".
QString dateText(const QDate& date) {
  const QLocale locale;
  // Takes the day name out of the format before the date is written, with the Latin or Arabic
  // comma and the spaces after it: "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy".
  static const QRegularExpression weekday(QStringLiteral("d{4}[,\u060C]?\\s*"));
  return westernDigits(locale.toString(date, locale.dateFormat(QLocale::LongFormat).remove(weekday)), locale);
}

// An id or a name reads left to right, also in a right-to-left window.
QString isolated(const QString& text) { return isRTL() ? QChar(0x2068) + text + QChar(0x2069) : text; }

}  // namespace

// Returns one item whether or not the file could be read: with its catalogue, or with the
// problem's words and no catalogue. Callers look at `catalogue` before using it.
QList<ShownCatalogue> loadCatalogues() {
  const QString folder = platform::locations().catalogue;
  ShownCatalogue bundled{.whose = QStringLiteral("Quorvel"), .keysFolder = folder + QStringLiteral("/keys")};
  auto read = readCatalogue(folder + QStringLiteral("/catalogue.json"));
  // The first problem goes to the log with its place in the file; the user gets one general
  // sentence instead.
  if (const auto* problems = std::get_if<QList<CatalogueProblem>>(&read)) {
    const CatalogueProblem& first = problems->first();
    log(QStringLiteral("catalogue: ") + folder + QStringLiteral("/catalogue.json unusable: ") + first.where + QStringLiteral(": ") +
        first.what);
    bundled.problem = L("Quorvel's catalogue of systems can't be read. Reinstall Quorvel.");
  } else {
    bundled.catalogue = std::get<Catalogue>(std::move(read));
  }
  return {bundled};
}

OsChooser::OsChooser(QList<ShownCatalogue> catalogues, QStringList extraCertificates, Chosen chosen, QWidget* parent)
    : QDialog(parent), catalogues_(std::move(catalogues)), certificates_(std::move(extraCertificates)), chosen_(std::move(chosen)) {
  setWindowTitle(L("Choose an OS"));
  auto* layout = new QVBoxLayout(this);
  ui.dated = new QLabel;
  ui.dated->setWordWrap(true);
  useSecondaryColor(ui.dated);
  ui.search = new QLineEdit;
  ui.search->setPlaceholderText(L("Search"));
  ui.search->setAccessibleName(L("Search"));
  ui.search->setClearButtonEnabled(true);
  ui.search->installEventFilter(this);
  connect(ui.search, &QLineEdit::textChanged, this, &OsChooser::filter);

  ui.list = new QListWidget;
  ui.list->setAccessibleName(L("Operating systems"));
  ui.list->setSelectionMode(QAbstractItemView::SingleSelection);
  ui.list->setWordWrap(true);
  ui.list->setSpacing(2);  // the entries apart, each its two lines
  ui.list->installEventFilter(this);
  connect(ui.list, &QListWidget::currentItemChanged, this, &OsChooser::showSelected);
  connect(ui.list, &QListWidget::itemDoubleClicked, this, &OsChooser::choosePressed);
  // Each start() begins the 300 ms again, so three entries passed 100 ms apart end in one look-up,
  // the last one's. The selection is read when the timer fires, not when it was started. Anything
  // already in `lookups_` is left alone, a failure too: only Choose tries that again.
  lookupDelay_ = new QTimer(this);
  lookupDelay_->setSingleShot(true);
  lookupDelay_->setInterval(300);
  connect(lookupDelay_, &QTimer::timeout, this, [this] {
    if (const std::optional<Key> key = selectedKey(); key && !lookups_.contains(*key)) lookUp(*key);
  });

  // The selected entry, beside the list.
  auto* about = new QWidget;
  auto* aboutStack = new QVBoxLayout(about);
  aboutStack->setContentsMargins(scaled(8), 0, 0, 0);
  ui.name = new QLabel;
  QFont bold = ui.name->font();
  bold.setBold(true);
  ui.name->setFont(bold);
  ui.name->setWordWrap(true);
  ui.details = new QLabel;
  ui.details->setWordWrap(true);
  ui.details->setAlignment(Qt::AlignLeading | Qt::AlignTop);
  ui.details->setTextInteractionFlags(Qt::TextSelectableByMouse);
  aboutStack->addWidget(ui.name);
  aboutStack->addWidget(ui.details);
  aboutStack->addStretch();
  auto* middle = new QHBoxLayout;
  middle->addWidget(ui.list, 3);
  middle->addWidget(about, 2);

  auto* buttons = new QDialogButtonBox;
  ui.cancel = buttons->addButton(L("Cancel"), QDialogButtonBox::RejectRole);
  ui.choose = buttons->addButton(L("Choose"), QDialogButtonBox::AcceptRole);
  // Return chooses, wherever the focus is; the list and the search leave it to the dialog.
  ui.choose->setDefault(true);
  // In a dialog an auto-default button takes over Return while it has the focus; without this,
  // Return on Cancel would close the dialog.
  ui.cancel->setAutoDefault(false);
  connect(ui.cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui.choose, &QPushButton::clicked, this, &OsChooser::choosePressed);

  layout->addWidget(ui.dated);
  layout->addWidget(ui.search);
  layout->addLayout(middle, 1);
  layout->addWidget(buttons);
  setTabOrder(ui.search, ui.list);
  setTabOrder(ui.list, ui.choose);
  setTabOrder(ui.choose, ui.cancel);
  resize(scaled(640), scaled(460));
  // Comes after every widget and the timer are made: filling ends in filter() and showSelected(),
  // which use the search, the labels, the Choose button and `lookupDelay_`.
  fill();
  ui.search->setFocus();
}

// Nothing waits for the background work here. Each task holds its own share of the flag, so it can
// still read it after the dialog is gone, and its answer is dropped on the main thread because its
// QPointer is null by then.
OsChooser::~OsChooser() { closed_->store(true); }

// Appends rows and never clears them, so a caller that fills again empties the list first, as
// showCatalogues() does. This member hides the function of the same name that puts values into
// texts, which is why that one is written quorvel::fill.
void OsChooser::fill() {
  QStringList dates;
  const bool several = catalogues_.size() > 1;
  for (int index = 0; index < catalogues_.size(); ++index) {
    const ShownCatalogue& shown = catalogues_[index];
    const QString prefix = several ? shown.whose + QStringLiteral(": ") : QString();
    // An unread catalogue adds its problem to the top line and no rows; its notes aren't shown
    // either.
    if (!shown.catalogue) {
      dates << prefix + shown.problem;
      continue;
    }
    // Another's list carries no date of its own: it is as the server gave it just now.
    dates << (shown.catalogue->date.isValid() ? prefix + quorvel::fill(L("Catalogue of %@"), {dateText(shown.catalogue->date)})
                                              : quorvel::fill(L("The catalogue at %@"), {shown.whose}));
    dates << shown.notes;
    for (const CatalogueGroup& group : shown.catalogue->groups) {
      bool any = false;
      for (const CatalogueEntry& entry : shown.catalogue->entries) {
        if (entry.group != group.id) continue;
        // The heading is made at the group's first entry, so a group without entries leaves no
        // empty heading behind.
        if (!any) {
          // A heading: read, never selected; the arrow keys pass over it.
          auto* heading = new QListWidgetItem(prefix + group.name, ui.list);
          QFont font = ui.list->font();
          font.setBold(true);
          heading->setFont(font);
          heading->setFlags(Qt::NoItemFlags);
          // An item without flags counts as disabled and would be drawn greyed; the active text
          // colour keeps the heading readable.
          heading->setForeground(ui.list->palette().color(QPalette::Active, QPalette::Text));
          any = true;
        }
        auto* item = new QListWidgetItem(entry.name + u'\n' + entry.description, ui.list);
        // The position counts only for `catalogues_` as it is now: whoever replaces that list has
        // to build the rows again.
        item->setData(catalogueRole, index);
        item->setData(entryRole, entry.id);
      }
    }
  }
  ui.dated->setText(dates.join(u'\n'));
  // The rows are new and all visible, so the search text already typed is applied to them again.
  filter(ui.search->text());
}

// Returns without starting anything, and without counting in `othersAnswered_`, when the first
// catalogue names no lists and no address is given. Otherwise one background task does both
// fetches, one after the other, and shows them together at the end.
void OsChooser::fetchOthers(const QUrl& address) {
  if (catalogues_.isEmpty()) return;
  // A copy, taken on the main thread, so the task never reads `catalogues_` while the dialog may
  // be changing it.
  const ShownCatalogue first = catalogues_.first();
  if ((!first.catalogue || first.catalogue->lists.isEmpty()) && address.isEmpty()) return;
  platform::runInBackground(platform::Priority::userInitiated, [dialog = QPointer<OsChooser>(this), first, address,
                                                                certificates = certificates_, closed = closed_] {
    const auto stop = [closed] { return closed->load(); };
    // The first catalogue keeps position 0 and the fetched one comes after it. Keys such as {0,
    // id} therefore still name the same entry afterwards, and `lookups_`, which isn't cleared,
    // stays right for them.
    QList<ShownCatalogue> shown{first};
    if (first.catalogue && !first.catalogue->lists.isEmpty()) {
      CatalogueWithLists merged = withLists(*first.catalogue, certificates, stop);
      shown[0].catalogue = std::move(merged.catalogue);
      // A list that can't be read costs only a note at the top; the merged catalogue is shown all
      // the same.
      for (const CatalogueWithLists::Unread& unread : std::as_const(merged.unread))
        shown[0].notes << quorvel::fill(L("The list at %@ can't be read now: %@"), {unread.list.address.host(), describe(unread.failure)});
    }
    if (!address.isEmpty()) {
      // Its entries are judged by the keys Quorvel bundles: a key fetched beside its list would vouch for nothing.
      ShownCatalogue other{.whose = address.host(), .keysFolder = first.keysFolder};
      auto fetched = fetchCatalogue(address, certificates, stop);
      if (auto* catalogue = std::get_if<Catalogue>(&fetched)) other.catalogue = std::move(*catalogue);
      else other.problem = describe(std::get<CatalogueFetchFailure>(fetched));
      shown << other;
    }
    // The pointer is tested on the main thread, where the dialog is also destroyed, so it can't go
    // between the test and the call.
    platform::runOnMain([dialog, shown] {
      if (dialog) dialog->showCatalogues(shown);
    });
  });
}

void OsChooser::showCatalogues(QList<ShownCatalogue> catalogues) {
  // Read before the rows are cleared, since the key comes from the current item.
  const std::optional<Key> selected = selectedKey();
  catalogues_ = std::move(catalogues);
  {
    // Clearing the list and setting its current item would each call showSelected() halfway
    // through; it is called once below, when the selection is back.
    const QSignalBlocker quiet(ui.list);
    ui.list->clear();
    fill();
    // Looks for the same catalogue position and id among the new rows. If the entry is gone, the
    // selection stays as filter() left it: the first match while a search is typed, otherwise
    // none.
    for (int row = 0; selected && row < ui.list->count(); ++row) {
      QListWidgetItem* item = ui.list->item(row);
      if (item->data(entryRole).isValid() && Key{item->data(catalogueRole).toInt(), item->data(entryRole).toString()} == *selected)
        ui.list->setCurrentItem(item);
    }
  }
  showSelected();
  // Counted last, so whoever waits on the number finds the new rows and selection in place.
  ++othersAnswered_;
}

// Null for a position out of range, a catalogue that couldn't be read, or an id it doesn't hold.
// Callers check for that, except where the key was just read from the list's own selected row.
const CatalogueEntry* OsChooser::entryFor(const Key& key) const {
  if (key.first < 0 || key.first >= catalogues_.size() || !catalogues_[key.first].catalogue) return nullptr;
  return catalogues_[key.first].catalogue->find(key.second);
}

std::optional<OsChooser::Key> OsChooser::selectedKey() const {
  const QListWidgetItem* item = ui.list->currentItem();
  // A row hidden by the search counts as no selection, so it can be neither looked up nor chosen.
  if (!item || item->isHidden() || !item->data(entryRole).isValid()) return std::nullopt;
  return Key{item->data(catalogueRole).toInt(), item->data(entryRole).toString()};
}

const CatalogueEntry* OsChooser::selectedEntry() const {
  const std::optional<Key> key = selectedKey();
  return key ? entryFor(*key) : nullptr;
}

// Whether a heading shows is known only after its entries, so each is settled on reaching the next
// one, and the last after the loop. With rows A, a1, B, b1 and a search matching only b1, A is
// hidden on reaching B, and B stays because b1 set `headingShown`.
void OsChooser::filter(const QString& text) {
  const QString wanted = text.trimmed();
  QListWidgetItem* heading = nullptr;
  bool headingShown = false;
  QListWidgetItem* firstShown = nullptr;
  for (int row = 0; row < ui.list->count(); ++row) {
    QListWidgetItem* item = ui.list->item(row);
    if (!item->data(entryRole).isValid()) {
      if (heading) heading->setHidden(!headingShown);
      heading = item;
      headingShown = false;
      continue;
    }
    const CatalogueEntry* entry = entryFor({item->data(catalogueRole).toInt(), item->data(entryRole).toString()});
    const bool shown = entry && (wanted.isEmpty() || entry->name.contains(wanted, Qt::CaseInsensitive) ||
                                 entry->description.contains(wanted, Qt::CaseInsensitive) ||
                                 entry->id.contains(wanted, Qt::CaseInsensitive));
    item->setHidden(!shown);
    headingShown = headingShown || shown;
    if (shown && !firstShown) firstShown = item;
  }
  if (heading) heading->setHidden(!headingShown);
  // The selection stays on a shown entry: the first, where it was hidden or
  // where a search has begun. Opened, nothing is selected, so nobody is asked anything.
  QListWidgetItem* current = ui.list->currentItem();
  if ((current && current->isHidden()) || (!current && !wanted.isEmpty())) ui.list->setCurrentItem(firstShown);
  // With no match nothing stays selected, which disables Choose.
  if (!firstShown) ui.list->setCurrentItem(nullptr);
  // Called directly too, because the list signals only a changed current item, while the "no
  // match" words also depend on the search text.
  showSelected();
}

// Runs from the timer and from Choose. The task gets copies of the entry, keys folder and
// certificates, so it needs nothing of the dialog until its answer returns to the main thread.
void OsChooser::lookUp(const Key& key) {
  const CatalogueEntry* entry = entryFor(key);
  if (!entry) return;
  // Set before the task starts, so neither the timer nor a second press of Choose starts another
  // look-up for this entry. It also replaces an earlier failure.
  lookups_[key] = Looking{};
  platform::runInBackground(platform::Priority::userInitiated,
                            [dialog = QPointer<OsChooser>(this), key, entry = *entry, keys = catalogues_[key.first].keysFolder,
                             certificates = certificates_, closed = closed_] {
                              const auto result = resolveEntry(entry, keys, certificates, [closed] { return closed->load(); });
                              platform::runOnMain([dialog, key, result] {
                                if (dialog) dialog->answered(key, result);
                              });
                            });
}

// Keeps the result whether or not its entry is still selected, so coming back to it asks no server
// again. Then it refreshes the details, and last it completes a choice that was waiting for this
// entry.
void OsChooser::answered(const Key& key, const std::variant<ResolvedEntry, ResolveFailure>& result) {
  ++lookupsAnswered_;
  if (const auto* failure = std::get_if<ResolveFailure>(&result)) {
    lookups_[key] = *failure;
    log(QStringLiteral("catalogue: ") + key.second + QStringLiteral(" not found: ") + toText(failure->kind) + u' ' + failure->detail);
  } else {
    lookups_[key] = std::get<ResolvedEntry>(result);
  }
  if (selectedKey() == key) showSelected();
  if (wanted_ != key) return;
  // Cleared for a failure as well: the user then reads why and has to press Choose again.
  wanted_.reset();
  // Chosen while it was looked up: taken now, unless the user has since moved on.
  if (const auto* found = std::get_if<ResolvedEntry>(&result); found && selectedKey() == key) {
    if (chosen_) chosen_(*entryFor(key), *found);
    accept();
  }
}

// A release already found is handed over at once. While a look-up runs, only `wanted_` is set and
// answered() finishes the choice. With none yet, or a failed one, a new look-up starts, without
// the timer's delay.
void OsChooser::choosePressed() {
  const std::optional<Key> key = selectedKey();
  if (!key) return;
  const auto known = lookups_.find(*key);
  if (known != lookups_.end()) {
    if (const auto* found = std::get_if<ResolvedEntry>(&known->second)) {
      if (chosen_) chosen_(*entryFor(*key), *found);
      accept();
      return;
    }
  }
  // Choosing a second entry replaces the first, whose answer is then only stored.
  wanted_ = key;
  // Not looked up yet, or it failed: once more (the network may be back).
  if (known == lookups_.end() || std::holds_alternative<ResolveFailure>(known->second)) lookUp(*key);
  // After a failure, this puts the looking-up words back in place of the error.
  showSelected();
}

void OsChooser::showSelected() {
  const std::optional<Key> key = selectedKey();
  const CatalogueEntry* entry = key ? entryFor(*key) : nullptr;
  // Enabled during a look-up and after a failed one too, since choosePressed() can wait or try
  // again.
  ui.choose->setEnabled(entry != nullptr);
  if (!entry) {
    ui.name->clear();
    // The count includes hidden rows, so a list with no rows at all, as when no catalogue could be
    // read, doesn't blame the search.
    const bool none = ui.list->count() > 0 && !ui.search->text().trimmed().isEmpty();
    ui.details->setText(none ? L("No system in the catalogue matches this search.") : QString());
    return;
  }
  // One at a time, as each is selected and the selection rests: a
  // publisher's server is asked only about what the user looks at.
  if (!lookups_.contains(*key)) lookupDelay_->start();
  ui.name->setText(entry->name);
  QStringList lines{entry->description};
  const auto known = lookups_.find(*key);
  // An entry not asked about yet reads as being looked up, as the timer started above will soon do
  // it.
  const Lookup lookup = known != lookups_.end() ? known->second : Lookup{Looking{}};
  if (const auto* found = std::get_if<ResolvedEntry>(&lookup)) {
    // A list that dates its images (Raspberry Pi's) names them by the date; the other lists give none
    // of their own: the catalogue's is when its facts were gathered.
    const QDate released = entry->listed ? entry->listed->released : QDate();
    const QDate gathered = catalogues_[key->first].catalogue->date;
    // A version "2027-01-03" with that same release date gives only "Released January 3, 2027",
    // not the date twice.
    if (released.isValid() && found->version == released.toString(Qt::ISODate))
      lines << quorvel::fill(L("Released %@"), {dateText(released)});
    else if (released.isValid() || gathered.isValid())
      lines << quorvel::fill(L("Version %@, as of %@"), {isolated(found->version), dateText(released.isValid() ? released : gathered)});
    else
      lines << quorvel::fill(L("Version %@"), {isolated(found->version)});
    lines << quorvel::fill(L("From %@"), {isolated(found->image.host())});
    if (found->size) lines << quorvel::fill(L("%@ to download"), {formatBytes(*found->size)});
  } else if (const auto* failure = std::get_if<ResolveFailure>(&lookup)) {
    lines << describe(*failure);
  } else {
    lines << L("Looking up the current release…");
  }
  // Added whatever the look-up says, so who vouches for the entry can be read before its release
  // is found.
  lines << vouchText(*entry);
  ui.details->setText(lines.join(QStringLiteral("\n\n")));
}

// Sees the keys of the search and the list before they do. Returning true keeps a key from its own
// widget once it has been passed to the other.
bool OsChooser::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // In the search, the arrows move in the list; in the list, typing goes to the search.
  if (watched == ui.search) {
    switch (key->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        // The event sent on comes through this filter again, now for the list; an arrow key
        // carries no text, so it isn't sent back to the search.
        QApplication::sendEvent(ui.list, event);
        return true;
      default: break;
    }
  } else if (watched == ui.list && !key->text().isEmpty() && key->text().at(0).isPrint() &&
             !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    // Return carries a control character, which isn't printable, so it still reaches the dialog;
    // Shift isn't excluded, so capitals can be typed. The focus moves first, so the following keys
    // go straight to the search.
    ui.search->setFocus();
    QApplication::sendEvent(ui.search, event);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace quorvel::app
