/*
 * Shows help panels in a window with contents, index and title search on the left and the panel
 * text on the right, and keeps one such window per help instance. Clicks in the tree or lists,
 * links in the text and viewer requests end in ShowPanel, which checks the id, extends the history
 * and has Display draw the panel. Back and Forward only move position_ within that history before
 * drawing. A document must be loaded before anything is drawn, since Display reads doc_ unchecked.
 */
#include "helpwindow.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <map>

#include "help_viewer.h"
#include "render.h"

namespace os2help {
namespace {

// Tree items (in column 0) and list items carry their panel id under this role; the click handlers
// read it back.
constexpr int kPanelRole = Qt::UserRole;

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

HelpWindow::HelpWindow() {
  auto* toolbar = addToolBar("Navigation");
  toolbar->setMovable(false);
  back_ = toolbar->addAction("Back", [this] { Back(); });
  forward_ = toolbar->addAction("Forward", [this] { Forward(); });
  toolbar->addSeparator();
  toolbar->addAction("Contents", [this] { ShowContents(); });
  toolbar->addAction("Index", [this] { ShowIndex(); });

  tabs_ = new QTabWidget;
  contents_ = new QTreeWidget;
  contents_->setHeaderHidden(true);
  tabs_->addTab(contents_, "Contents");

  auto* indexPage = new QWidget;
  auto* indexLayout = new QVBoxLayout(indexPage);
  indexFilter_ = new QLineEdit;
  indexFilter_->setPlaceholderText("Type a term");
  index_ = new QListWidget;
  indexLayout->addWidget(indexFilter_);
  indexLayout->addWidget(index_);
  tabs_->addTab(indexPage, "Index");

  auto* searchPage = new QWidget;
  auto* searchLayout = new QVBoxLayout(searchPage);
  searchText_ = new QLineEdit;
  searchText_->setPlaceholderText("Search in titles");
  results_ = new QListWidget;
  searchLayout->addWidget(searchText_);
  searchLayout->addWidget(results_);
  tabs_->addTab(searchPage, "Search");

  text_ = new QTextBrowser;
  // With this off, a click only emits anchorClicked, which leads to FollowLink; otherwise the
  // browser would try to load the link as a document itself.
  text_->setOpenLinks(false);
  auto* splitter = new QSplitter;
  splitter->addWidget(tabs_);
  splitter->addWidget(text_);
  setCentralWidget(splitter);
  resize(760, 480);
  // The two widths add up to the window's 760.
  splitter->setSizes({230, 530});

  auto panelOf = [](QListWidgetItem* item) {
    return static_cast<uint16_t>(item->data(kPanelRole).toUInt());
  };
  // Activation and click are both connected. When one action raises both, the second ShowPanel
  // finds the panel current and adds no history entry.
  connect(contents_, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item, int) { ShowPanel(item->data(0, kPanelRole).toUInt()); });
  connect(contents_, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item, int) { ShowPanel(item->data(0, kPanelRole).toUInt()); });
  connect(index_, &QListWidget::itemClicked, this,
          [this, panelOf](QListWidgetItem* item) { ShowPanel(panelOf(item)); });
  connect(results_, &QListWidget::itemClicked, this,
          [this, panelOf](QListWidgetItem* item) { ShowPanel(panelOf(item)); });
  connect(indexFilter_, &QLineEdit::textChanged, this,
          [this](const QString& t) { FilterIndex(t.toStdString()); });
  connect(searchText_, &QLineEdit::textChanged, this,
          [this](const QString& t) { SearchTitles(t.toStdString()); });
  connect(text_, &QTextBrowser::anchorClicked, this,
          [this](const QUrl& url) { FollowLink(url.toString().toStdString()); });
  UpdateActions();
}

