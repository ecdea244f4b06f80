/*
 * Both lookups scan a page's items in order and return pointers into items, which stay valid only
 * while that vector is unchanged.
 */
#include "platform/report/PageModel.h"

namespace orvex::report {

std::vector<const PlacedItem*> ReportPage::find(const QString& element) const {
    std::vector<const PlacedItem*> out;
    for (const PlacedItem& i : items)
        if (i.element == element) out.push_back(&i);
    return out;
}

std::vector<const PlacedItem*> ReportPage::inBand(const QString& band) const {
    std::vector<const PlacedItem*> out;
    for (const PlacedItem& i : items)
        if (i.band == band) out.push_back(&i);
    return out;
}

}  // namespace orvex::report
