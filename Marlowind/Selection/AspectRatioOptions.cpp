/*
 * Maps each aspect-ratio option to its label key, its width-to-height ratio and the side a locked
 * ratio keeps. A value outside the listed enumerators falls back to the values of `any`.
 */
#include "Marlowind/Selection/AspectRatioOptions.h"

namespace mw {

std::string_view labelKey(AspectRatioOptions option) {
    switch (option) {
        case AspectRatioOptions::any:
            return "overlay.view.aspectratio.any";
        case AspectRatioOptions::wide:
            return "overlay.view.aspectratio.wide";
        case AspectRatioOptions::classic:
            return "overlay.view.aspectratio.classic";
        case AspectRatioOptions::square:
            return "overlay.view.aspectratio.square";
        case AspectRatioOptions::tall:
            return "overlay.view.aspectratio.tall";
        case AspectRatioOptions::vertical:
            return "overlay.view.aspectratio.vertical";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "overlay.view.aspectratio.any";
}

std::optional<fnd::Size> ratio(AspectRatioOptions option) {
    switch (option) {
        case AspectRatioOptions::any:
            return std::nullopt;
        case AspectRatioOptions::wide:
            // Kept as whole-number pairs: 16 : 9 matches a 1280 × 720 area.
            return fnd::Size{16, 9};
        case AspectRatioOptions::classic:
            return fnd::Size{4, 3};
        case AspectRatioOptions::square:
            return fnd::Size{1, 1};
        case AspectRatioOptions::tall:
            return fnd::Size{3, 4};
        case AspectRatioOptions::vertical:
            return fnd::Size{9, 16};
    }
    return std::nullopt;
}

AspectBaseSide baseSide(AspectRatioOptions option) {
    // The portrait ratios keep the height; `any`, square and the landscape ratios keep the width.
    return option == AspectRatioOptions::tall || option == AspectRatioOptions::vertical
               ? AspectBaseSide::height
               : AspectBaseSide::width;
}

}  // namespace mw
