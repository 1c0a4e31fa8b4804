/*
 * Keeps the info panel in step with the record area. make builds the model, stores the closures
 * and subscribes it to the area model's currentFrame and the coordinator's window display.
 * updateFrame picks the panel's side and sends its frame through monitorFrameUpdateClosure, while
 * setValue, confirmSize, setAspectRatio and applyDimensions change currentFrame and pass the area
 * out through monitorRecordAreaFrameUpdateClosure. Saved dimensions go both to settings and to
 * savedDimensions, newest first, and objectWillChange tells the view to read text() again.
 */
#include "Marlowind/Selection/RecordAreaFrameInfoViewModel.h"

#include "Marlowind/Selection/RecordAreaGeometry.h"
#include "Marlowind/Selection/RecordFrameInfo.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace mw {
namespace {

// A rectangle of `size` centred on `centre`.
fnd::Rect centredOn(fnd::Point centre, fnd::Size size) {
    // Centre (100, 100) with size 20 by 10 gives the rectangle (90, 95, 20, 10).
    return {centre.x - size.width * 0.5, centre.y - size.height * 0.5, size.width, size.height};
}

std::string wholeNumber(double value) {
    // Truncation goes toward zero: 12.9 gives "12" and -3.7 gives "-3".
    return std::to_string(static_cast<long long>(std::trunc(value)));
}

// The digits of a field's text as a number; nothing when no digit is left.
std::optional<double> digitsOf(const std::string& text) {
    // Only digits are kept, so "-12.5px" becomes 125: the sign and the decimal point are dropped.
    std::string digits;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digits.push_back(c);
        }
    }
    // Longer numbers than any display are cut before they could overflow.
    if (digits.empty()) {
        return std::nullopt;
    }
    // At most the first nine digits count: "1234567890" reads as 123456789.
    digits = digits.substr(0, 9);
    return std::stod(digits);
}

}  // namespace

std::shared_ptr<RecordAreaFrameInfoViewModel> RecordAreaFrameInfoViewModel::make(
    std::weak_ptr<BaseCoordinatorProtocol> coordinator,
    std::shared_ptr<AppSettingsProtocol> settings,
    std::shared_ptr<RecordAreaViewModel> recordAreaViewModel, fnd::MainLoop& mainLoop,
    FrameClosure frameClosure, FrameClosure areaFrameClosure, AspectRatioClosure aspectRatioClosure,
    StartRecordingClosure startClosure) {
    // The constructor is private, so the model is built here and owned by a shared_ptr before
    // subscribe, which needs weak_from_this to be non-empty.
    std::shared_ptr<RecordAreaFrameInfoViewModel> model(new RecordAreaFrameInfoViewModel(
        std::move(coordinator), std::move(settings), std::move(recordAreaViewModel), mainLoop));
    model->monitorFrameUpdateClosure = std::move(frameClosure);
    model->monitorRecordAreaFrameUpdateClosure = std::move(areaFrameClosure);
    model->monitorAspectRatioClosure = std::move(aspectRatioClosure);
    model->startRecordingClosure = std::move(startClosure);
    // Subscribing comes after the closures are stored because the area subscription delivers at
    // once, and the resulting updateFrame places the panel through monitorFrameUpdateClosure.
    model->subscribe();
    return model;
}

RecordAreaFrameInfoViewModel::RecordAreaFrameInfoViewModel(
    std::weak_ptr<BaseCoordinatorProtocol> coordinator,
    std::shared_ptr<AppSettingsProtocol> settings,
    std::shared_ptr<RecordAreaViewModel> recordAreaViewModel, fnd::MainLoop& mainLoop)
    : coordinator_(std::move(coordinator)),
      settings_(std::move(settings)),
      recordAreaViewModel_(std::move(recordAreaViewModel)),
      mainLoop_(mainLoop) {
    // Seeds the list from settings, so the first saveCurrentDimensions prepends to what was
    // stored.
    savedDimensions.send(settings_->savedDimensions());
}

