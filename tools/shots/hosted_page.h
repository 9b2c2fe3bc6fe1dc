#pragma once

// The Explorer window showing a page of the caller's in place of the page it made for its
// section, whose model would read this machine (its apps, processes, disks, tools): the
// same page over made-up content, for the pictures and the pages' fit.

namespace korvane {
class ExplorerView;
}

class QWidget;

namespace korvane::shots {

// The window's own page stays hidden where the window keeps it, never shown, so it never
// reads anything; the new page's toolbar items stand where its items stood. Returns `view`.
ExplorerView* hosting(ExplorerView* view, QWidget* page);

}  // namespace korvane::shots