// Takes a non-null document; an empty title falls back to the document's own. Documents are
// compared by pointer, so a file loaded again counts as new and resets the history, while the same
// object keeps the history and the text on display.
void HelpWindow::Load(std::shared_ptr<const HelpDocument> doc, const std::string& title,
                      bool showPanelIds) {
  // Must come before the move below, which replaces doc_.
  bool same = doc == doc_;
  doc_ = std::move(doc);
  showPanelIds_ = showPanelIds;
  setWindowTitle(Q(title.empty() ? doc_->title : title));
  if (same) return;
  history_.clear();
  position_ = 0;
  text_->clear();
  FillContents();
  FillIndex();
  // Text left in the search box is searched again, so that the results hold ids of the new
  // document.
  SearchTitles(searchText_->text().toStdString());
  UpdateActions();
}

// Recurses through the tree; a null parent makes top-level items. A node whose panel is not in the
// document shows its number as the title.
void HelpWindow::AddContents(QTreeWidgetItem* parent, const std::vector<ContentsNode>& nodes) {
  for (const ContentsNode& node : nodes) {
    const Panel* p = doc_->FindPanel(node.panel);
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(contents_);
    item->setText(0, Q(p ? p->title : std::to_string(node.panel)));
    item->setData(0, kPanelRole, node.panel);
    AddContents(item, node.children);
  }
}

void HelpWindow::FillContents() {
  contents_->clear();
  AddContents(nullptr, doc_->Contents());
  contents_->expandAll();
}

void HelpWindow::FillIndex() {
  index_->clear();
  for (const IndexEntry& e : doc_->index) {
    auto* item = new QListWidgetItem(Q(e.term), index_);
    item->setData(kPanelRole, e.panel);
  }
  // The new items start out visible, so text still in the filter box is applied to them.
  FilterIndex(indexFilter_->text().toStdString());
}

// Hides rows instead of removing them, so a shorter prefix brings them back: "se" keeps
// "Searching" and hides "Files", and an empty text shows all.
void HelpWindow::FilterIndex(const std::string& text) {
  QString prefix = Q(text);
  for (int i = 0; i < index_->count(); ++i) {
    QListWidgetItem* item = index_->item(i);
    item->setHidden(!item->text().startsWith(prefix, Qt::CaseInsensitive));
  }
}

void HelpWindow::SearchTitles(const std::string& text) {
  results_->clear();
  // The box can be typed in before a document is loaded; an empty text just leaves the list
  // cleared.
  if (!doc_ || text.empty()) return;
  for (uint16_t id : doc_->SearchTitles(text)) {
    auto* item = new QListWidgetItem(Q(doc_->FindPanel(id)->title), results_);
    item->setData(kPanelRole, id);
  }
}

// Filtered rows stay in the list, so count() alone would include hidden ones.
int HelpWindow::IndexRows() const {
  int rows = 0;
  for (int i = 0; i < index_->count(); ++i) rows += index_->item(i)->isHidden() ? 0 : 1;
  return rows;
}

int HelpWindow::SearchRows() const { return results_->count(); }
int HelpWindow::Tab() const { return tabs_->currentIndex(); }

// Draws without touching the history, which lets Back and Forward share it with ShowPanel.
void HelpWindow::Display(uint16_t id) {
  if (const Panel* p = doc_->FindPanel(id)) text_->setHtml(Q(PanelHtml(*p, showPanelIds_)));
  // The contents show where the panel is (a panel outside them selects nothing).
  contents_->setCurrentItem(nullptr);
  for (QTreeWidgetItemIterator it(contents_); *it; ++it)
    if ((*it)->data(0, kPanelRole).toUInt() == id) {
      // Selecting from code emits neither itemClicked nor itemActivated, so this does not lead
      // back into ShowPanel.
      contents_->setCurrentItem(*it);
      break;
    }
  UpdateActions();
}

