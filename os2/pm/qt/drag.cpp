// DrgDrag on the host's desktop: the items that are files go out as a
// toolkit drag of their host paths (text/uri-list, and the paths as plain
// text), which file managers and terminals take; the drag runs until the
// user drops or cancels it.
#include <drag.h>

#include <QDrag>
#include <QMimeData>
#include <QUrl>

#include "qt_backend.h"

extern "C" HWND DrgDrag(HWND hwndSource, PDRAGINFO pdinfo, PDRAGIMAGE, ULONG, LONG, PVOID) {
  QWidget* source = pmqt::WidgetOf(hwndSource);
  std::vector<std::string> paths = pm::DragHostPaths(pdinfo);
  if (!source || paths.empty()) return NULLHANDLE;
  pdinfo->hwndSource = hwndSource;
  QList<QUrl> urls;
  QStringList lines;
  for (const std::string& p : paths) {
    QString path = QString::fromStdString(p);
    urls.push_back(QUrl::fromLocalFile(path));
    lines.push_back(path);
  }
  auto* mime = new QMimeData;
  mime->setUrls(urls);
  mime->setText(lines.join('\n'));
  auto* drag = new QDrag(source);
  drag->setMimeData(mime);
  Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
  pdinfo->usOperation = done == Qt::CopyAction   ? DO_COPY
                        : done == Qt::LinkAction ? DO_LINK
                        : done == Qt::MoveAction ? DO_MOVE
                                                 : DO_UNKNOWN;
  return done == Qt::IgnoreAction ? NULLHANDLE : HWND_DESKTOP;
}
