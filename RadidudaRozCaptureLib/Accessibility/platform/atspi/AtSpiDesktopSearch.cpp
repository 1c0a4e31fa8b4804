/*
 * Finds one accessibility element on the AT-SPI desktop: the one under a screen point, or the one
 * holding keyboard focus. Both walk desktop → applications → top-level windows from the last child
 * backwards, through the shared session, whose run calls report an AXError that steers the search.
 * For a point, topLevelWindowAt collects the windows holding it and chooseTopWindow picks one,
 * after which deepestChildAt descends by position. For focus, the session's tracked focus is tried
 * first, then the focused element in each active window's collection. Applications the session
 * reports as hanging are skipped and remembered so an empty result becomes cannotComplete instead
 * of noValue.
 */
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiDesktopSearch.h"

#include <algorithm>
#include <utility>

namespace rrc {

namespace {

// Deeper trees exist only by mistake (an element that lists itself below itself).
constexpr int kMaxDepth = 64;

// Two proxies with the same bus name and object path are one element, so an element that answers
// the point with itself ends the descent.
bool sameObject(AtspiAccessible* a, AtspiAccessible* b) {
    return a == b ||
           (atSpiBusName(a) == atSpiBusName(b) && atSpiObjectPath(a) == atSpiObjectPath(b));
}

// A collection match rule asking only for elements whose state set holds `state`; the other
// criteria (attributes, roles, interfaces) are null with MATCH_ALL.
struct MatchRule {
    GObjectRef<AtspiMatchRule> rule;

    explicit MatchRule(AtspiStateType state) {
        GArray* states = g_array_new(FALSE, FALSE, sizeof(AtspiStateType));
        g_array_append_val(states, state);
        const auto set = GObjectRef<AtspiStateSet>::adopt(atspi_state_set_new(states));
        g_array_free(states, TRUE);
        rule = GObjectRef<AtspiMatchRule>::adopt(atspi_match_rule_new(
            set.get(), ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, nullptr,
            ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, FALSE));
    }
};

}  // namespace

AtSpiDesktopSearch::AtSpiDesktopSearch(std::shared_ptr<AtSpiSession> session,
                                       AtSpiStackingHint stackingHint)
    : session_(std::move(session)), stackingHint_(std::move(stackingHint)) {}

namespace {

// Area of the intersection of two rectangles, zero when they do not overlap. Example: (0,0,100×50)
// and (80,10,40×40): width = min(100,120) − max(0,80) = 20, height = min(50,50) − max(0,10) = 40,
// area 800. Computed in long long so the product of two int sides cannot overflow.
long long overlapArea(const AtSpiStackedWindow& a, const AtSpiStackedWindow& b) {
    const long long width = std::min(a.xPixels + a.widthPixels, b.xPixels + b.widthPixels) -
                            std::max(a.xPixels, b.xPixels);
    const long long height = std::min(a.yPixels + a.heightPixels, b.yPixels + b.heightPixels) -
                             std::max(a.yPixels, b.yPixels);
    return width > 0 && height > 0 ? width * height : 0;
}

}  // namespace

std::size_t chooseTopWindow(const std::vector<AtSpiWindowCandidate>& candidates,
                            const std::optional<AtSpiStackedWindow>& stacked) {
    // An active candidate wins outright, whatever the stacking hint says.
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i].active) {
            return i;
        }
    }
    std::optional<std::size_t> best;
    long long bestOverlap = -1;
    // Runs only with a hint naming a real process (processId 0 means unknown). Example: candidates
    // with process ids 7, 42 (no frame), 42 (overlap 100) and hint process 42: index 1 takes the
    // lead with overlap 0 > −1, then index 2 with 100 > 0, so 2 is chosen. A frame that was not
    // read counts as overlap 0, yet still beats no match at all.
    for (std::size_t i = 0; stacked && stacked->processId != 0 && i < candidates.size(); ++i) {
        if (candidates[i].processId != stacked->processId) {
            continue;
        }
        const long long overlap =
            candidates[i].frame ? overlapArea(*candidates[i].frame, *stacked) : 0;
        if (overlap > bestOverlap) {
            best = i;
            bestOverlap = overlap;
        }
    }
    // No active candidate and no process match: index 0, the first window collected, i.e. the
    // latest application's latest window.
    return best.value_or(0);
}

