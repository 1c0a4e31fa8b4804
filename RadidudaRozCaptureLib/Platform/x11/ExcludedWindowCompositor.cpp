/*
 * Decides which top-level windows a capture leaves out, and repaints the capture where they lie
 * from the windows beneath them. refreshStack must run first. It snapshots the stacking order into
 * stack_, marks exclusions in stackExcluded_ at the same indices, and collects excludedRects_. It
 * also turns on redirection and keeps DAMAGE trackers for windows under excluded ones. recompose
 * and takeHiddenDamage work from that snapshot. recompose paints the background, then each kept
 * window's pixmap in stack order; takeHiddenDamage maps tracked damage into the excluded
 * rectangles. Client properties are cached per client id until the client leaves the stack.
 */
#include "RadidudaRozCaptureLib/Platform/x11/ExcludedWindowCompositor.h"

#include <unistd.h>
#include <xcb/composite.h>

#include <algorithm>

namespace rrc {

ExcludedWindowCompositor::Rules ExcludedWindowCompositor::Rules::forFilter(
    const ContentFilter& filter) {
    ExcludedWindowCompositor::Rules rules;
    // The capturing process is always excluded, even with an empty filter.
    rules.processIDs.push_back(getpid());
    for (const RunningApplication& application : filter.excludingApplications) {
        // Only positive process ids are kept; isExcluded likewise ignores windows whose process id
        // is not positive.
        if (application.processID > 0) {
            rules.processIDs.push_back(application.processID);
        }
        if (!application.bundleIdentifier.empty()) {
            rules.applicationIdentifiers.push_back(application.bundleIdentifier);
        }
    }
    for (const ShareableWindow& window : filter.exceptingWindows) {
        // These ids are later matched against both the client id and the frame id.
        rules.windowIDs.push_back(window.windowID);
    }
    return rules;
}

namespace {

constexpr std::uint32_t kOpaqueBlack = 0xFF000000U;

template <class T>
bool containsValue(const std::vector<T>& values, const T& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

ExcludedWindowCompositor::ExcludedWindowCompositor(XcbConnection& connection, Rules rules,
                                                   PixelRect captureBounds)
    : connection_(connection),
      rules_(std::move(rules)),
      captureBounds_(captureBounds),
      tree_(connection) {}

// Properties are read once per client until refreshStack drops the entry; the reference stays
// valid across later insertions because unordered_map keeps element addresses.
const X11ClientProperties& ExcludedWindowCompositor::propertiesOf(xcb_window_t client) {
    auto found = propertiesCache_.find(client);
    if (found == propertiesCache_.end()) {
        found = propertiesCache_.emplace(client, tree_.clientProperties(client)).first;
    }
    return found->second;
}

bool ExcludedWindowCompositor::isExcluded(const X11TopLevel& topLevel,
                                          const X11ClientProperties& properties) const {
    // Explicit window ids are checked first, then the process id, then the WM_CLASS class; the
    // first match excludes. An empty class never matches.
    if (containsValue(rules_.windowIDs, static_cast<std::uint32_t>(topLevel.client)) ||
        containsValue(rules_.windowIDs, static_cast<std::uint32_t>(topLevel.window))) {
        return true;
    }
    if (properties.processID > 0 && containsValue(rules_.processIDs, properties.processID)) {
        return true;
    }
    return properties.windowClass && !properties.windowClass->empty() &&
           containsValue(rules_.applicationIdentifiers, *properties.windowClass);
}

std::vector<PixelRect> ExcludedWindowCompositor::refreshStack() {
    // stack_ runs bottom to top; recompose paints in that order, and trackWindowsBeneath treats
    // higher indices as above.
    stack_ = tree_.topLevels();
    // Every entry is reset to false, so windows the loop skips count as not excluded.
    stackExcluded_.assign(stack_.size(), false);
    // Forget windows that are gone; ids are reused by the server.
    std::erase_if(propertiesCache_, [this](const auto& entry) {
        return std::none_of(stack_.begin(), stack_.end(), [&entry](const X11TopLevel& topLevel) {
            return topLevel.client == entry.first;
        });
    });
    std::vector<PixelRect> rects;
    for (std::size_t i = 0; i < stack_.size(); ++i) {
        const X11TopLevel& topLevel = stack_[i];
        // Unmapped and input-only windows show no pixels, so they are never excluded and their
        // properties are not read.
        if (!topLevel.viewable || topLevel.inputOnly) {
            continue;
        }
        stackExcluded_[i] = isExcluded(topLevel, propertiesOf(topLevel.client));
        // Only the part inside the capture matters; an excluded window wholly outside it adds no
        // rectangle.
        const PixelRect inside = topLevel.pixels.intersection(captureBounds_);
        if (stackExcluded_[i] && !inside.isEmpty()) {
            rects.push_back(inside);
        }
    }
    std::vector<PixelRect> changed;
    // The comparison is element by element, order included. If an excluded rectangle
    // {100,100,200,150} moves to {120,100,200,150}, both are returned: the old spot is refreshed
    // and the new one recomposed.
    if (rects != excludedRects_) {
        // Both where excluded windows were (their pixels may linger in the canvas) and where
        // they are now.
        changed = excludedRects_;
        changed.insert(changed.end(), rects.begin(), rects.end());
    }
    excludedRects_ = std::move(rects);
    // Redirection begins only once an excluded window is inside the capture, and it stays on
    // because nothing here undoes it.
    if (!excludedRects_.empty()) {
        redirectOnce();
    }
    // Runs after stackExcluded_ is filled, since being beneath depends on it.
    trackWindowsBeneath();
    return changed;
}

void ExcludedWindowCompositor::redirectOnce() {
    if (redirected_) {
        return;
    }
    redirected_ = true;
    xcb_connection_t* c = connection_.get();
    // Automatic redirection keeps the server composing the screen while giving each top-level an
    // offscreen pixmap that recompose can name.
    xcb_composite_redirect_subwindows(c, connection_.root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    // A window's new pixmap starts as a copy of the screen, so where it was covered it holds
    // the covering window; an exposure makes its owner paint it afresh.
    for (const X11TopLevel& topLevel : stack_) {
        if (topLevel.viewable && !topLevel.inputOnly) {
            // Exposures set to 1 with zero width and height clear the whole window and send Expose
            // events, so the owner redraws into its pixmap.
            xcb_clear_area(c, 1, topLevel.window, 0, 0, 0, 0);
            // The client inside a frame is cleared too, as it paints the content.
            if (topLevel.client != topLevel.window) {
                xcb_clear_area(c, 1, topLevel.client, 0, 0, 0, 0);
            }
        }
    }
    connection_.flush();
}

void ExcludedWindowCompositor::trackWindowsBeneath() {
    // The map is rebuilt each call; surviving trackers are moved over, so their DAMAGE objects and
    // pending damage carry on.
    std::unordered_map<xcb_window_t, std::unique_ptr<DamageTracker>> tracked;
    for (std::size_t below = 0; below < stack_.size(); ++below) {
        const X11TopLevel& topLevel = stack_[below];
        if (stackExcluded_[below] || !topLevel.viewable || topLevel.inputOnly) {
            continue;
        }
        bool beneath = false;
        // Only higher indices can cover this window; the loop stops at the first excluded,
        // viewable window above it that overlaps it.
        for (std::size_t above = below + 1; above < stack_.size() && !beneath; ++above) {
            beneath = stackExcluded_[above] && stack_[above].viewable &&
                      !stack_[above].pixels.intersection(topLevel.pixels).isEmpty();
        }
        if (!beneath) {
            continue;
        }
        auto existing = beneathDamage_.find(topLevel.window);
        tracked[topLevel.window] =
            existing != beneathDamage_.end()
                ? std::move(existing->second)
                : std::make_unique<DamageTracker>(connection_, topLevel.window);
    }
    // Trackers of windows that are gone or no longer beneath are dropped here.
    beneathDamage_ = std::move(tracked);
}

std::vector<PixelRect> ExcludedWindowCompositor::takeHiddenDamage() {
    std::vector<PixelRect> hidden;
    for (const auto& [window, tracker] : beneathDamage_) {
        const auto topLevel =
            std::find_if(stack_.begin(), stack_.end(),
                         [w = window](const X11TopLevel& t) { return t.window == w; });
        // Damage is taken before the lookup result is checked, so a tracker whose window left the
        // snapshot is still emptied.
        const std::vector<PixelRect> damage = tracker->takeDamage();
        if (topLevel == stack_.end()) {
            continue;
        }
        for (const PixelRect& rect : damage) {
            // Tracker rectangles are in window coordinates: {10,20,50,50} in a window at (300,200)
            // becomes {310,220,50,50} before clipping to each excluded rectangle.
            const PixelRect onRoot = rect.offsetBy(topLevel->pixels.x, topLevel->pixels.y);
            for (const PixelRect& excluded : excludedRects_) {
                const PixelRect part = onRoot.intersection(excluded);
                if (!part.isEmpty()) {
                    hidden.push_back(part);
                }
            }
        }
    }
    return hidden;
}

xcb_pixmap_t ExcludedWindowCompositor::rootBackground() {
    xcb_connection_t* c = connection_.get();
    // Reads one 32-bit item of the root's _XROOTPMAP_ID property.
    const auto cookie = xcb_get_property(c, 0, connection_.root(),
                                         connection_.atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP, 0, 1);
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    // A missing property, another type, or fewer than 4 bytes all mean there is no wallpaper.
    if (!reply || reply->type != XCB_ATOM_PIXMAP ||
        xcb_get_property_value_length(reply.get()) < 4) {
        return XCB_PIXMAP_NONE;
    }
    return *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(reply.get()));
}

void ExcludedWindowCompositor::recompose(const PixelRect& part, ShmCanvas& canvas) {
    // Work is clipped to the canvas; a part wholly outside it does nothing.
    const PixelRect area = part.intersection(canvas.bounds());
    if (area.isEmpty()) {
        return;
    }
    // The desktop's wallpaper when a setter published it; black otherwise.
    const xcb_pixmap_t background = rootBackground();
    // Falls back to opaque black both when there is no wallpaper and when copying from it fails.
    if (background == XCB_PIXMAP_NONE || !canvas.copyFrom(background, area, area)) {
        canvas.fill(area, kOpaqueBlack);
    }
    xcb_connection_t* c = connection_.get();
    // Painting bottom to top lets higher windows overwrite the ones they cover; skipping excluded
    // windows leaves what lies under them.
    for (std::size_t i = 0; i < stack_.size(); ++i) {
        const X11TopLevel& topLevel = stack_[i];
        if (stackExcluded_[i] || !topLevel.viewable || topLevel.inputOnly) {
            continue;
        }
        const PixelRect overlap = area.intersection(topLevel.pixels);
        if (overlap.isEmpty()) {
            continue;
        }
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        // A fresh id names the window's current pixmap and is freed after one copy, so each
        // recompose uses the pixmap the window has now.
        xcb_composite_name_window_pixmap(c, topLevel.window, pixmap);
        // The source is in window coordinates: overlap {400,300,100,80} of a window at (350,250)
        // reads {50,50,100,80}. A failed copy leaves what was painted there before.
        canvas.copyFrom(pixmap, overlap.offsetBy(-topLevel.pixels.x, -topLevel.pixels.y), overlap);
        xcb_free_pixmap(c, pixmap);
    }
}

}  // namespace rrc
