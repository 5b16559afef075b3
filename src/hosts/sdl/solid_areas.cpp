#include "hosts/sdl/solid_areas.h"

#include "platform/graphics.h"

namespace pobo::sdl {

bool cut_into_solid_areas(const std::uint8_t* frame, int height, const FramePlacement& placement,
                          std::size_t max_areas, std::vector<SolidArea>& areas) {
    areas.clear();
    const int factor = placement.factor;
    // The rectangles the row above ended in, left to right (indices into
    // areas), with the columns each covers in frame pixels.
    struct Open {
        std::size_t area = 0;
        int first = 0;
        int end = 0;
    };
    std::vector<Open> above;
    std::vector<Open> here;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = frame + static_cast<std::size_t>(y) * kScreenWidth;
        here.clear();
        std::size_t next_above = 0;
        int first = 0;
        while (first < kScreenWidth) {
            const std::uint8_t colour = row[first];
            int end = first + 1;
            while (end < kScreenWidth && row[end] == colour) ++end;
            // Runs are left to right in both rows: the one above that
            // could match starts at or after the previous match.
            while (next_above < above.size() && above[next_above].first < first) ++next_above;
            const bool continued = next_above < above.size() && above[next_above].first == first &&
                                   above[next_above].end == end &&
                                   areas[above[next_above].area].colour == colour;
            if (continued) {
                areas[above[next_above].area].height += factor;
                here.push_back(above[next_above]);
            } else {
                if (areas.size() == max_areas) return false;
                areas.push_back(SolidArea{placement.x + first * factor, placement.y + y * factor,
                                          (end - first) * factor, factor, colour});
                here.push_back(Open{areas.size() - 1, first, end});
            }
            first = end;
        }
        above.swap(here);
    }
    return true;
}

}  // namespace pobo::sdl