void RecordAreaFrameInfoViewModel::subscribe() {
    // The sinks hold only a weak pointer, so they do not keep the model alive; once it is gone
    // they do nothing.
    std::weak_ptr<RecordAreaFrameInfoViewModel> weak = weak_from_this();
    // The subscription delivers the area as it is at once.
    recordAreaViewModel_->currentFrame
        .sink([weak](const fnd::Rect& frame) {
            if (auto self = weak.lock()) {
                self->updateFrame(frame);
            }
        })
        .store(cancellable_);
    if (auto coordinator = coordinator_.lock()) {
        coordinator->windowDisplayPublisher()
            .sink([weak](UIConstants::Window shown) {
                auto self = weak.lock();
                // Only the area-info window being shown with a locked ratio leads on.
                if (!self || shown != UIConstants::Window::areaInfo ||
                    self->aspectRatio.value() == AspectRatioOptions::any) {
                    return;
                }
                // Reopening the selection puts a locked ratio back on the restored area.
                self->mainLoop_.async([weak] {
                    if (auto model = weak.lock()) {
                        model->setAspectRatio(model->aspectRatio.value());
                    }
                });
            })
            .store(cancellable_);
    }
}

void RecordAreaFrameInfoViewModel::setArea(const fnd::Rect& area) {
    // The area goes out before updateFrame; if the area model echoes it back through currentFrame,
    // updateFrame finds an equal frame and returns.
    if (monitorRecordAreaFrameUpdateClosure) {
        monitorRecordAreaFrameUpdateClosure(area);
    }
    updateFrame(area);
}

void RecordAreaFrameInfoViewModel::setAspectRatio(AspectRatioOptions option) {
    // The ratio is published and reported even when it locks nothing; such an option returns below
    // and leaves the area as it is.
    aspectRatio.send(option);
    if (monitorAspectRatioClosure) {
        monitorAspectRatioClosure(ratio(option));
    }
    const auto locked = ratio(option);
    if (!locked) {
        return;
    }
    const fnd::Rect c = currentFrame;
    fnd::Size size;
    // The base side keeps its length, raised to the smallest side, and the other side follows:
    // width 320 at 16:9 gives 320 by 180, recentred on the old centre.
    if (baseSide(option) == AspectBaseSide::width) {
        size.width = std::max(RecordAreaGeometry::kMinimumSide, c.width());
        size.height = size.width * locked->height / locked->width;
    } else {
        size.height = std::max(RecordAreaGeometry::kMinimumSide, c.height());
        size.width = size.height * locked->width / locked->height;
    }
    setArea(centredOn(c.center(), size));
}

void RecordAreaFrameInfoViewModel::updateFrame(const fnd::Rect& frame) {
    // An equal frame returns early, so an echoed area is not placed twice.
    if (frame == currentFrame) {
        return;
    }
    currentFrame = frame;
    // Room around the area on its own display, so that a display left of or above the primary
    // places the panel like the primary does.
    const fnd::Rect display = screenFrame();
    const double wi = infoSize.width;
    const double hi = infoSize.height;
    // y grows upward, so room above is the display's top minus the area's top. The sides are tried
    // in the order top, bottom, left, right, then centre: with a display spanning y 0 to 1080, an
    // area top at 900 and a panel height of 236, 180 is too little for top.
    if (hi < display.maxY() - frame.maxY()) {
        position = Position::top;
    } else if (frame.minY() - display.minY() > hi) {
        position = Position::bottom;
    } else if (frame.minX() - display.minX() > wi) {
        position = Position::left;
    } else if (wi < display.maxX() - frame.maxX()) {
        position = Position::right;
    } else {
        position = Position::center;
    }
    // The panel is placed against the part of the area visible on its display, not the whole area.
    const fnd::Rect v = display.intersection(frame);
    if (v.isNull()) {
        // The area lies wholly off its display: the panel stays where it was.
        objectWillChange.send(true);
        return;
    }
    fnd::Point centre;
    switch (position) {
        case Position::top:
            // Half the panel height above the visible top edge puts the panel's bottom edge on the
            // area's top.
            centre = {v.midX(), v.maxY() + hi / 2};
            break;
        case Position::bottom:
            centre = {v.midX(), v.minY() - hi / 2};
            break;
        case Position::right:
            centre = {v.maxX() + wi / 2, v.midY()};
            break;
        case Position::left:
            centre = {v.minX() - wi / 2, v.midY()};
            break;
        case Position::center:
            centre = v.center();
            break;
    }
    if (monitorFrameUpdateClosure) {
        monitorFrameUpdateClosure(centredOn(centre, infoSize));
    }
    objectWillChange.send(true);
}

std::string RecordAreaFrameInfoViewModel::text(Field field) const {
    // Counted from the top-left corner of the area's display.
    const fnd::Rect display = screenFrame();
    const fnd::Rect f = currentFrame;
    switch (field) {
        case Field::x:
            return wholeNumber(f.minX() - display.minX());
        case Field::y:
            // The display's top minus the area's top: on a display spanning y 0 to 1080, an area
            // at y 780 with height 100 has its top at 880, so the field shows 200.
            return wholeNumber(display.maxY() - f.height() - f.minY());
        case Field::width:
            return wholeNumber(f.width());
        case Field::height:
            return wholeNumber(f.height());
    }
    return {};
}

