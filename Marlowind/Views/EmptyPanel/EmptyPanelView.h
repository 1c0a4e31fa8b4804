#pragma once

#include <QSize>
#include <QWidget>

namespace mw {

// The content of a window whose view is not built yet: nothing but its size, so the
// coordinator's placing and ordering can be seen and tested. It never shows controls it does
// not have.
//
// THREADING CONTRACT: GUI thread only.
class EmptyPanelView final : public QWidget {
public:
    // An empty size leaves the window's size to whoever sets its frame.
    explicit EmptyPanelView(QSize sizePoints) : size_(sizePoints) {}

    QSize sizeHint() const override { return size_; }

private:
    QSize size_;
};

}  // namespace mw
