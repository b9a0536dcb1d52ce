/*
 * Returns the five chip panel designs as a span over a static array, in this fixed order: qv420,
 * qv410, qv440, qv430, qv450.
 */
#include "panel_design.h"

namespace brelgo {

extern const PanelDesign frmqv410Design;
extern const PanelDesign frmqv420Design;
extern const PanelDesign frmqv430Design;
extern const PanelDesign frmqv440Design;
extern const PanelDesign frmqv450Design;

std::span<const PanelDesign* const> chipPanels()
{
    static constexpr const PanelDesign* kMenuOrder[] = {
        &frmqv420Design, &frmqv410Design, &frmqv440Design, &frmqv430Design, &frmqv450Design,
    };
    return kMenuOrder;
}

}  // namespace brelgo
