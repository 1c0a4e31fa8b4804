/*
 * Builds a window's style from its row of the window table and turns that style into the request
 * the platform window is made from; forWindow() leaves every closure empty for the caller to fill.
 */
#include "Marlowind/App/Windowing/WindowStyle.h"

namespace mw {

WindowStyle WindowStyle::forWindow(UIConstants::Window window) {
    const auto& row = UIConstants::traits(window);
    WindowStyle style;
    style.window = window;
    style.isTitled = row.isTitledAndClosable;
    style.isMovableByBackground = row.isMovableByBackground;
    style.isResizable = row.isResizable;
    style.isPanel = row.kind == UIConstants::WindowKind::panel;
    // No table row sets isForceTop; it starts false for every identifier.
    style.isForceTop = false;
    style.level = row.level;
    style.acceptsMouseMovedEvents = row.acceptsMouseMovedEvents;
    style.minimalSize = row.minimumSize;
    // Only the areaFrame identifier gets this flag set.
    style.useMouseEventsForFrameMonitoring = window == UIConstants::Window::areaFrame;
    return style;
}

PlatformWindowStyle WindowStyle::platformStyle() const {
    PlatformWindowStyle platform;
    platform.isPanel = isPanel;
    platform.isTitled = isTitled;
    // One table flag serves both: a titled window is also closable and shows a close button.
    platform.isClosable = isTitled;
    platform.isResizable = isResizable;
    platform.fullSizeContentView = true;
    // Set for every style; the Qt window reads it only together with isPanel.
    platform.isNonactivatingPanel = true;
    platform.isFloatingPanel = isPanel;
    platform.level = level;
    platform.isMovableByWindowBackground = isMovableByBackground;
    platform.acceptsMouseMovedEvents = acceptsMouseMovedEvents;
    platform.canJoinAllSpaces = true;
    platform.isFullScreenAuxiliary = true;
    platform.isTransparent = true;
    platform.hasShadow = false;
    platform.showsCloseButton = isTitled;
    platform.usesUtilityAnimations = true;
    platform.hidesOnDeactivate = false;
    // The titled windows get the application's background, also under the title bar.
    platform.backgroundColorAsset = isTitled ? "primaryBackground" : "";
    platform.insertionPointColorAsset = fieldEditorInsertionPointColor;
    // Only panels get an identifier, their display name, e.g. "RecordSelection".
    if (isPanel) {
        platform.identifier = std::string(UIConstants::displayName(window));
    }
    return platform;
}

}  // namespace mw