int AtSpiDesktopSearch::childCount(AtspiAccessible* parent, AXError& error) {
    gint count = 0;
    error = session_->run(parent,
                          [&](GError** e) { count = atspi_accessible_get_child_count(parent, e); });
    // On any failure the count is 0, so callers' loops simply do not run; the error is left in
    // `error` for them to inspect.
    return error == AXError::success ? count : 0;
}

GObjectRef<AtspiAccessible> AtSpiDesktopSearch::childAt(AtspiAccessible* parent, int index,
                                                        AXError& error) {
    AtspiAccessible* child = nullptr;
    error = session_->run(
        parent, [&](GError** e) { child = atspi_accessible_get_child_at_index(parent, index, e); });
    // Adopted before the error check, so a child handed back together with an error is still
    // released.
    auto ref = GObjectRef<AtspiAccessible>::adopt(child);
    if (error != AXError::success) {
        return {};
    }
    return ref;
}

namespace {

// The window's states, or none when they could not be read in time.
GObjectRef<AtspiStateSet> statesOf(AtSpiSession& session, AtspiAccessible* accessible,
                                   AXError& error) {
    GObjectRef<AtspiStateSet> states;
    // The state-set getter takes no GError out-parameter, hence runUnchecked instead of run.
    error = session.runUnchecked(accessible, [&] {
        states = GObjectRef<AtspiStateSet>::adopt(atspi_accessible_get_state_set(accessible));
    });
    // A failed read yields an empty set, which `has` treats as holding no state.
    return error == AXError::success ? states : GObjectRef<AtspiStateSet>();
}

bool has(const GObjectRef<AtspiStateSet>& states, AtspiStateType state) {
    // An empty set holds nothing, so an unreadable window never counts as showing, active or
    // focused.
    return states && atspi_state_set_contains(states.get(), state);
}

}  // namespace

AtSpiFound AtSpiDesktopSearch::elementAt(int xPixels, int yPixels) {
    AtSpiFound window = topLevelWindowAt(xPixels, yPixels);
    if (window.error != AXError::success) {
        return window;
    }
    // A failed window search is passed on unchanged; otherwise the descent starts at the chosen
    // window.
    return deepestChildAt(std::move(window.accessible), xPixels, yPixels);
}