void RecordAreaFrameInfoViewModel::setValue(const std::string& text, Field field) {
    const auto parsed = digitsOf(text);
    if (!parsed) {
        return;
    }
    const double v = std::max(*parsed, 0.0);
    const fnd::Rect display = screenFrame();
    const double w = display.width();
    const double h = display.height();
    fnd::Rect f = currentFrame;
    // The top edge is taken before any edit so that the ratio branch below can keep it in place.
    const double top = f.maxY();
    switch (field) {
        case Field::x:
            // x counts from the display's left and is capped so that at least the smallest side
            // stays on the display.
            f.origin.x = display.minX() + std::min(v, w - RecordAreaGeometry::kMinimumSide);
            break;
        case Field::y: {
            const double fromTop = std::min(v, h - RecordAreaGeometry::kMinimumSide);
            // The top edge sits fromTop below the display's top: with a display top of 1080,
            // height 100 and fromTop 200, the origin is 780.
            f.origin.y = display.maxY() - f.height() - fromTop;
            break;
        }
        case Field::width:
            // Typed sizes are capped at the display but get no minimum here; confirmSize raises
            // them on submit.
            f.size.width = std::min(v, w);
            break;
        case Field::height:
            f.size.height = std::min(v, h);
            break;
    }
    // A locked ratio holds for typed sizes too: the other side follows, the top edge stays.
    if (const auto locked = ratio(aspectRatio.value());
        locked && (field == Field::width || field == Field::height)) {
        if (field == Field::width) {
            f.size.height = f.width() * locked->height / locked->width;
        } else {
            f.size.width = f.height() * locked->width / locked->height;
        }
        // The origin moves so that the top edge captured before the edit stays put.
        f.origin.y = top - f.height();
    }
    currentFrame = f;
    objectWillChange.send(true);
    // The area is passed out only when no drag is under way and the area model holds a different
    // frame.
    if (!recordAreaViewModel_->isDragging && recordAreaViewModel_->currentFrame.value() != f &&
        monitorRecordAreaFrameUpdateClosure) {
        monitorRecordAreaFrameUpdateClosure(f);
    }
}

void RecordAreaFrameInfoViewModel::confirmSize() {
    const double minimum = RecordAreaGeometry::kMinimumSide;
    fnd::Rect f = currentFrame;
    // Both sides at or above the smallest side leave everything unchanged.
    if (f.width() >= minimum && f.height() >= minimum) {
        return;
    }
    // Only the size grows and the origin stays, so a short side extends rightward or upward.
    f.size.width = std::max(f.width(), minimum);
    f.size.height = std::max(f.height(), minimum);
    currentFrame = f;
    objectWillChange.send(true);
    if (!recordAreaViewModel_->isDragging && recordAreaViewModel_->currentFrame.value() != f &&
        monitorRecordAreaFrameUpdateClosure) {
        monitorRecordAreaFrameUpdateClosure(f);
    }
}

void RecordAreaFrameInfoViewModel::storeSavedDimensions(std::vector<fnd::Rect> list) {
    // Settings are written before the list is published.
    settings_->setSavedDimensions(list);
    savedDimensions.send(std::move(list));
}

void RecordAreaFrameInfoViewModel::saveCurrentDimensions() {
    std::vector<fnd::Rect> list = savedDimensions.value();
    // The newest entry goes to index 0.
    list.insert(list.begin(), currentFrame);
    storeSavedDimensions(std::move(list));
}

void RecordAreaFrameInfoViewModel::removeDimensions(std::size_t index) {
    std::vector<fnd::Rect> list = savedDimensions.value();
    // An index past the end is ignored.
    if (index >= list.size()) {
        return;
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    storeSavedDimensions(std::move(list));
}

void RecordAreaFrameInfoViewModel::applyDimensions(const fnd::Rect& dimensions) {
    // Only the saved size is used; it is centred on the current area, and the saved origin is
    // ignored.
    setArea(centredOn(currentFrame.center(), dimensions.size));
}

void RecordAreaFrameInfoViewModel::start() {
    if (!startRecordingClosure) {
        return;
    }
    // The target is built from the area model's originalFrame and currentScreen rather than from
    // this model's currentFrame.
    startRecordingClosure(std::make_shared<RecordFrameInfo>(recordAreaViewModel_->originalFrame,
                                                            recordAreaViewModel_->currentScreen));
}

}  // namespace mw