// An unknown id returns false and changes nothing; the panel already current returns true without
// a second history entry.
bool HelpWindow::ShowPanel(uint16_t id) {
  if (!doc_ || !doc_->FindPanel(id)) return false;
  if (CurrentPanel() == id && !history_.empty()) return true;
  // A new panel drops the panels ahead of the current one.
  if (!history_.empty()) history_.resize(position_ + 1);
  // With history 1, 2, 3 and position_ at 1, showing 5 gives 1, 2, 5 and position_ 2.
  history_.push_back(id);
  position_ = history_.size() - 1;
  Display(id);
  return true;
}

void HelpWindow::ShowContents() {
  tabs_->setCurrentIndex(0);
  // The first panel of the contents opens with them when nothing is shown.
  if (history_.empty() && doc_)
    if (auto top = doc_->Contents(); !top.empty()) ShowPanel(top.front().panel);
}

void HelpWindow::ShowIndex() {
  tabs_->setCurrentIndex(1);
  indexFilter_->setFocus();
}

bool HelpWindow::FollowLink(const std::string& url) {
  uint16_t id = PanelFromLink(url);
  // An id of 0 means the link names no panel, as panel ids start at 1.
  return id != 0 && ShowPanel(id);
}

void HelpWindow::Back() {
  if (!CanGoBack()) return;
  --position_;
  // Going through ShowPanel here would cut off the entries that Forward needs.
  Display(history_[position_]);
}

void HelpWindow::Forward() {
  if (!CanGoForward()) return;
  ++position_;
  Display(history_[position_]);
}

void HelpWindow::UpdateActions() {
  back_->setEnabled(CanGoBack());
  forward_->setEnabled(CanGoForward());
}

namespace {

// Owns the windows: Show creates one on an instance's first request and later requests reuse it,
// until Close deletes it.
class WindowViewer : public Viewer {
 public:
  bool Show(const ViewerRequest& r) override {
    // Widgets cannot be created without a running QApplication; the manager turns false into
    // HMERR_NO_HELP_WINDOW.
    if (!QApplication::instance()) return false;
    // A reference into the map: a new instance gets a null slot, which the next line fills.
    HelpWindow*& w = windows_[r.instance];
    if (!w) w = new HelpWindow;
    // Comes before the switch because ShowPanel and ShowContents look panels up in the loaded
    // document.
    w->Load(r.doc, r.windowTitle, r.showPanelIds);
    switch (r.view.kind) {
      case ViewKind::Panel:
        if (!w->ShowPanel(r.view.panel)) return false;
        break;
      case ViewKind::Contents:
        w->ShowContents();
        break;
      case ViewKind::Index:
        w->ShowIndex();
        break;
    }
    w->show();
    w->raise();
    w->activateWindow();
    return true;
  }

  void Close(HWND instance) override {
    auto it = windows_.find(instance);
    if (it == windows_.end()) return;
    delete it->second;
    windows_.erase(it);
  }

  HelpWindow* WindowOf(HWND instance) {
    auto it = windows_.find(instance);
    return it == windows_.end() ? nullptr : it->second;
  }

 private:
  std::map<HWND, HelpWindow*> windows_;
};

// Both exported functions go through this one object, so a saved picture shows the window the
// manager opened.
WindowViewer& TheViewer() {
  static WindowViewer viewer;
  return viewer;
}

}  // namespace
}  // namespace os2help

extern "C" {

__attribute__((visibility("default"))) void* DelvixHelpWindowViewer() {
  // The cast to Viewer* comes before the conversion to void*, because the manager casts the void*
  // straight back to Viewer*.
  return static_cast<os2help::Viewer*>(&os2help::TheViewer());
}

// Saves the instance's window as a PNG; false when it has no window, the path is null or saving
// fails.
__attribute__((visibility("default"))) bool DelvixHelpWindowSave(unsigned long instance,
                                                                 const char* pngPath) {
  os2help::HelpWindow* w = os2help::TheViewer().WindowOf(static_cast<HWND>(instance));
  if (!w || !pngPath) return false;
  QApplication::processEvents();  // layout and paint before the picture is taken
  return w->grab().save(QString::fromLocal8Bit(pngPath), "PNG");
}

}  // extern "C"