AtSpiFound AtSpiDesktopSearch::topLevelWindowAt(int x, int y) {
    const GObjectRef<AtspiAccessible> desktop = session_->desktop();
    if (!desktop) {
        // No desktop object means the accessibility API is not available at all.
        return AtSpiFound{AXError::apiDisabled, {}};
    }
    AXError error = AXError::success;
    const int applications = childCount(desktop.get(), error);
    if (error != AXError::success) {
        return AtSpiFound{error, {}};
    }
    bool skippedHanging = false;
    std::vector<GObjectRef<AtspiAccessible>> windowsAtPoint;
    std::vector<AtSpiWindowCandidate> candidates;
    // Walks applications and then their windows from the last index down, so later applications
    // and windows are met first; `error` is shared by all calls and read after each one.
    for (int i = applications - 1; i >= 0; --i) {
        const auto application = childAt(desktop.get(), i, error);
        if (!application) {
            continue;
        }
        if (session_->isHanging(application.get())) {
            skippedHanging = true;
            continue;
        }
        const int windows = childCount(application.get(), error);
        // A child count that hit the deadline marks the application as skipped; its window loop
        // then does not run.
        skippedHanging = skippedHanging || error == AXError::cannotComplete;
        // The loop also stops once a call in this application hit the deadline, leaving the rest
        // of its windows unvisited.
        for (int j = windows - 1; j >= 0 && error != AXError::cannotComplete; --j) {
            const auto window = childAt(application.get(), j, error);
            if (!window) {
                continue;
            }
            gboolean inside = FALSE;
            error = session_->run(window.get(), [&](GError** e) {
                inside = atspi_component_contains(ATSPI_COMPONENT(window.get()), x, y,
                                                  ATSPI_COORD_TYPE_SCREEN, e);
            });
            if (error != AXError::success || !inside) {
                continue;
            }
            const auto states = statesOf(*session_, window.get(), error);
            // Windows that are not showing or are minimized cannot be on top at the point, even
            // though their extents hold it.
            if (!has(states, ATSPI_STATE_SHOWING) || has(states, ATSPI_STATE_ICONIFIED)) {
                continue;
            }
            if (has(states, ATSPI_STATE_ACTIVE)) {
                // The active window lies above the others wherever it reaches.
                return AtSpiFound{AXError::success, window};
            }
            windowsAtPoint.push_back(window);
            // Candidates here are never active (an active window returned above); process and
            // frame are filled in only when a stacking hint is asked.
            candidates.push_back(AtSpiWindowCandidate{false, 0, std::nullopt});
        }
        skippedHanging = skippedHanging || error == AXError::cannotComplete;
    }
    if (candidates.empty()) {
        // Nothing found: cannotComplete when some application was skipped for hanging, since the
        // window might have been there; otherwise noValue.
        return AtSpiFound{skippedHanging ? AXError::cannotComplete : AXError::noValue, {}};
    }
    std::optional<AtSpiStackedWindow> stacked;
    // A single candidate, or no hint, needs no extra calls: chooseTopWindow then returns index 0.
    if (candidates.size() > 1 && stackingHint_) {
        stacked = stackingHint_(x, y);
        // Process ids and frames are read only when the hint answered, because chooseTopWindow
        // uses them only then.
        for (std::size_t i = 0; stacked && i < candidates.size(); ++i) {
            candidates[i].processId = session_->processId(windowsAtPoint[i].get());
            candidates[i].frame = extentsOf(windowsAtPoint[i].get());
        }
    }
    return AtSpiFound{AXError::success, windowsAtPoint[chooseTopWindow(candidates, stacked)]};
}

std::optional<AtSpiStackedWindow> AtSpiDesktopSearch::extentsOf(AtspiAccessible* window) {
    AtspiRect* rect = nullptr;
    const AXError error = session_->run(window, [&](GError** e) {
        rect = atspi_component_get_extents(ATSPI_COMPONENT(window), ATSPI_COORD_TYPE_SCREEN, e);
    });
    std::optional<AtSpiStackedWindow> frame;
    if (rect != nullptr && error == AXError::success) {
        // The window's processId stays 0 here; only its screen extents are used for the overlap.
        frame = AtSpiStackedWindow{0, rect->x, rect->y, rect->width, rect->height};
    }
    // Frees the rectangle returned by the call in every case, also when the call reported an
    // error.
    g_free(rect);
    return frame;
}

AtSpiFound AtSpiDesktopSearch::deepestChildAt(GObjectRef<AtspiAccessible> current, int x, int y) {
    // Each step replaces `current` by its child at the point; kMaxDepth bounds the loop when a
    // tree cycles.
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        AtspiAccessible* child = nullptr;
        AtspiAccessible* parent = current.get();
        const AXError error = session_->run(parent, [&](GError** e) {
            child = atspi_component_get_accessible_at_point(ATSPI_COMPONENT(parent), x, y,
                                                            ATSPI_COORD_TYPE_SCREEN, e);
        });
        auto next = GObjectRef<AtspiAccessible>::adopt(child);
        // Without a Component interface the current element is the deepest reachable one, so the
        // search succeeds with it.
        if (error == AXError::attributeUnsupported) {
            break;  // an element without a component has no children by position
        }
        if (error != AXError::success) {
            return AtSpiFound{error, {}};
        }
        // No child, or the element itself, at the point: `current` is the deepest element.
        if (!next || sameObject(next.get(), parent)) {
            break;
        }
        current = std::move(next);
    }
    return AtSpiFound{AXError::success, std::move(current)};
}

