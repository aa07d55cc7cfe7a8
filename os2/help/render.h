// A panel as HTML for the help window: headings, paragraphs, lists and
// preformatted blocks; links as <a href="panel:ID">. Every text is escaped.
#pragma once

#include <string>

#include "helpdoc.h"

namespace os2help {

std::string PanelHtml(const Panel& panel, bool showPanelId);

// The panel id of a link produced by PanelHtml; 0 for any other URL.
uint16_t PanelFromLink(const std::string& url);

}  // namespace os2help
