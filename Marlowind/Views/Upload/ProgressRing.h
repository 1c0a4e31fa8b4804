#pragma once

#include <QProgressBar>

namespace mw {

// A progress bar drawn as a ring with the percentage in its middle; screen readers see an
// ordinary progress bar (0 to 100).
//
// THREADING CONTRACT: GUI thread only.
class ProgressRing final : public QProgressBar {
public:
    ProgressRing(int diameterPoints, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace mw