AtSpiFound AtSpiDesktopSearch::focusedElement() {
    if (!session_->desktop()) {
        return AtSpiFound{AXError::apiDisabled, {}};
    }
    // The tracked element is trusted only while it still reports the focused state and is not
    // defunct.
    if (const auto tracked = session_->trackedFocus(); tracked && stillFocused(tracked.get())) {
        return AtSpiFound{AXError::success, tracked};
    }
    return focusedInActiveWindows();
}

bool AtSpiDesktopSearch::stillFocused(AtspiAccessible* accessible) {
    AXError error = AXError::success;
    // The read error is ignored: an unreadable state set gives false and falls back to the full
    // search.
    const auto states = statesOf(*session_, accessible, error);
    return has(states, ATSPI_STATE_FOCUSED) && !has(states, ATSPI_STATE_DEFUNCT);
}

AtSpiFound AtSpiDesktopSearch::focusedInActiveWindows() {
    const GObjectRef<AtspiAccessible> desktop = session_->desktop();
    AXError error = AXError::success;
    const int applications = childCount(desktop.get(), error);
    if (error != AXError::success) {
        return AtSpiFound{error, {}};
    }
    bool skippedHanging = false;
    for (int i = applications - 1; i >= 0; --i) {
        const auto application = childAt(desktop.get(), i, error);
        if (!application) {
            continue;
        }
        if (session_->isHanging(application.get())) {
            skippedHanging = true;
            continue;
        }
        const int windows = childCount(application.get(), error);
        // As in topLevelWindowAt, the window loop stops once a call hit the deadline.
        for (int j = windows - 1; j >= 0 && error != AXError::cannotComplete; --j) {
            const auto window = childAt(application.get(), j, error);
            if (!window) {
                continue;
            }
            const auto states = statesOf(*session_, window.get(), error);
            // Only active windows are searched for focus, which keeps the collection queries to
            // those windows.
            if (!has(states, ATSPI_STATE_ACTIVE)) {
                continue;
            }
            AtSpiFound found = focusedInside(window.get());
            if (found.error == AXError::success) {
                return found;
            }
            // The failure is kept so a cannotComplete from this window ends the application's loop
            // and marks it skipped.
            error = found.error;
        }
        skippedHanging = skippedHanging || error == AXError::cannotComplete;
    }
    return AtSpiFound{skippedHanging ? AXError::cannotComplete : AXError::noValue, {}};
}

AtSpiFound AtSpiDesktopSearch::focusedInside(AtspiAccessible* window) {
    const MatchRule focused(ATSPI_STATE_FOCUSED);
    GArray* matches = nullptr;
    const AXError error = session_->run(window, [&](GError** e) {
        matches = atspi_collection_get_matches(ATSPI_COLLECTION(window), focused.rule.get(),
                                               ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE, e);
    });
    // A call that succeeded but matched nothing gives noValue; a failed call keeps its own error.
    AtSpiFound found{error == AXError::success ? AXError::noValue : error, {}};
    if (matches != nullptr) {
        for (guint i = 0; i < matches->len; ++i) {
            // Every returned element is adopted so each reference is released, even those past the
            // first or after a failed call.
            auto match =
                GObjectRef<AtspiAccessible>::adopt(g_array_index(matches, AtspiAccessible*, i));
            if (i == 0 && match && error == AXError::success) {
                found = AtSpiFound{AXError::success, std::move(match)};
            }
        }
        g_array_free(matches, TRUE);
    }
    return found;
}

}  // namespace rrc
