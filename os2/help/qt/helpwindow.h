// The help window: the contents tree, the index (with a filter), a search in
// panel titles, the panel text with its links, and back and forward through
// the panels shown. One window per help instance.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "helpdoc.h"

class QAction;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace os2help {

class HelpWindow : public QMainWindow {
 public:
  HelpWindow();

  void Load(std::shared_ptr<const HelpDocument> doc, const std::string& title, bool showPanelIds);
  // False for a panel the file does not hold (nothing changes then).
  bool ShowPanel(uint16_t id);
  void ShowContents();
  void ShowIndex();
  // A link of the panel text ("panel:ID").
  bool FollowLink(const std::string& url);
  void Back();
  void Forward();
  void FilterIndex(const std::string& text);
  void SearchTitles(const std::string& text);

  uint16_t CurrentPanel() const { return history_.empty() ? 0 : history_[position_]; }
  bool CanGoBack() const { return position_ > 0; }
  bool CanGoForward() const { return position_ + 1 < history_.size(); }
  int IndexRows() const;
  int SearchRows() const;
  int Tab() const;  // 0 contents, 1 index, 2 search

 private:
  void Display(uint16_t id);
  void FillContents();
  void FillIndex();
  void UpdateActions();
  void AddContents(QTreeWidgetItem* parent, const std::vector<ContentsNode>& nodes);

  std::shared_ptr<const HelpDocument> doc_;
  bool showPanelIds_ = false;
  std::vector<uint16_t> history_;
  size_t position_ = 0;

  QTabWidget* tabs_ = nullptr;
  QTreeWidget* contents_ = nullptr;
  QLineEdit* indexFilter_ = nullptr;
  QListWidget* index_ = nullptr;
  QLineEdit* searchText_ = nullptr;
  QListWidget* results_ = nullptr;
  QTextBrowser* text_ = nullptr;
  QAction* back_ = nullptr;
  QAction* forward_ = nullptr;
};

}  // namespace os2help

// The viewer entry of this module for the help manager, and a picture of an
// instance's window for a look at it (false when it has no window).
extern "C" {
void* DelvixHelpWindowViewer();
bool DelvixHelpWindowSave(unsigned long instance, const char* pngPath);
}
